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
    startTimerHz (SharedTimer::stillTicksPerSecond);
}

void ParameterSelector::writeUserEdit (float value)
{
    {
        const juce::ScopedLock scopedLock (lock);

        if (updating)
            return;
    }

    // Written outside the lock: the parameter holds its own listener lock while
    // it tells this selector of the new value, so holding ours into the
    // parameter's calls would take the two locks in both orders.
    beginGesture();
    setParameterValue (value);
    endGesture();
}

} // namespace vxm
