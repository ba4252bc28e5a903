#pragma once

#include "qlw/layout/LayoutHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VexmoreAudioProcessor;

namespace vxm
{

/** The small close cross of the settings popups and step editors. A release
    of the left button calls onClick. Message thread only. */
class XButton : public juce::Component
{
public:
    XButton();
    ~XButton() override;

    std::function<void()> onClick;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XButton)
};

} // namespace vxm
