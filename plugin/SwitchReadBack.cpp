#include "plugin/SwitchReadBack.h"

namespace vxm
{
SwitchReadBack::SwitchReadBack (juce::AudioProcessor& processor)
{
    const auto& parameters = processor.getParameters();
    switchOfParameter.assign ((size_t) parameters.size(), -1);

    for (auto* parameter : parameters)
        if (parameter->isBoolean())
            switchOfParameter[(size_t) parameter->getParameterIndex()] = numSwitches++;

    switches = std::make_unique<Switch[]> ((size_t) numSwitches);

    for (auto* parameter : parameters)
    {
        if (const auto position = switchOfParameter[(size_t) parameter->getParameterIndex()]; position >= 0)
        {
            switches[(size_t) position].parameter = parameter;
            parameter->addListener (this);
        }
    }
}

SwitchReadBack::~SwitchReadBack()
{
    stopTimer();

    for (int i = 0; i < numSwitches; ++i)
        switches[(size_t) i].parameter->removeListener (this);
}

void SwitchReadBack::parameterValueChanged (int parameterIndex, float newValue)
{
    if (newValue == 0.0f || newValue == 1.0f || juce::Thread::getCurrentThreadId() == audioThread.load())
        return;

    if (! juce::isPositiveAndBelow (parameterIndex, (int) switchOfParameter.size()))
        return;

    if (const auto position = switchOfParameter[(size_t) parameterIndex]; position >= 0)
    {
        // The mark comes first: a tick that has just stopped the timer then
        // either sees it or is followed by the one started here.
        switches[(size_t) position].setInBetween.store (true);
        startTimer (readBackDelayMs);
    }
}

void SwitchReadBack::timerCallback()
{
    // A marked switch is rare: the timer runs only while one waits.
    stopTimer();

    for (int i = 0; i < numSwitches; ++i)
    {
        auto& entry = switches[(size_t) i];
        if (entry.setInBetween.exchange (false))
            entry.parameter->setValueNotifyingHost (entry.parameter->getValue());
    }
}
} // namespace vxm
