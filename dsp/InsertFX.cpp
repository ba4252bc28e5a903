#include "dsp/InsertFX.h"

#include "dsp/DSPUtilities.h"

#include "dsp/Delay.h"

#include <algorithm>
#include <cmath>

namespace vxm
{
namespace
{
constexpr double defaultSampleRate = 44100.0;

/** The cutoff scale: a note-like 0 ... 140 to hertz, e^(3 + 0.05 x), limited. */
double scaleToHz (double x, double highestHz) noexcept
{
    return juce::jlimit (20.0, highestHz, std::exp (3.0 + 0.05 * x));
}
} // namespace

InsertBase::~InsertBase() = default;

void InsertBase::processBlock (float* left, float* right, const float* modulation, int numSamples) noexcept
{
    processEachPair (*this, left, right, modulation, numSamples);
}

//==============================================================================
FilterInsert::FilterInsert()
    : InsertBase (InsertType::filter)
{
    prepare (defaultSampleRate);
}

FilterInsert::FilterInsert (int filterTypeIn, float freqIn, float resIn, float driveIn, double sampleRateIn)
    : InsertBase (InsertType::filter)
{
    prepare (sampleRateIn);
    configure (filterTypeIn, freqIn, resIn, driveIn);
}

void FilterInsert::configure (int filterTypeIn, float freqIn, float resIn, float driveIn) noexcept
{
    // An unknown type from a stored document passes the note untouched, like "None".
    filterType = juce::isPositiveAndBelow (filterTypeIn, numFilterTypes) ? filterTypeIn : 0;
    freq = freqIn;
    res = resIn;
    drive = driveIn;

    filter.setResonance (res);
    filter.setDrive (1.0f + 11.0f * drive);

    if (filterType != 0)
        filter.setMode (filterType - 1);
}

void FilterInsert::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    filter.prepare ({ sampleRate, 1024, 2 });
}

void FilterInsert::reset() noexcept
{
    filter.reset();
}

void FilterInsert::process (float& left, float& right, float modulation) noexcept
{
    if (filterType == 0)
        return;

    followCutoff (modulation);
    filter.processStereo (left, right);
}

//==============================================================================
PhaserInsert::PhaserInsert()
    : InsertBase (InsertType::phaser)
{
    prepare (defaultSampleRate);
    configure (8, 1.0f, 0.6f, 10.0f, 90.0f, 0.0f);
}

PhaserInsert::PhaserInsert (int polesIn, float depthIn, float feedbackIn, float freqMin, float freqMax,
                            float positionIn, double sampleRateIn)
    : InsertBase (InsertType::phaser)
{
    prepare (sampleRateIn);
    configure (polesIn, depthIn, feedbackIn, freqMin, freqMax, positionIn);
}

void PhaserInsert::configure (int polesIn, float depthIn, float feedbackIn, float freqMin, float freqMax,
                              float positionIn) noexcept
{
    // The editor offers 4 to 18, but a stored document may hold anything.
    poles = juce::jlimit (0, maxPoles, polesIn);
    depth = depthIn;
    feedback = feedbackIn;
    minHz = (float) scaleToHz (freqMin, 22000.0);
    maxHz = (float) scaleToHz (freqMax, 22000.0);
    position = positionIn;
    updateSweepLimits();
}

void PhaserInsert::updateSweepLimits() noexcept
{
    const auto nyquist = sampleRate / 2.0;
    sweepMin = (float) (minHz / nyquist);
    sweepMax = (float) (maxHz / nyquist);
    sweepPointSet = std::numeric_limits<float>::quiet_NaN(); // position or limits moved: work it out again
}

void PhaserInsert::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    updateSweepLimits();
    reset();
}

void PhaserInsert::reset() noexcept
{
    memory.fill (Pair {});
    lastLeft = 0.0f;
    lastRight = 0.0f;
}

namespace
{
using PhaserPair = double __attribute__ ((vector_size (2 * sizeof (double))));

/** Three all-pass stages, slots k, k-1 and k-2, on x; see processChain. */
inline void phaserStageGroup (PhaserPair* memory, int k, PhaserPair& x, PhaserPair c, PhaserPair c2,
                              PhaserPair minusC3) noexcept
{
    auto& m1 = memory[k];
    auto& m2 = memory[k - 1];
    auto& m3 = memory[k - 2];

    const auto a2 = m2 - c * m1;
    const auto a3 = m3 - c * a2;
    const auto y1 = m1 - c * x;
    const auto y2 = a2 + c2 * x;
    const auto y3 = a3 + minusC3 * x;

    m1 = c * y1 + x;
    m2 = c * y2 + y1;
    m3 = c * y3 + y2;
    x = y3;
}

/** One all-pass stage, slot k, on x. */
inline void phaserStage (PhaserPair* memory, int k, PhaserPair& x, PhaserPair c) noexcept
{
    auto& m = memory[k];
    const auto y = m - c * x;
    m = c * y + x;
    x = y;
}
} // namespace

inline PhaserInsert::Pair PhaserInsert::processChain (Pair x) noexcept
{
    // Each stage is y = m - c x, m' = c y + x. Stage by stage, every sample
    // waits on all of them in turn; three stages at a time, the second and third
    // outputs are written from the group's input,
    //     y2 = (m2 - c m1) + c^2 x,    y3 = (m3 - c m2 + c^2 m1) - c^3 x,
    // so a sample waits on a third as many steps.
    const Pair cs { coefficient, coefficient }, c2s { coefficientSquared, coefficientSquared },
        minusC3s { minusCoefficientCubed, minusCoefficientCubed };
    int k = poles - 1; // the stages run from the last slot to the first

    for (; k >= 2; k -= 3)
        phaserStageGroup (memory.data(), k, x, cs, c2s, minusC3s);

    for (; k >= 0; --k)
        phaserStage (memory.data(), k, x, cs);

    return x;
}

inline void PhaserInsert::processChains (PhaserInsert& first, Pair& firstX, PhaserInsert& second, Pair& secondX) noexcept
{
    // processChain's steps, the same on each insert, one insert's beside the other's.
    jassert (first.poles == second.poles);

    const auto coefficientsOf = [] (const PhaserInsert& insert)
    {
        return std::array<Pair, 3> { Pair { insert.coefficient, insert.coefficient },
                                     Pair { insert.coefficientSquared, insert.coefficientSquared },
                                     Pair { insert.minusCoefficientCubed, insert.minusCoefficientCubed } };
    };

    const auto [cs, c2s, minusC3s] = coefficientsOf (first);
    const auto [ds, d2s, minusD3s] = coefficientsOf (second);
    int k = first.poles - 1;

    for (; k >= 2; k -= 3)
    {
        phaserStageGroup (first.memory.data(), k, firstX, cs, c2s, minusC3s);
        phaserStageGroup (second.memory.data(), k, secondX, ds, d2s, minusD3s);
    }

    for (; k >= 0; --k)
    {
        phaserStage (first.memory.data(), k, firstX, cs);
        phaserStage (second.memory.data(), k, secondX, ds);
    }
}

void PhaserInsert::process (float& left, float& right, float modulation) noexcept
{
    const auto chainLeftIn = (double) (left + feedback * lastLeft);
    const auto chainRightIn = (double) (right + feedback * lastRight);

    sweepTo (juce::jlimit (-1.0f, 1.0f, position + modulation));
    const auto chain = processChain (Pair { chainLeftIn, chainRightIn });
    lastLeft = heldLevel (chain[0]);
    lastRight = heldLevel (chain[1]);

    left += depth * lastLeft;
    right += depth * lastRight;
}

inline void PhaserInsert::sweepTo (float sweepPoint) noexcept
{
    // The coefficient's division only when the modulation moves the sweep point.
    if (! (sweepPoint == sweepPointSet))
    {
        sweepPointSet = sweepPoint;
        const auto d = (sweepPoint + 1.0f) / 2.0f * (sweepMax - sweepMin) + sweepMin;
        coefficient = (1.0 - (double) d) / (1.0 + (double) d);
        coefficientSquared = coefficient * coefficient;
        minusCoefficientCubed = -coefficient * coefficientSquared;
    }
}

inline float PhaserInsert::heldLevel (double chainOutput) noexcept
{
    // A stored feedback beyond ±1 makes the loop grow; the level it feeds back
    // is held where the send delay holds its line, so it stays a finite number.
    return (float) juce::jlimit ((double) -Delay::maximumLineLevel, (double) Delay::maximumLineLevel, chainOutput);
}

//==============================================================================
ReverbInsert::ReverbInsert()
    : InsertBase (InsertType::reverb)
{
    prepare (defaultSampleRate);
    configure (0.5f, 0.7f, 0.5f, 0.4f);
}

ReverbInsert::ReverbInsert (float sizeIn, float widthIn, float dampIn, float mixIn, double sampleRateIn)
    : InsertBase (InsertType::reverb)
{
    prepare (sampleRateIn);
    configure (sizeIn, widthIn, dampIn, mixIn);
}

void ReverbInsert::configure (float sizeIn, float widthIn, float dampIn, float mixIn) noexcept
{
    // The reverb's own ranges; a damping far above 1 would make its combs grow without
    // bound. The size is limited once the modulation is added.
    size = sizeIn;
    width = juce::jlimit (0.0f, 1.0f, widthIn);
    damp = juce::jlimit (0.0f, 1.0f, dampIn);
    mix = juce::jlimit (0.0f, 1.0f, mixIn);

    parameters.roomSize = size;
    parameters.damping = damp;
    parameters.wetLevel = mix;
    parameters.dryLevel = 1.0f;
    parameters.width = width;
    parameters.freezeMode = 0.0f;
    roomSizeSet = -1.0f;
}

void ReverbInsert::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void ReverbInsert::reset() noexcept
{
    // A new reverb glides from its default parameters to the first ones it is
    // given; put the glide back there too. setSampleRate resizes its buffers only
    // when the rate changes (so here only from prepare) and clears them every time.
    reverb.setParameters (RoomReverb::Parameters());
    reverb.setSampleRate (sampleRate);
    roomSizeSet = -1.0f; // the next pair passes this insert's settings

}

void ReverbInsert::process (float& left, float& right, float modulation) noexcept
{
    // Handing the reverb the same settings again changes nothing in it; only a
    // modulated size needs them passed on.
    if (const auto roomSize = juce::jlimit (0.0f, 1.0f, size + modulation); roomSize != roomSizeSet)
    {
        parameters.roomSize = roomSizeSet = roomSize;
        reverb.setParameters (parameters);
    }
    reverb.processStereo (&left, &right, 1);
}

void ReverbInsert::processBlock (float* left, float* right, const float* modulation, int numSamples) noexcept
{
    // The reverb runs a stretch at a time: the size changes only where the
    // modulation does, and nothing is unmodulated most of the time.
    for (int start = 0; start < numSamples;)
    {
        int end = start + 1;

        while (end < numSamples && modulation[end] == modulation[start])
            ++end;

        if (const auto roomSize = juce::jlimit (0.0f, 1.0f, size + modulation[start]); roomSize != roomSizeSet)
        {
            parameters.roomSize = roomSizeSet = roomSize;
            reverb.setParameters (parameters);
        }

        reverb.processStereo (left + start, right + start, end - start);
        start = end;
    }
}

//==============================================================================
DelayInsert::DelayInsert()
    : InsertBase (InsertType::delay)
{
    prepare (defaultSampleRate);
}

DelayInsert::DelayInsert (float timeIn, float feedbackIn, float mixIn, bool pingPongIn, double sampleRateIn)
    : InsertBase (InsertType::delay)
{
    prepare (sampleRateIn);
    configure (timeIn, feedbackIn, mixIn, pingPongIn);
}

int DelayInsert::timeToSamples (float timeMs, double rate) noexcept
{
    return (int) (timeMs * rate / 1000.0);
}

void DelayInsert::configure (float timeIn, float feedbackIn, float mixIn, bool pingPongIn) noexcept
{
    time = timeIn;
    modulationSet = std::numeric_limits<float>::quiet_NaN(); // a new time: work the delay out again
    feedback = juce::jlimit (0.0f, 1.1f, feedbackIn);
    mix = mixIn;
    pingPong = pingPongIn;
}

void DelayInsert::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    maximumDelaySamples = juce::jmax (1, timeToSamples (maxTimeMs, sampleRate));
    lineLength = maximumDelaySamples + 1;
    line.assign ((size_t) (2 * lineLength), 0.0f);
    reset();
}

void DelayInsert::reset() noexcept
{
    std::fill (line.begin(), line.end(), 0.0f);
    writeIndex = 0;
    currentDelaySamples = 0;
    modulationSet = std::numeric_limits<float>::quiet_NaN();
}

void DelayInsert::process (float& left, float& right, float modulation) noexcept
{
    // The time's division only when the modulation moves it.
    if (! (modulation == modulationSet))
    {
        modulationSet = modulation;
        // A time that is not a number (a broken row) plays the shortest delay.
        const auto t = (float) DSPUtilities::limitFinite (minTimeMs, maxTimeMs, time + maxTimeMs * modulation);
        currentDelaySamples = juce::jlimit (0, maximumDelaySamples, timeToSamples (t, sampleRate));
    }

    // Read before write, as the send delay does: a delay of D returns what entered
    // the line D pairs ago, input and feedback together.
    auto delayedLeft = 0.0f;
    auto delayedRight = 0.0f;

    if (currentDelaySamples > 0)
    {
        auto readIndex = writeIndex - currentDelaySamples;

        if (readIndex < 0)
            readIndex += lineLength;

        delayedLeft = line[(size_t) (2 * readIndex)];
        delayedRight = line[(size_t) (2 * readIndex + 1)];
    }

    // Held to the send delay's line level: a stored feedback above 1 grows the
    // echoes, but never past a finite number.
    line[(size_t) (2 * writeIndex)] = juce::jlimit (-Delay::maximumLineLevel, Delay::maximumLineLevel,
                                                    left + feedback * (pingPong ? delayedRight : delayedLeft));
    line[(size_t) (2 * writeIndex + 1)] = juce::jlimit (-Delay::maximumLineLevel, Delay::maximumLineLevel,
                                                        right + feedback * (pingPong ? delayedLeft : delayedRight));

    if (++writeIndex == lineLength)
        writeIndex = 0;

    left += mix * delayedLeft;
    right += mix * delayedRight;
}

//==============================================================================
CrusherInsert::CrusherInsert()
    : InsertBase (InsertType::crush)
{
    prepare (defaultSampleRate);
}

CrusherInsert::CrusherInsert (float rateIn, double sampleRateIn)
    : InsertBase (InsertType::crush)
{
    prepare (sampleRateIn);
    configure (rateIn);
}

void CrusherInsert::configure (float rateIn) noexcept
{
    rate = rateIn;
}

void CrusherInsert::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    rateSet = -1.0f;
    reset();
}

void CrusherInsert::reset() noexcept
{
    phase = 1.0;
    heldLeft = 0.0f;
    heldRight = 0.0f;
}

void CrusherInsert::process (float& left, float& right, float modulation) noexcept
{
    // The rate's exp only when the modulation moves it.
    if (const auto x = juce::jlimit (minRate, maxRate, rate + 122.0f * modulation); x != rateSet)
    {
        rateSet = x;
        phaseIncrement = scaleToHz (x, 44100.0) / sampleRate;
    }

    phase += phaseIncrement;

    if (phase >= 1.0)
    {
        phase -= 1.0;
        heldLeft = left;
        heldRight = right;
    }

    left = heldLeft;
    right = heldRight;
}
//==============================================================================
// A run of pairs through each effect, with its own per-pair step inlined.

void FilterInsert::processBlock (float* left, float* right, const float* modulation, int numSamples) noexcept
{
    if (filterType == 0)
        return;

    filter.processStereoRun (left, right, numSamples, [&] (int i) { followCutoff (modulation[i]); });
}

inline void FilterInsert::followCutoff (float modulation) noexcept
{
    // The cutoff's exp only when the modulation moves it.
    if (const auto x = juce::jlimit (0.0f, 140.0f, freq + 140.0f * modulation); x != cutoffSet)
    {
        cutoffSet = x;
        filter.setCutoffFrequencyHz ((float) scaleToHz (x, 22000.0));
    }
}

void FilterInsert::processBlockPair (FilterInsert& first, float* firstLeft, float* firstRight, FilterInsert& second,
                                     float* secondLeft, float* secondRight, const float* modulation,
                                     int numSamples) noexcept
{
    if (first.filterType == 0 || second.filterType == 0)
    {
        first.processBlock (firstLeft, firstRight, modulation, numSamples);
        second.processBlock (secondLeft, secondRight, modulation, numSamples);
        return;
    }

    ModLadderFilter<float>::processStereoRunPair (
        first.filter, firstLeft, firstRight, [&] (int i) { first.followCutoff (modulation[i]); }, second.filter,
        secondLeft, secondRight, [&] (int i) { second.followCutoff (modulation[i]); }, numSamples);
}

void PhaserInsert::processBlock (float* left, float* right, const float* modulation, int numSamples) noexcept
{
    // process() pair by pair, with the settings and the levels fed back held
    // in registers for the run rather than read again after every pair.
    const auto feedbackLevel = feedback, wet = depth, centre = position;
    auto fedBackLeft = lastLeft, fedBackRight = lastRight;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto chainLeftIn = (double) (left[i] + feedbackLevel * fedBackLeft);
        const auto chainRightIn = (double) (right[i] + feedbackLevel * fedBackRight);

        sweepTo (juce::jlimit (-1.0f, 1.0f, centre + modulation[i]));
        const auto chain = processChain (Pair { chainLeftIn, chainRightIn });
        fedBackLeft = heldLevel (chain[0]);
        fedBackRight = heldLevel (chain[1]);

        left[i] += wet * fedBackLeft;
        right[i] += wet * fedBackRight;
    }

    lastLeft = fedBackLeft;
    lastRight = fedBackRight;
}

void PhaserInsert::processBlockPair (PhaserInsert& first, float* firstLeft, float* firstRight, PhaserInsert& second,
                                     float* secondLeft, float* secondRight, const float* modulation,
                                     int numSamples) noexcept
{
    if (first.poles != second.poles)
    {
        first.processBlock (firstLeft, firstRight, modulation, numSamples);
        second.processBlock (secondLeft, secondRight, modulation, numSamples);
        return;
    }

    // processBlock on each, the two chains interleaved.
    for (int i = 0; i < numSamples; ++i)
    {
        auto firstX = Pair { (double) (firstLeft[i] + first.feedback * first.lastLeft),
                             (double) (firstRight[i] + first.feedback * first.lastRight) };
        auto secondX = Pair { (double) (secondLeft[i] + second.feedback * second.lastLeft),
                              (double) (secondRight[i] + second.feedback * second.lastRight) };

        first.sweepTo (juce::jlimit (-1.0f, 1.0f, first.position + modulation[i]));
        second.sweepTo (juce::jlimit (-1.0f, 1.0f, second.position + modulation[i]));
        processChains (first, firstX, second, secondX);

        first.lastLeft = heldLevel (firstX[0]);
        first.lastRight = heldLevel (firstX[1]);
        second.lastLeft = heldLevel (secondX[0]);
        second.lastRight = heldLevel (secondX[1]);

        firstLeft[i] += first.depth * first.lastLeft;
        firstRight[i] += first.depth * first.lastRight;
        secondLeft[i] += second.depth * second.lastLeft;
        secondRight[i] += second.depth * second.lastRight;
    }
}

void DelayInsert::processBlock (float* left, float* right, const float* modulation, int numSamples) noexcept
{
    processEachPair (*this, left, right, modulation, numSamples);
}

void CrusherInsert::processBlock (float* left, float* right, const float* modulation, int numSamples) noexcept
{
    processEachPair (*this, left, right, modulation, numSamples);
}

} // namespace vxm
