// The steady run: a voice's samples read many at a time while nothing but the
// reading position moves from one sample to the next. Audio thread.
//
// Every path here does the same arithmetic in the same order as the per-sample
// path (readOneSample and advanceEnvelopes), so a render is the same to the bit
// whichever path a sample takes.

#include "engine/NoteBase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vxm
{
namespace
{
    /** How many of the positions `start`, `start + step`, ... (summed one by one,
        as the reading sums them) lie inside lowest..highest before the first that
        does not, at most `count`. */
    int positionsInside (double start, double step, double lowest, double highest, int count) noexcept
    {
        // Inside any sample's length the summed steps stray from the straight
        // line by far less than a frame, so a run that stays a frame clear of
        // the bound needs no sum to prove it.
        const auto reach = start + (count - 1) * step;

        if (step >= 0.0 ? (start >= lowest && reach + 1.0 <= highest) : (start <= highest && reach - 1.0 >= lowest))
            return count;

        int inside = 0;

        for (auto p = start; inside < count && p >= lowest && p <= highest; p += step)
            ++inside;

        return inside;
    }

    /** The largest double below `frame`, a whole number of at least 1: one
        step down in its bits is what std::nextafter (frame, 0.0) gives, and a
        vibrato works this out for every sample, where the call costs more than
        the rest of the bound. */
    inline double justBelow (double frame) noexcept
    {
        std::uint64_t bits;
        std::memcpy (&bits, &frame, sizeof bits);
        --bits;
        std::memcpy (&frame, &bits, sizeof bits);
        return frame;
    }

    /** One channel read at a position known to lie inside the data, below its last frame. */
    inline float readInside (const float* frames, double position) noexcept
    {
        const auto i0 = (int) position;
        const auto fraction = (float) (position - i0);
        return frames[i0] * (1.0f - fraction) + frames[i0 + 1] * fraction;
    }
} // namespace

/** What a steady run worked out before reading, and where its reading stands. */
struct NoteBase::SteadyRun
{
    // Left unset until beginSteadyRun fills them: a run may be a single sample,
    // and setting everything twice would cost more than the sample does.
    int rendered; // samples in the run
    int fadeEnd;  // the crossfade covers samples 0 to fadeEnd - 1
    double increment, step, fadeLength;
    const float* leftFrames;
    const float* rightFrames;
    const double* panModulation; // from the run's first sample
    double baseGain;
    bool filtered, filterLevelsHoldStill, panHoldsStill;
    // The envelopes' levels over the run, in arrays of the caller's own: what
    // the envelopes write is then all that leaves the run's sight, and the rest
    // of it can live in registers.
    double* amplitudeLevels;
    double* filterLevels;

    // The reading state lives here for the run: the position and the
    // outgoing side's position, side by side so that one add moves both on,
    // and the fade's counter.
    using Positions = double __attribute__ ((vector_size (2 * sizeof (double))));
    Positions positions; // [0] the position, [1] the outgoing side's
    double counter;

    /** The pair at the reading position, crossfaded while the fade runs. */
    template <typename WithFade>
    void readPair (WithFade, float& sampleLeft, float& sampleRight) const noexcept
    {
        sampleLeft = readInside (leftFrames, positions[0]);
        sampleRight = readInside (rightFrames, positions[0]);

        if constexpr (WithFade::value)
        {
            const auto incoming = (float) juce::jlimit (0.0, 1.0, counter / fadeLength);
            const auto outgoing = 1.0f - incoming;

            sampleLeft = readInside (leftFrames, positions[1]) * outgoing + sampleLeft * incoming;
            sampleRight = readInside (rightFrames, positions[1]) * outgoing + sampleRight * incoming;
        }
    }

    void moveOn() noexcept
    {
        positions += Positions { step, step };
        counter += increment;
    }

    /** Every pair of the run, read in order. */
    void readAll (float* __restrict readLeft, float* __restrict readRight) noexcept
    {
        // A copy nothing else can see, so the loop keeps the positions in registers.
        auto local = *this;

        for (int i = 0; i < rendered; ++i)
        {
            if (i < fadeEnd)
                local.readPair (std::true_type {}, readLeft[i], readRight[i]);
            else
                local.readPair (std::false_type {}, readLeft[i], readRight[i]);

            local.moveOn();
        }

        *this = local;
    }
};

int NoteBase::readSteadyRun (const juce::AudioBuffer<float>& buffer, int direction, bool crossfades, double lowest,
                             double highest, int count, const ModulationRun& modulation, int first, float* left,
                             float* right) noexcept
{
    SteadyRun run;
    double amplitudeLevels[longestSteadyRun], filterLevels[longestSteadyRun];
    run.amplitudeLevels = amplitudeLevels;
    run.filterLevels = filterLevels;

    if (! beginSteadyRun (run, buffer, direction, crossfades, lowest, highest, count, modulation, first))
        return 0;

    const bool filterHoldsStillHere = run.filtered && run.panHoldsStill
                                      && filterHoldsStill (modulation, first, run.filterLevels,
                                                           run.filterLevelsHoldStill, run.rendered);

    // Under a vibrato every sample is a run of its own: a voice with nowhere
    // to park spares itself the call.
    if (filterHoldsStillHere && heldFilterRuns != nullptr && parkSteadyRun (run, modulation, first, left, right))
    {
        keepReadingState (run);
        return run.rendered;
    }

    // The filter and the saturation run in order.
    if (hasHeldFilterRuns())
        finishHeldFilterRuns();

    double outLeft[longestSteadyRun], outRight[longestSteadyRun];

    if (filterHoldsStillHere && readFilteredSteadyRun (run, modulation, first, outLeft, outRight))
    {
    }
    else if (! run.filtered && run.panHoldsStill)
    {
        readUnfilteredSteadyRun (run, outLeft, outRight);
    }
    else
    {
        readSteadyRunInStages (run, modulation, first, outLeft, outRight);
    }

    keepReadingState (run);
    saturation.processRun (outLeft, left, run.rendered, 0);
    saturation.processRun (outRight, right, run.rendered, 1);
    return run.rendered;
}

forcedinline bool NoteBase::beginSteadyRun (SteadyRun& run, const juce::AudioBuffer<float>& buffer, int direction, bool crossfades,
                               double lowest, double highest, int count, const ModulationRun& modulation,
                               int first) noexcept
{
    const int numFrames = buffer.getNumSamples();

    // A pitch that runs the counter backwards never comes from note setup; the
    // per-sample path copes with it.
    if (numFrames < 2 || buffer.getNumChannels() < 1 || ! (increment >= 0.0))
        return false;

    // Reading either way needs the frame above the position.
    const auto lastFrame = (double) (numFrames - 1);
    const auto dataLowest = 0.0;
    const auto dataHighest = justBelow (lastFrame);
    lowest = std::max (lowest, dataLowest);
    highest = std::min (highest, dataHighest);

    // A fade that has not begun by the run's start cannot begin inside it: only
    // a wrap or a grain jump starts one. While it runs, its outgoing side must
    // read inside the data too.
    const auto fadeLength = increment * loopLength * loopFade;
    const bool fading = crossfades && crossfadeCounter < fadeLength;
    const auto step = direction * increment;
    auto rendered = positionsInside (position, step, lowest, highest, count);

    if (fading)
        rendered = positionsInside (crossfadePosition, step, dataLowest, dataHighest, rendered);

    if (rendered == 0)
        return false;

    // The counter only climbs, so the fade covers the run's first samples.
    int fadeEnd = 0;

    if (fading)
        for (auto counter = crossfadeCounter; fadeEnd < rendered && counter < fadeLength; counter += increment)
            ++fadeEnd;

    const bool filtered = filter.isEnabled();

    // Inside a stage that holds its level, every level of the run is the same.
    // (The stage is the one the run starts in, before the levels move on.)
    const auto filterStage = filterEnvelope().getStage();
    run.filterLevelsHoldStill = filterStage == EnvelopeBase::holdStage || filterStage == EnvelopeBase::sustainStage
                                || filterStage == EnvelopeBase::finishedStage;

    amplitudeEnvelope().advanceInStage (rendered, amplitudeFixed, run.amplitudeLevels);
    filterEnvelope().advanceInStage (rendered, filterFixed, filtered ? run.filterLevels : nullptr);
    pitchEnvelope().advanceInStage (rendered, pitchFixed, nullptr);

    run.rendered = rendered;
    run.fadeEnd = fadeEnd;
    run.increment = increment;
    run.step = step;
    run.fadeLength = fadeLength;
    run.filtered = filtered;
    run.leftFrames = buffer.getReadPointer (0);
    run.rightFrames = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : run.leftFrames;
    run.panModulation = modulation.pan + first;
    run.baseGain = sampleGain * amplitudeGain;
    run.positions = SteadyRun::Positions { position, crossfadePosition };
    run.counter = crossfadeCounter;

    // Most voices play with the pan held still for the run. (Equal bits give
    // equal sides, a NaN's included.)
    run.panHoldsStill = modulation.pitchAndPanHoldStill || noteValuesHoldStill (run.panModulation, rendered);
    return true;
}

forcedinline void NoteBase::keepReadingState (const SteadyRun& run) noexcept
{
    position = run.positions[0];
    crossfadePosition = run.positions[1];
    crossfadeCounter = run.counter;
}

bool NoteBase::parkSteadyRun (SteadyRun& run, const ModulationRun& modulation, int first, float* left,
                              float* right) noexcept
{
    auto* held = heldFilterRuns;

    if (held == nullptr || held->numRuns >= HeldFilterRuns::maxRuns
        || held->numSamples + run.rendered > HeldFilterRuns::maxSamples)
        return false;

    // Only the reading now; the filter runs later, beside another voice's.
    const NotePanSides sides (pan + run.panModulation[0]);
    const auto at = held->numSamples;
    held->runs[held->numRuns++] = { run.rendered, modulation.filterOffset[first], modulation.cutoff[first],
                                    modulation.resonance[first], run.filterLevels[0], sides.left, sides.right,
                                    left, right };

    run.readAll (held->left + at, held->right + at);

    for (int i = 0; i < run.rendered; ++i)
        held->gains[at + i] = run.baseGain * run.amplitudeLevels[i];

    held->numSamples += run.rendered;
    return true;
}

bool NoteBase::readFilteredSteadyRun (SteadyRun& run, const ModulationRun& modulation, int first, double* __restrict outLeft,
                                      double* __restrict outRight) noexcept
{
    // The commonest filtered run: the pan and the filter's cutoff hold still,
    // so the reading, the filter and the pan and gain share one loop. Where the
    // filter meets something that is not a number, the run is read again by
    // the general loops, which recover from it sample by sample.
    setFilterCoefficients (modulation.filterOffset[first], modulation.cutoff[first], modulation.resonance[first],
                           run.filterLevels[0]);
    const NotePanSides sides (pan + run.panModulation[0]);

    // The reading state in locals nothing else can see, so the loop keeps it
    // in registers (a copy of the whole run would cost a one-sample run more
    // than it saves); the run takes it back only when the filter got through.
    auto positions = run.positions;
    auto counter = run.counter;

    using Lanes = VAStateVariableFilter::StereoLanes;
    using DoubleLanes = double __attribute__ ((vector_size (2 * sizeof (double))));

    // Both channels in one register, each lane doing what readPair and the
    // general loops do for its channel, operation for operation.
    const auto readLanes = [&run] (double at)
    {
        const auto i0 = (int) at;
        const auto fraction = (float) (at - i0);
        const Lanes below { run.leftFrames[i0], run.rightFrames[i0], 0.0f, 0.0f };
        const Lanes beside { run.leftFrames[i0 + 1], run.rightFrames[i0 + 1], 0.0f, 0.0f };
        return below * (1.0f - fraction) + beside * fraction;
    };

    const auto readAt = [&] (int i, Lanes& samples)
    {
        samples = readLanes (positions[0]);

        if (i < run.fadeEnd)
        {
            const auto incoming = (float) juce::jlimit (0.0, 1.0, counter / run.fadeLength);
            const auto outgoing = 1.0f - incoming;
            samples = readLanes (positions[1]) * outgoing + samples * incoming;
        }

        // As moveOn.
        positions += SteadyRun::Positions { run.step, run.step };
        counter += run.increment;
    };

    const DoubleLanes sideGains { sides.left, sides.right };

    const auto panAndGain = [&] (int i, Lanes filtered)
    {
        const auto gain = run.baseGain * run.amplitudeLevels[i];
        const auto out = DoubleLanes { (double) filtered[0], (double) filtered[1] } * sideGains * gain;
        outLeft[i] = out[0];
        outRight[i] = out[1];
    };

    if (! filter.processStereo (run.rendered, readAt, panAndGain))
        return false;

    run.positions = positions;
    run.counter = counter;
    return true;
}

forcedinline void NoteBase::readUnfilteredSteadyRun (SteadyRun& run, double* __restrict outLeft, double* __restrict outRight) noexcept
{
    // Most voices play without the filter and with the pan held still for the
    // run: this loop holds nothing but the reading, the level and the sides.
    const NotePanSides sides (pan + run.panModulation[0]);

    // A copy nothing else can see, so the loop keeps the positions in registers.
    auto local = run;

    const auto readSpan = [&] (auto withFade, int from, int to)
    {
        for (int i = from; i < to; ++i)
        {
            float sampleLeft, sampleRight;
            local.readPair (withFade, sampleLeft, sampleRight);

            const auto gain = local.baseGain * local.amplitudeLevels[i];
            outLeft[i] = (double) sampleLeft * sides.left * gain;
            outRight[i] = (double) sampleRight * sides.right * gain;
            local.moveOn();
        }
    };

    readSpan (std::true_type {}, 0, local.fadeEnd);
    readSpan (std::false_type {}, local.fadeEnd, local.rendered);
    run = local;
}

void NoteBase::readSteadyRunInStages (SteadyRun& run, const ModulationRun& modulation, int first, double* __restrict outLeft,
                                      double* __restrict outRight) noexcept
{
    // The reading, the filter and the pan and gain each get a loop of their
    // own, so the filter's two channels run side by side.
    float readLeft[longestSteadyRun], readRight[longestSteadyRun];
    run.readAll (readLeft, readRight);

    float filteredLeft[longestSteadyRun], filteredRight[longestSteadyRun];
    const float* sampleLeft = readLeft;
    const float* sampleRight = readRight;

    if (run.filtered)
    {
        filterRun (readLeft, readRight, filteredLeft, filteredRight, run.rendered, modulation, first,
                   run.filterLevels, run.filterLevelsHoldStill);
        sampleLeft = filteredLeft;
        sampleRight = filteredRight;
    }

    const auto panAndGain = [&] (int i, const NotePanSides& sides)
    {
        const auto gain = run.baseGain * run.amplitudeLevels[i];
        outLeft[i] = (double) sampleLeft[i] * sides.left * gain;
        outRight[i] = (double) sampleRight[i] * sides.right * gain;
    };

    if (run.panHoldsStill)
    {
        const NotePanSides sides (pan + run.panModulation[0]);

        for (int i = 0; i < run.rendered; ++i)
            panAndGain (i, sides);
    }
    else
    {
        for (int i = 0; i < run.rendered; ++i)
            panAndGain (i, NotePanSides (pan + run.panModulation[i]));
    }
}

bool NoteBase::filterHoldsStill (const ModulationRun& modulation, int first, const double* filterLevels,
                                 bool levelsHoldStill, int count) const noexcept
{
    const auto routesHoldStill = [&] (const double* values)
    {
        return modulation.cutoffAndResonanceHoldStill || noteValuesHoldStill (values + first, count);
    };

    // Without an envelope amount the level adds nothing whatever it does.
    return noteValuesHoldStill (modulation.filterOffset + first, count) && routesHoldStill (modulation.cutoff)
           && routesHoldStill (modulation.resonance)
           && (filterEnvelopeAmount == 0.0 || levelsHoldStill || noteValuesHoldStill (filterLevels, count));
}

void NoteBase::filterRun (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count,
                          const ModulationRun& modulation, int first, const double* filterLevels,
                          bool levelsHoldStill) noexcept
{
    const auto* filterOffsets = modulation.filterOffset + first;
    const auto* cutoffs = modulation.cutoff + first;
    const auto* resonances = modulation.resonance + first;

    const auto setCoefficientsFor = [&] (int i)
    {
        setFilterCoefficients (filterOffsets[i], cutoffs[i], resonances[i], filterLevels[i]);
    };

    bool finite;

    if (filterHoldsStill (modulation, first, filterLevels, levelsHoldStill, count))
    {
        // The setters would leave the coefficients as they are for every later sample.
        setCoefficientsFor (0);
        finite = filter.processStereoRun (inLeft, inRight, outLeft, outRight, count);
    }
    else
    {
        finite = filter.processStereoRun (inLeft, inRight, outLeft, outRight, count, setCoefficientsFor);
    }

    if (finite)
        return;

    // Something that is not a number came in: sample by sample, clearing a
    // channel's state where its output broke, as the single-sample path does.
    for (int i = 0; i < count; ++i)
    {
        setCoefficientsFor (i);
        outLeft[i] = filter.processSample (inLeft[i], 0);

        if (! std::isfinite (outLeft[i]))
            filter.resetChannel (0);

        outRight[i] = filter.processSample (inRight[i], 1);

        if (! std::isfinite (outRight[i]))
            filter.resetChannel (1);
    }
}

} // namespace vxm
