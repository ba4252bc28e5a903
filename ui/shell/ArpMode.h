#pragma once

#include "ui/shell/TextSelector.h"

namespace vxm
{

/** The arpeggiator's mode ("arp_mode"): "Arp. Mode:" and the mode. */
class ArpMode : public TextSelector
{
public:
    ArpMode (juce::AudioProcessorValueTreeState& state, const juce::String& paramID, Controller* controller);
    ~ArpMode() override;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArpMode)
};

} // namespace vxm
