#pragma once

#include "qlw/layout/LayoutHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VexmoreAudioProcessor;

namespace vxm
{
class Controller;

/** A matrix row's destination as a clickable short name; the row opens the menu. */
class DestinationChoice : public juce::Component
{
public:
    explicit DestinationChoice (Controller* controller);

    std::function<void()> onClick;
    int destination = 0;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    Controller* controller;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DestinationChoice)
};

} // namespace vxm
