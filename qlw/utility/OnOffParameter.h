#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qlw
{
/** A switch parameter that only ever reads 0 or 1.

    A host may set a switch to anything between 0 and 1 (automation lanes,
    randomising validators). The switch plays such a value as off below one
    half and on from there, so that is also what it reads back: the host's
    read-back, the written state and what is heard then agree, and a state
    round trip gives back the value the host sees. Both module formats set
    parameters through setValue, so both get the same reading.
*/
class OnOffParameter : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

private:
    float getValue() const override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnOffParameter)
};
} // namespace qlw
