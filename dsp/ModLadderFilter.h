#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace vxm
{
namespace ladderdetail
{
/** Two lanes of one sample type; the vector attribute cannot take a template parameter. */
template <typename SampleType>
struct Lanes;

template <>
struct Lanes<float>
{
    using Type = float __attribute__ ((vector_size (2 * sizeof (float))));
};

template <>
struct Lanes<double>
{
    using Type = double __attribute__ ((vector_size (2 * sizeof (double))));
};

/** Four lanes: two filters' two channels. */
template <typename SampleType>
struct Quads;

template <>
struct Quads<float>
{
    using Type = float __attribute__ ((vector_size (4 * sizeof (float))));
};

template <>
struct Quads<double>
{
    using Type = double __attribute__ ((vector_size (4 * sizeof (double))));
};
} // namespace ladderdetail

/** Four-pole ladder filter with input saturation, six responses and resonance, one
    sample of one channel at a time.

    The equations and constants are those of juce::dsp::LadderFilter, but cutoff and
    resonance apply at once instead of gliding over 50 ms, so the global filter and
    the filter insert can modulate them every sample. The 12 dB band-pass mixes the
    third and fourth stages.

    Modes: 0 LP12, 1 HP12, 2 BP12, 3 LP24, 4 HP24, 5 BP24.

    The constructor builds the saturation table and prepare() sizes the state;
    processSample() allocates, locks and throws nothing. */
template <typename SampleType>
class ModLadderFilter
{
public:
    /** Below this drive the input gain compensation runs away towards infinity. */
    static constexpr SampleType minimumDrive = SampleType (0.1);

    ModLadderFilter();

    /** Takes the rate and channel count and clears the state. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears every stage of every channel. */
    void reset() noexcept;

    /** A different mode also clears the state; the same mode leaves it alone. */
    void setMode (int newMode) noexcept;

    /** No range is enforced; owners keep to 20 ... 22000 Hz. Callers that sweep
        it set it every sample: the exp runs only when it moves. */
    void setCutoffFrequencyHz (SampleType hz) noexcept
    {
        if (hz != cutoffFreqHz)
            applyCutoffFrequencyHz (hz);
    }

    /** 0 ... 1; 0 still leaves a little feedback. */
    void setResonance (SampleType newResonance) noexcept
    {
        resonance = newResonance;
        scaledResonance = SampleType (0.1) + SampleType (0.9) * resonance;
    }

    /** 1 is clean; higher drives push the input into saturation, with the level
        compensated. Drives below minimumDrive act as minimumDrive. */
    void setDrive (SampleType newDrive) noexcept;

    /** Inline: the filter insert and the global filter run it for every sample. */
    SampleType processSample (SampleType input, size_t channel) noexcept;

    /** Channels 0 and 1 of one sample at once: exactly processSample's operations
        on each, so the same output bits, but the two independent chains share
        instructions. Needs at least two prepared channels. */
    void processStereo (SampleType& left, SampleType& right) noexcept;

    /** processStereo over a run of pairs in place, with the state and the
        coefficients held in registers for the run. `beforeEach (i)` comes
        before pair i and may call setCutoffFrequencyHz, but no other setter. */
    template <typename BeforeEach>
    void processStereoRun (SampleType* left, SampleType* right, int numSamples, BeforeEach&& beforeEach) noexcept;

    /** processStereoRun on two filters at once, `first` in lanes 0 and 1 and
        `second` in lanes 2 and 3 of one register, so that each filter's chain
        of stages waits alongside the other's rather than after it; every lane
        rounds as processStereo on its own filter does. */
    template <typename FirstBeforeEach, typename SecondBeforeEach>
    static void processStereoRunPair (ModLadderFilter& first, SampleType* firstLeft, SampleType* firstRight,
                                      FirstBeforeEach&& firstBeforeEach, ModLadderFilter& second,
                                      SampleType* secondLeft, SampleType* secondRight,
                                      SecondBeforeEach&& secondBeforeEach, int numSamples) noexcept;

    /** True when every stage of both channels is below `threshold`: fed silence,
        the filter has rung out. */
    bool holdsOnlyQuiet (SampleType threshold) const noexcept
    {
        for (const auto& stage : state)
            for (int lane = 0; lane < 2; ++lane)
                if (! (std::abs (stage[lane]) < threshold))
                    return false;

        return true;
    }

private:
    /** Left in lane 0, right in lane 1. */
    using Lanes = typename ladderdetail::Lanes<SampleType>::Type;

    /** The table has no two-lane form: each lane looks up on its own. */
    Lanes saturate (Lanes x) const noexcept { return Lanes { saturationLUT (x[0]), saturationLUT (x[1]) }; }

    void applyCutoffFrequencyHz (SampleType hz) noexcept;
    void setSampleRate (SampleType sampleRate) noexcept;

    SampleType drive {}, drive2 {}, gain {}, gain2 {};
    SampleType comp = SampleType (0.5);
    static constexpr size_t numStages = 5;

    /** Channels in pairs, numStages entries a pair, the pair's even channel in
        lane 0: a stereo pass reads each stage with one load. */
    std::vector<Lanes> state;
    std::array<SampleType, 5> outputWeights {};
    SampleType cutoffTransform {};
    SampleType scaledResonance;
    juce::dsp::LookupTableTransform<SampleType> saturationLUT;
    SampleType cutoffFreqHz = SampleType (200);
    SampleType resonance = SampleType (0);
    SampleType cutoffFreqScaler {};
    int mode = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModLadderFilter)
};

template <typename SampleType>
inline SampleType ModLadderFilter<SampleType>::processSample (SampleType input, size_t channel) noexcept
{
    auto* s = state.data() + (channel / 2) * numStages;
    const auto lane = channel % 2;

    const auto a1 = cutoffTransform;
    const auto g = SampleType (1) - a1;
    const auto b0 = g * SampleType (0.76923076923);
    const auto b1 = g * SampleType (0.23076923076);

    const auto dx = gain * saturationLUT (drive * input);
    const auto a = dx - SampleType (4) * scaledResonance * (gain2 * saturationLUT (drive2 * s[4][lane]) - comp * dx);

    const auto b = b1 * s[0][lane] + a1 * s[1][lane] + b0 * a;
    const auto c = b1 * s[1][lane] + a1 * s[2][lane] + b0 * b;
    const auto d = b1 * s[2][lane] + a1 * s[3][lane] + b0 * c;
    const auto e = b1 * s[3][lane] + a1 * s[4][lane] + b0 * d;

    s[0][lane] = a;
    s[1][lane] = b;
    s[2][lane] = c;
    s[3][lane] = d;
    s[4][lane] = e;

    return outputWeights[0] * a + outputWeights[1] * b + outputWeights[2] * c
         + outputWeights[3] * d + outputWeights[4] * e;
}

template <typename SampleType>
inline void ModLadderFilter<SampleType>::processStereo (SampleType& left, SampleType& right) noexcept
{
    jassert (state.size() >= numStages);
    auto* s = state.data();

    // Written as processSample, term for term and in the same order, so each lane
    // rounds exactly as one call on its channel would.
    const auto a1 = cutoffTransform;
    const auto g = SampleType (1) - a1;
    const auto b0 = g * SampleType (0.76923076923);
    const auto b1 = g * SampleType (0.23076923076);
    const auto feedback = SampleType (4) * scaledResonance;

    const Lanes s0 = s[0], s1 = s[1], s2 = s[2], s3 = s[3], s4 = s[4];

    const Lanes dx = gain * saturate (drive * Lanes { left, right });
    const Lanes a = dx - feedback * (gain2 * saturate (drive2 * s4) - comp * dx);

    const Lanes b = b1 * s0 + a1 * s1 + b0 * a;
    const Lanes c = b1 * s1 + a1 * s2 + b0 * b;
    const Lanes d = b1 * s2 + a1 * s3 + b0 * c;
    const Lanes e = b1 * s3 + a1 * s4 + b0 * d;

    s[0] = a;
    s[1] = b;
    s[2] = c;
    s[3] = d;
    s[4] = e;

    const Lanes out = outputWeights[0] * a + outputWeights[1] * b + outputWeights[2] * c
                    + outputWeights[3] * d + outputWeights[4] * e;
    left = out[0];
    right = out[1];
}

template <typename SampleType>
template <typename BeforeEach>
void ModLadderFilter<SampleType>::processStereoRun (SampleType* left, SampleType* right, int numSamples,
                                                   BeforeEach&& beforeEach) noexcept
{
    jassert (state.size() >= numStages);
    auto* s = state.data();

    // processStereo's arithmetic, term for term; only where the values live differs.
    auto a1 = cutoffTransform;
    auto g = SampleType (1) - a1;
    auto b0 = g * SampleType (0.76923076923);
    auto b1 = g * SampleType (0.23076923076);
    const auto feedback = SampleType (4) * scaledResonance;
    const auto inputDrive = drive, feedbackDrive = drive2, inputGain = gain, feedbackGain = gain2, compensation = comp;
    const auto weights = outputWeights;

    Lanes s0 = s[0], s1 = s[1], s2 = s[2], s3 = s[3], s4 = s[4];

    for (int i = 0; i < numSamples; ++i)
    {
        beforeEach (i);

        // NaN never equals itself: such a cutoff is taken again every pair, as processStereo would.
        if (! (cutoffTransform == a1))
        {
            a1 = cutoffTransform;
            g = SampleType (1) - a1;
            b0 = g * SampleType (0.76923076923);
            b1 = g * SampleType (0.23076923076);
        }

        const Lanes dx = inputGain * saturate (inputDrive * Lanes { left[i], right[i] });
        const Lanes a = dx - feedback * (feedbackGain * saturate (feedbackDrive * s4) - compensation * dx);

        const Lanes b = b1 * s0 + a1 * s1 + b0 * a;
        const Lanes c = b1 * s1 + a1 * s2 + b0 * b;
        const Lanes d = b1 * s2 + a1 * s3 + b0 * c;
        const Lanes e = b1 * s3 + a1 * s4 + b0 * d;

        s0 = a;
        s1 = b;
        s2 = c;
        s3 = d;
        s4 = e;

        const Lanes out = weights[0] * a + weights[1] * b + weights[2] * c + weights[3] * d + weights[4] * e;
        left[i] = out[0];
        right[i] = out[1];
    }

    s[0] = s0;
    s[1] = s1;
    s[2] = s2;
    s[3] = s3;
    s[4] = s4;
}

template <typename SampleType>
template <typename FirstBeforeEach, typename SecondBeforeEach>
void ModLadderFilter<SampleType>::processStereoRunPair (ModLadderFilter& first, SampleType* firstLeft,
                                                       SampleType* firstRight, FirstBeforeEach&& firstBeforeEach,
                                                       ModLadderFilter& second, SampleType* secondLeft,
                                                       SampleType* secondRight, SecondBeforeEach&& secondBeforeEach,
                                                       int numSamples) noexcept
{
    using Quad = typename ladderdetail::Quads<SampleType>::Type;
    jassert (first.state.size() >= numStages && second.state.size() >= numStages);

    const auto both = [] (SampleType forFirst, SampleType forSecond) { return Quad { forFirst, forFirst, forSecond, forSecond }; };

    const auto saturateBoth = [&first, &second] (Quad x)
    {
        return Quad { first.saturationLUT (x[0]), first.saturationLUT (x[1]), second.saturationLUT (x[2]),
                      second.saturationLUT (x[3]) };
    };

    auto* s = first.state.data();
    auto* t = second.state.data();
    Quad stage[numStages];

    for (size_t k = 0; k < numStages; ++k)
        stage[k] = Quad { s[k][0], s[k][1], t[k][0], t[k][1] };

    // processStereo's arithmetic, term for term, each lane with its own filter's values.
    auto firstA1 = first.cutoffTransform, secondA1 = second.cutoffTransform;
    Quad a1, b0, b1;

    const auto takeCutoffs = [&]
    {
        a1 = both (firstA1, secondA1);
        const Quad g = SampleType (1) - a1;
        b0 = g * SampleType (0.76923076923);
        b1 = g * SampleType (0.23076923076);
    };

    takeCutoffs();
    const auto feedback = both (SampleType (4) * first.scaledResonance, SampleType (4) * second.scaledResonance);
    const auto inputDrive = both (first.drive, second.drive), feedbackDrive = both (first.drive2, second.drive2);
    const auto inputGain = both (first.gain, second.gain), feedbackGain = both (first.gain2, second.gain2);
    const auto compensation = both (first.comp, second.comp);
    Quad weights[5];

    for (size_t k = 0; k < 5; ++k)
        weights[k] = both (first.outputWeights[k], second.outputWeights[k]);

    for (int i = 0; i < numSamples; ++i)
    {
        firstBeforeEach (i);
        secondBeforeEach (i);

        // NaN never equals itself: such a cutoff is taken again every pair, as processStereo would.
        if (! (first.cutoffTransform == firstA1 && second.cutoffTransform == secondA1))
        {
            firstA1 = first.cutoffTransform;
            secondA1 = second.cutoffTransform;
            takeCutoffs();
        }

        const Quad dx = inputGain * saturateBoth (inputDrive * Quad { firstLeft[i], firstRight[i], secondLeft[i], secondRight[i] });
        const Quad a = dx - feedback * (feedbackGain * saturateBoth (feedbackDrive * stage[4]) - compensation * dx);

        const Quad b = b1 * stage[0] + a1 * stage[1] + b0 * a;
        const Quad c = b1 * stage[1] + a1 * stage[2] + b0 * b;
        const Quad d = b1 * stage[2] + a1 * stage[3] + b0 * c;
        const Quad e = b1 * stage[3] + a1 * stage[4] + b0 * d;

        stage[0] = a;
        stage[1] = b;
        stage[2] = c;
        stage[3] = d;
        stage[4] = e;

        const Quad out = weights[0] * a + weights[1] * b + weights[2] * c + weights[3] * d + weights[4] * e;
        firstLeft[i] = out[0];
        firstRight[i] = out[1];
        secondLeft[i] = out[2];
        secondRight[i] = out[3];
    }

    for (size_t k = 0; k < numStages; ++k)
    {
        s[k] = Lanes { stage[k][0], stage[k][1] };
        t[k] = Lanes { stage[k][2], stage[k][3] };
    }
}

extern template class ModLadderFilter<float>;
extern template class ModLadderFilter<double>;
} // namespace vxm
