#pragma once

#include "ui/shell/TextSelector.h"

namespace vxm
{

/** The step timing ("timing"): "Timing:" over "Straight", "Triplet" or "Dotted" on a faint amber plate. */
class Timing : public TextSelector
{
public:
    Timing (juce::AudioProcessorValueTreeState& state, const juce::String& paramID, Controller* controller);
    ~Timing() override;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Timing)
};

} // namespace vxm
