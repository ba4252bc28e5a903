#pragma once

#include "ui/shell/TextSelector.h"

#include <functional>

namespace vxm
{

/** The global filter's envelope source ("filter_env_source"): "Env. Src.:" and the
    source; tells its owner whether a source is chosen, so the amount can be
    enabled only then. */
class LadderEnvSource : public TextSelector
{
public:
    LadderEnvSource (juce::AudioProcessorValueTreeState& state, const juce::String& paramID, Controller* controller);
    ~LadderEnvSource() override;

    void paint (juce::Graphics&) override;

    /** Called with true when the source is not "Off", after each repaint for a new value. */
    std::function<void (bool)> onSourceActive;

    void timerCallback() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LadderEnvSource)
};

} // namespace vxm
