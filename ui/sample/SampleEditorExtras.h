#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vxm
{
class Controller;

/** Placeholder for the SampleEditorExtras: the window places it and shows it while the
    Controller reports the sample editor open. */
class SampleEditorExtras : public juce::Component
{
public:
    explicit SampleEditorExtras (Controller* controller);

    void setupSliderPopups();
    /** Light or dark knob pictures. */
    void setLightKnobs (bool light);
    bool hasLightKnobs() const noexcept { return lightKnobs; }

private:
    Controller* controller;
    bool lightKnobs = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleEditorExtras)
};
} // namespace vxm
