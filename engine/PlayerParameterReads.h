#pragma once

#include "dsp/DSPUtilities.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

// What more than one of the Player's sources reads of the host's parameters.
// Included by the Player's sources only.
namespace vxm::PlayerParameterReads
{
/** A host may automate a parameter to NaN: the parameter's default stands in for it. */
inline float valueOf (const juce::AudioParameterFloat* parameter, float fallback) noexcept
{
    if (parameter == nullptr)
        return fallback;

    const auto value = parameter->get();
    const auto& asParameter = static_cast<const juce::AudioProcessorParameter&> (*parameter);
    return std::isfinite (value) ? value : parameter->convertFrom0to1 (asParameter.getDefaultValue());
}

inline bool valueOf (const juce::AudioParameterBool* parameter, bool fallback) noexcept
{
    return parameter != nullptr ? parameter->get() : fallback;
}

inline int choiceOf (const juce::AudioParameterChoice* parameter, int fallback) noexcept
{
    return parameter != nullptr ? parameter->getIndex() : fallback;
}

// Host tempos outside this range are taken as its ends.
constexpr double minimumBpm = 1.0, maximumBpm = 10000.0;
} // namespace vxm::PlayerParameterReads
