#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vxm
{
class Controller;

/** Placeholder for the SampleEditor: the window places it and shows it while the
    Controller reports the sample editor open. */
class SampleEditor : public juce::Component
{
public:
    explicit SampleEditor (Controller* controller);

    void setupSliderPopups();
    /** Light or dark knob pictures. */
    void setLightKnobs (bool light);
    bool hasLightKnobs() const noexcept { return lightKnobs; }

private:
    Controller* controller;
    bool lightKnobs = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleEditor)
};
} // namespace vxm
