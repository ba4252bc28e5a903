#include "ui/shell/AttachedControlBase.h"

namespace vxm
{
AttachedControlBase::AttachedControlBase (juce::AudioProcessorValueTreeState& s, const juce::String& id)
    : state (s), paramID (id)
{
    state.addParameterListener (paramID, this);
}

AttachedControlBase::~AttachedControlBase()
{
    detach();
    cancelPendingUpdate();
}

void AttachedControlBase::detach()
{
    if (std::exchange (attached, false))
        state.removeParameterListener (paramID, this);
}

void AttachedControlBase::parameterChanged (const juce::String&, float newValue)
{
    lastValue.store (newValue);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        cancelPendingUpdate();
        valueChanged (newValue);
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void AttachedControlBase::handleAsyncUpdate()
{
    valueChanged (lastValue.load());
}

void AttachedControlBase::refreshFromParameter()
{
    auto* raw = state.getRawParameterValue (paramID);

    if (raw == nullptr)
        return;

    // JUCE's VST3 client on Linux builds the editor on the host's thread under
    // the message manager's lock, while its own thread is still the message
    // thread: the value is shown at once there too, so that the editor's first
    // picture holds it rather than a picture after the next message.
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        lastValue.store (raw->load());
        cancelPendingUpdate();
        valueChanged (raw->load());
        return;
    }

    parameterChanged (paramID, raw->load());
}

void AttachedControlBase::setParameterValue (float value)
{
    auto* parameter = state.getParameter (paramID);

    if (parameter == nullptr)
        return;

    const float normalised = state.getParameterRange (paramID).convertTo0to1 (value);

    // Choosing what is already set tells the host nothing new.
    if (normalised != parameter->getValue())
        parameter->setValueNotifyingHost (normalised);
}

void AttachedControlBase::beginGesture()
{
    if (auto* parameter = state.getParameter (paramID))
    {
        if (state.undoManager != nullptr)
            state.undoManager->beginNewTransaction();

        parameter->beginChangeGesture();
    }
}

void AttachedControlBase::endGesture()
{
    if (auto* parameter = state.getParameter (paramID))
        parameter->endChangeGesture();
}

} // namespace vxm
