#pragma once

#include "qlw/layout/LayoutHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VexmoreAudioProcessor;

namespace vxm
{
class Controller;

/** One tab of the LFO page ("LFO1" ... "LFO5", "Mod. Matrix"). All six share a
    radio group, so exactly one is on. Orange when on, the skin's LFO background
    otherwise. Message thread. */
class LFOSelect : public juce::ToggleButton
{
public:
    explicit LFOSelect (const juce::String& text);

    /** For the UI scale of the text; set by the page before the tab is shown. */
    void setController (Controller* controllerToUse) noexcept { controller = controllerToUse; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    static constexpr int radioGroup = 1001;

private:
    Controller* controller = nullptr;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOSelect)
};

} // namespace vxm
