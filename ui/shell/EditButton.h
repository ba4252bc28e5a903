#pragma once

#include "model/Controller.h"
#include "qlw/layout/LayoutHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VexmoreAudioProcessor;

namespace vxm
{

/** The "Edit" button; a release of the left button calls onClick. Message thread only. */
class EditButton : public juce::Component
{
public:
    explicit EditButton (Controller* controller);
    ~EditButton() override;

    std::function<void()> onClick;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    Controller* controller;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditButton)
};

} // namespace vxm
