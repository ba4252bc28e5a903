#include "ui/shell/ParameterSelector.h"

namespace vxm
{
ParameterSelector::ParameterSelector (juce::AudioProcessorValueTreeState& s, const juce::String& id, Controller* c)
    : AttachedControlBase (s, id), controller (c)
{
}

ParameterSelector::~ParameterSelector()
{
    stopTimer();
    detach();
}

void ParameterSelector::startFollowing()
{
    refreshFromParameter();
    setRepaintsOnMouseActivity (true);
    startTimerHz (10);
}

void ParameterSelector::writeUserEdit (float value)
{
    const juce::ScopedLock scopedLock (lock);

    if (updating)
        return;

    beginGesture();
    setParameterValue (value);
    endGesture();
}

} // namespace vxm
