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
    if (auto* raw = state.getRawParameterValue (paramID))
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
