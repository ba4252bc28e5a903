#pragma once

#include "ui/shell/TextSelector.h"

namespace vxm
{

/** The global filter's type ("filter_type"): "Global" over "Filter :" and the type. */
class FilterMode : public TextSelector
{
public:
    FilterMode (juce::AudioProcessorValueTreeState& state, const juce::String& paramID, Controller* controller);
    ~FilterMode() override;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterMode)
};

} // namespace vxm
