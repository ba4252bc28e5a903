#include "dsp/ModLadderFilter.h"

#include <algorithm>
#include <cmath>

namespace vxm
{
template <typename SampleType>
ModLadderFilter<SampleType>::ModLadderFilter()
    : state (numStages),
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
    state.resize ((spec.numChannels + 1) / 2 * numStages);
    reset();
}

template <typename SampleType>
void ModLadderFilter<SampleType>::reset() noexcept
{
    std::fill (state.begin(), state.end(), Lanes {});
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
void ModLadderFilter<SampleType>::applyCutoffFrequencyHz (SampleType hz) noexcept
{
    cutoffFreqHz = hz;
    cutoffTransform = std::exp (cutoffFreqHz * cutoffFreqScaler);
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
void ModLadderFilter<SampleType>::setSampleRate (SampleType sampleRate) noexcept
{
    cutoffFreqScaler = SampleType (-2.0 * juce::MathConstants<double>::pi) / sampleRate;
    cutoffTransform = std::exp (cutoffFreqHz * cutoffFreqScaler);
}

template class ModLadderFilter<float>;
template class ModLadderFilter<double>;
} // namespace vxm
