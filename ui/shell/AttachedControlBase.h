#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace vxm
{

/** Binds a control to one plug-in parameter by its ID.

    Parameter changes may arrive on any thread (host automation, the audio
    thread, a preset load on the message thread). On the message thread the
    value is shown at once; from any other thread it is kept in lastValue and
    shown by an asynchronous update, so valueChanged only ever runs on the
    message thread. User edits go back as host gestures.

    An ID the state does not know leaves the control at its first value and
    makes every write do nothing.
*/
class AttachedControlBase : public juce::AudioProcessorValueTreeState::Listener,
                            public juce::AsyncUpdater
{
public:
    AttachedControlBase (juce::AudioProcessorValueTreeState& state, const juce::String& paramID);
    ~AttachedControlBase() override;

    /** Shows a value in the parameter's own units. Message thread only. */
    virtual void valueChanged (float value) = 0;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    /** Stops following the parameter; derived destructors call it first. */
    void detach();
    /** Shows the parameter's current value. */
    void refreshFromParameter();
    /** Sets the parameter (in its own units) with host notification, only when
        that changes its normalised value. */
    void setParameterValue (float value);
    void beginGesture();
    void endGesture();

protected:
    juce::AudioProcessorValueTreeState& state;
    const juce::String paramID;
    /** Written by the notifying thread, read by the async update on the message thread. */
    std::atomic<float> lastValue { 0.0f };

private:
    bool attached = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AttachedControlBase)
};

} // namespace vxm
