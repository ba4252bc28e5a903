#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace qlw::Utils
{
/** Turns a parameter's value changes into calls of onChange with the new
    normalised value. JUCE calls it on whichever thread changed the parameter
    (host automation may arrive off the message thread), and it calls onChange
    right there: an onChange that touches components must post the change to
    the message thread itself. The owner adds it to one parameter and removes
    it before it is destroyed. */
class ParamListener : public juce::AudioProcessorParameter::Listener
{
public:
    std::function<void (float)> onChange = [] (float) {};

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
};
} // namespace qlw::Utils
