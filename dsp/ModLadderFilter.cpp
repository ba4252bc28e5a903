#include "dsp/ModLadderFilter.h"

#include <cmath>

namespace vxm
{
template <typename SampleType>
ModLadderFilter<SampleType>::ModLadderFilter()
    : state (2),
      saturationLUT ([] (SampleType x) { return std::tanh (x); }, SampleType (-5), SampleType (5), 128)
{
    // Until prepare() an unrealistic rate, as in JUCE's ladder.
    setSampleRate (SampleType (1000));
    setResonance (SampleType (0));
    setDrive (SampleType (1.2));

    reset();
    mode = 3;
    setMode (0);
}

template <typename SampleType>
void ModLadderFilter<SampleType>::prepare (const juce::dsp::ProcessSpec& spec)
{
    setSampleRate ((SampleType) spec.sampleRate);
    state.resize (spec.numChannels);
    reset();
}

template <typename SampleType>
void ModLadderFilter<SampleType>::reset() noexcept
{
    for (auto& stages : state)
        stages.fill (SampleType (0));
}

template <typename SampleType>
void ModLadderFilter<SampleType>::setMode (int newMode) noexcept
{
    if (newMode == mode)
        return;

    using Weights = std::array<SampleType, 5>;

    switch (newMode)
    {
        case 0:  outputWeights = Weights { 0, 0,  1,  0, 0 }; comp = SampleType (0.5); break;
        case 1:  outputWeights = Weights { 1, -2, 1,  0, 0 }; comp = SampleType (0);   break;
        case 2:  outputWeights = Weights { 0, 0,  -1, 1, 0 }; comp = SampleType (0.5); break;
        case 3:  outputWeights = Weights { 0, 0,  0,  0, 1 }; comp = SampleType (0.5); break;
        case 4:  outputWeights = Weights { 1, -4, 6, -4, 1 }; comp = SampleType (0);   break;
        case 5:  outputWeights = Weights { 0, 0,  1, -2, 1 }; comp = SampleType (0.5); break;
        default: return; // not a mode: keep the current one
    }

    constexpr auto outputGain = SampleType (1.2);

    for (auto& weight : outputWeights)
        weight *= outputGain;

    mode = newMode;
    reset();
}

template <typename SampleType>
void ModLadderFilter<SampleType>::setCutoffFrequencyHz (SampleType hz) noexcept
{
    // Called every sample by callers that sweep it; exp only when it moves.
    if (hz == cutoffFreqHz)
        return;

    cutoffFreqHz = hz;
    cutoffTransform = std::exp (cutoffFreqHz * cutoffFreqScaler);
}

template <typename SampleType>
void ModLadderFilter<SampleType>::setResonance (SampleType newResonance) noexcept
{
    resonance = newResonance;
    scaledResonance = SampleType (0.1) + SampleType (0.9) * resonance;
}

template <typename SampleType>
void ModLadderFilter<SampleType>::setDrive (SampleType newDrive) noexcept
{
    // A drive of 0 would make the gain infinite; NaN falls to the floor as well.
    const auto held = newDrive > minimumDrive ? newDrive : minimumDrive;

    if (held == drive)
        return;

    drive = held;
    gain = std::pow (drive, SampleType (-2.642)) * SampleType (0.6103) + SampleType (0.3903);
    drive2 = drive * SampleType (0.04) + SampleType (0.96);
    gain2 = std::pow (drive2, SampleType (-2.642)) * SampleType (0.6103) + SampleType (0.3903);
}

template <typename SampleType>
SampleType ModLadderFilter<SampleType>::processSample (SampleType input, size_t channel) noexcept
{
    auto& s = state[channel];

    const auto a1 = cutoffTransform;
    const auto g = SampleType (1) - a1;
    const auto b0 = g * SampleType (0.76923076923);
    const auto b1 = g * SampleType (0.23076923076);

    const auto dx = gain * saturationLUT (drive * input);
    const auto a = dx - SampleType (4) * scaledResonance * (gain2 * saturationLUT (drive2 * s[4]) - comp * dx);

    const auto b = b1 * s[0] + a1 * s[1] + b0 * a;
    const auto c = b1 * s[1] + a1 * s[2] + b0 * b;
    const auto d = b1 * s[2] + a1 * s[3] + b0 * c;
    const auto e = b1 * s[3] + a1 * s[4] + b0 * d;

    s = { a, b, c, d, e };

    return outputWeights[0] * a + outputWeights[1] * b + outputWeights[2] * c
         + outputWeights[3] * d + outputWeights[4] * e;
}

template <typename SampleType>
void ModLadderFilter<SampleType>::setSampleRate (SampleType sampleRate) noexcept
{
    cutoffFreqScaler = SampleType (-2.0 * juce::MathConstants<double>::pi) / sampleRate;
    cutoffTransform = std::exp (cutoffFreqHz * cutoffFreqScaler);
}

template class ModLadderFilter<float>;
template class ModLadderFilter<double>;
} // namespace vxm
