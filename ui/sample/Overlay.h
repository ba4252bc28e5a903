#pragma once

#include "qlw/layout/LayoutHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VexmoreAudioProcessor;

namespace vxm
{
/** Marks the range the user is drag-selecting on the waveform. */
class Overlay : public juce::Component
{
public:
    Overlay();
    void paint (juce::Graphics&) override;

private:
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Overlay)
};
} // namespace vxm
