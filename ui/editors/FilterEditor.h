#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vxm
{
class Controller;

/** Placeholder for the FilterEditor step editor: the window gives it the step-editor
    band and shows it while the Controller reports it open. */
class FilterEditor : public juce::Component
{
public:
    explicit FilterEditor (Controller* controller);

    /** Switches on its knobs' value popups (none yet). */
    void setupSliderPopups();

private:
    Controller* controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterEditor)
};
} // namespace vxm
