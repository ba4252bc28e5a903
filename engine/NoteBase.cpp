#include "engine/NoteBase.h"

#include "engine/VoiceInserts.h"
#include "qlw/utility/QlwShared.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace vxm
{

NoteBase::NoteBase() = default;
NoteBase::~NoteBase() = default;

void NoteBase::setSampleRate (double newHostRate)
{
    hostRate = newHostRate;
    filter.setSampleRate ((float) newHostRate);
}

void NoteBase::makeInserts (std::uint32_t kinds, double sampleRate)
{
    forEachInsertKind ([this, kinds, sampleRate] (auto kind)
    {
        using Columns = VoiceInsertOf<decltype (kind)>;
        auto& slot = ownInserts.*Columns::own;

        if (slot != nullptr || (kinds & (1u << decltype (kind)::type)) == 0)
            return;

        auto insert = std::make_unique<typename Columns::Insert>();

        if (insert->getSampleRate() != sampleRate)
            insert->prepare (sampleRate);

        slot = std::move (insert);
    });
}

void NoteBase::prepareInserts (double sampleRate)
{
    forEachInsertKind ([this, sampleRate] (auto kind)
    {
        if (auto& each = ownInserts.*VoiceInsertOf<decltype (kind)>::own; each != nullptr && each->getSampleRate() != sampleRate)
            each->prepare (sampleRate);
    });
}

void NoteBase::setAudioData (const std::shared_ptr<AudioData>& newData)
{
    // The loader may still be writing a buffer that is not ready.
    if (newData != nullptr && ! newData->ready.load (std::memory_order_acquire))
        return;

    const juce::SpinLock::ScopedLockType lock (dataLock);
    data = newData;
    heldSampleId.store (data != nullptr ? data->id : 0, std::memory_order_relaxed);
    done = false;
}

void NoteBase::noteOff() noexcept
{
    fixedAmplitudeEnvelope.release();
    fixedFilterEnvelope.release();
    fixedPitchEnvelope.release();
    freeAmplitudeEnvelope.release();
    freeFilterEnvelope.release();
    freePitchEnvelope.release();
}

void NoteBase::renderBlock (float* left, float* right, int numSamples, const ModulationRun& modulation) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        float l = 0.0f, r = 0.0f;
        render (l, r, modulation.pitch[i], modulation.pan[i], modulation.filterOffset[i], modulation.cutoff[i],
                modulation.resonance[i]);
        left[i] = l;
        right[i] = r;
    }
}

int NoteBase::steadyRunLength (int available, const double* pitchModulation, bool pitchHoldsStill) noexcept
{
    auto& amplitude = amplitudeEnvelope();
    auto& filterLevels = filterEnvelope();
    auto& pitchLevels = pitchEnvelope();

    // A finished amplitude envelope ends the voice: that sample takes the slow path.
    if (amplitude.getStage() == EnvelopeBase::finishedStage)
        return 0;

    // The pitch holds still while its envelope's level does (or does not count)
    // and the pitch modulation stays put.
    const auto pitchStage = pitchLevels.getStage();
    const bool pitchLevelSteady = pitchEnvelopeAmount == 0.0 || pitchStage == EnvelopeBase::holdStage
                                  || pitchStage == EnvelopeBase::sustainStage || pitchStage == EnvelopeBase::finishedStage;

    if (! pitchLevelSteady)
        return 0;

    int count = std::min ({ available, longestSteadyRun, amplitude.samplesInStage (amplitudeFixed),
                            filterLevels.samplesInStage (filterFixed), pitchLevels.samplesInStage (pitchFixed) });

    // A pitch that moves every sample (a vibrato) ends the run at once: no need
    // to look at the rest of the block for each sample.
    if (count > 1 && ! pitchHoldsStill && ! (pitchModulation[1] == pitchModulation[0]))
        count = 1;

    // Equal bits that are a number compare equal; anything else is looked at one by one.
    if (count > 1 && ! ((pitchHoldsStill || noteValuesHoldStill (pitchModulation, count)) && pitchModulation[0] == pitchModulation[0]))
        for (int i = 1; i < count; ++i)
            if (! (pitchModulation[i] == pitchModulation[0]))
                count = i;

    if (count <= 0)
        return 0;

    updateIncrement (pitchModulation[0]);
    return count;
}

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

    /** One channel read at a position known to lie inside the data. */
    inline float readInside (const float* frames, double position, int direction) noexcept
    {
        const auto i0 = (int) position;
        const auto fraction = (float) (position - i0);
        return frames[i0] * (1.0f - fraction) + frames[i0 + direction] * fraction;
    }
} // namespace

int NoteBase::readSteadyRun (const juce::AudioBuffer<float>& buffer, int direction, bool crossfades, double lowest,
                             double highest, int count, const ModulationRun& modulation, int first, float* left,
                             float* right) noexcept
{
    const int numFrames = buffer.getNumSamples();

    // A pitch that runs the counter backwards never comes from note setup; the
    // per-sample path copes with it.
    if (numFrames < 2 || buffer.getNumChannels() < 1 || ! (increment >= 0.0))
        return 0;

    // Reading upward needs the frame above, downward the frame below.
    const auto lastFrame = (double) (numFrames - 1);
    const auto dataLowest = direction > 0 ? 0.0 : 1.0;
    const auto dataHighest = direction > 0 ? std::nextafter (lastFrame, 0.0) : lastFrame;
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
        return 0;

    // The counter only climbs, so the fade covers the run's first samples.
    int fadeEnd = 0;

    if (fading)
        for (auto counter = crossfadeCounter; fadeEnd < rendered && counter < fadeLength; counter += increment)
            ++fadeEnd;

    const bool filtered = filter.isEnabled();

    // Inside a stage that holds its level, every level of the run is the same.
    const auto filterStage = filterEnvelope().getStage();
    const bool filterLevelsHoldStill = filterStage == EnvelopeBase::holdStage || filterStage == EnvelopeBase::sustainStage
                                       || filterStage == EnvelopeBase::finishedStage;

    double amplitudeLevels[longestSteadyRun], filterLevels[longestSteadyRun];
    amplitudeEnvelope().advanceInStage (rendered, amplitudeFixed, amplitudeLevels);
    filterEnvelope().advanceInStage (rendered, filterFixed, filtered ? filterLevels : nullptr);
    pitchEnvelope().advanceInStage (rendered, pitchFixed, nullptr);

    const auto* leftFrames = buffer.getReadPointer (0);
    const auto* rightFrames = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : leftFrames;
    const auto* panModulation = modulation.pan + first;
    const auto baseGain = sampleGain * amplitudeGain;

    // The reading state lives in locals for the run.
    auto p = position, q = crossfadePosition, counter = crossfadeCounter;
    double outLeft[longestSteadyRun], outRight[longestSteadyRun];

    /** The pair at the reading position, crossfaded while the fade runs. */
    const auto readPair = [&] (auto withFade, float& sampleLeft, float& sampleRight)
    {
        sampleLeft = readInside (leftFrames, p, direction);
        sampleRight = readInside (rightFrames, p, direction);

        if constexpr (decltype (withFade)::value)
        {
            const auto incoming = (float) juce::jlimit (0.0, 1.0, counter / fadeLength);
            const auto outgoing = 1.0f - incoming;

            sampleLeft = readInside (leftFrames, q, direction) * outgoing + sampleLeft * incoming;
            sampleRight = readInside (rightFrames, q, direction) * outgoing + sampleRight * incoming;
        }
    };

    const auto moveOn = [&]
    {
        p += step;
        q += step;
        counter += increment;
    };

    // Most voices play without the filter and with the pan held still for the
    // run: that loop holds nothing but the reading, the level and the sides.
    // (Equal bits give equal sides, a NaN's included.)
    const bool panHoldsStill = modulation.pitchAndPanHoldStill || noteValuesHoldStill (panModulation, rendered);

    // The commonest filtered run: the pan and the filter's cutoff hold still,
    // so the reading, the filter and the pan and gain share one loop. Where the
    // filter meets something that is not a number, the run is read again by
    // the general loops below, which recover from it sample by sample.
    const auto readFilterAndGain = [&]
    {
        setFilterCoefficients (modulation.filterOffset[first], modulation.cutoff[first], modulation.resonance[first],
                               filterLevels[0]);
        const NotePanSides sides (pan + panModulation[0]);
        const auto startP = p, startQ = q, startCounter = counter;

        using Lanes = VAStateVariableFilter::StereoLanes;
        using DoubleLanes = double __attribute__ ((vector_size (2 * sizeof (double))));

        // Both channels in one register, each lane doing what readPair and the
        // general loops do for its channel, operation for operation.
        const auto readLanes = [&] (double at)
        {
            const auto i0 = (int) at;
            const auto fraction = (float) (at - i0);
            const Lanes below { leftFrames[i0], rightFrames[i0], 0.0f, 0.0f };
            const Lanes beside { leftFrames[i0 + direction], rightFrames[i0 + direction], 0.0f, 0.0f };
            return below * (1.0f - fraction) + beside * fraction;
        };

        const auto readAt = [&] (int i, Lanes& samples)
        {
            samples = readLanes (p);

            if (i < fadeEnd)
            {
                const auto incoming = (float) juce::jlimit (0.0, 1.0, counter / fadeLength);
                const auto outgoing = 1.0f - incoming;
                samples = readLanes (q) * outgoing + samples * incoming;
            }

            moveOn();
        };

        const DoubleLanes sideGains { sides.left, sides.right };

        const auto panAndGain = [&] (int i, Lanes filtered)
        {
            const auto gain = baseGain * amplitudeLevels[i];
            const auto out = DoubleLanes { (double) filtered[0], (double) filtered[1] } * sideGains * gain;
            outLeft[i] = out[0];
            outRight[i] = out[1];
        };

        if (filter.processStereo (rendered, readAt, panAndGain))
            return true;

        p = startP;
        q = startQ;
        counter = startCounter;
        return false;
    };

    const bool filterHoldsStillHere = filtered && panHoldsStill
                                      && filterHoldsStill (modulation, first, filterLevels, filterLevelsHoldStill, rendered);
    auto* held = heldFilterRuns;

    if (filterHoldsStillHere && held != nullptr && held->numRuns < HeldFilterRuns::maxRuns
        && held->numSamples + rendered <= HeldFilterRuns::maxSamples)
    {
        // Only the reading now; the filter runs later, beside another voice's.
        const NotePanSides sides (pan + panModulation[0]);
        const auto at = held->numSamples;
        held->runs[held->numRuns++] = { rendered, modulation.filterOffset[first], modulation.cutoff[first],
                                        modulation.resonance[first], filterLevels[0], sides.left, sides.right,
                                        left, right };

        for (int i = 0; i < rendered; ++i)
        {
            if (i < fadeEnd)
                readPair (std::true_type {}, held->left[at + i], held->right[at + i]);
            else
                readPair (std::false_type {}, held->left[at + i], held->right[at + i]);

            held->gains[at + i] = baseGain * amplitudeLevels[i];
            moveOn();
        }

        held->numSamples += rendered;
        position = p;
        crossfadePosition = q;
        crossfadeCounter = counter;
        return rendered;
    }

    // The filter and the saturation run in order.
    if (hasHeldFilterRuns())
        finishHeldFilterRuns();

    if (filterHoldsStillHere && readFilterAndGain())
    {
    }
    else if (! filtered && panHoldsStill)
    {
        const NotePanSides sides (pan + panModulation[0]);

        const auto readSpan = [&] (auto withFade, int from, int to)
        {
            for (int i = from; i < to; ++i)
            {
                float sampleLeft, sampleRight;
                readPair (withFade, sampleLeft, sampleRight);

                const auto gain = baseGain * amplitudeLevels[i];
                outLeft[i] = (double) sampleLeft * sides.left * gain;
                outRight[i] = (double) sampleRight * sides.right * gain;
                moveOn();
            }
        };

        readSpan (std::true_type {}, 0, fadeEnd);
        readSpan (std::false_type {}, fadeEnd, rendered);
    }
    else
    {
        // The reading, the filter and the pan and gain each get a loop of their
        // own, so the filter's two channels run side by side.
        float readLeft[longestSteadyRun], readRight[longestSteadyRun];

        for (int i = 0; i < rendered; ++i)
        {
            if (i < fadeEnd)
                readPair (std::true_type {}, readLeft[i], readRight[i]);
            else
                readPair (std::false_type {}, readLeft[i], readRight[i]);

            moveOn();
        }

        float filteredLeft[longestSteadyRun], filteredRight[longestSteadyRun];
        const float* sampleLeft = readLeft;
        const float* sampleRight = readRight;

        if (filtered)
        {
            filterRun (readLeft, readRight, filteredLeft, filteredRight, rendered, modulation, first, filterLevels,
                       filterLevelsHoldStill);
            sampleLeft = filteredLeft;
            sampleRight = filteredRight;
        }

        if (panHoldsStill)
        {
            const NotePanSides sides (pan + panModulation[0]);

            for (int i = 0; i < rendered; ++i)
            {
                const auto gain = baseGain * amplitudeLevels[i];
                outLeft[i] = (double) sampleLeft[i] * sides.left * gain;
                outRight[i] = (double) sampleRight[i] * sides.right * gain;
            }
        }
        else
        {
            for (int i = 0; i < rendered; ++i)
            {
                const NotePanSides sides (pan + panModulation[i]);
                const auto gain = baseGain * amplitudeLevels[i];
                outLeft[i] = (double) sampleLeft[i] * sides.left * gain;
                outRight[i] = (double) sampleRight[i] * sides.right * gain;
            }
        }
    }

    position = p;
    crossfadePosition = q;
    crossfadeCounter = counter;

    saturation.processRun (outLeft, left, rendered, 0);
    saturation.processRun (outRight, right, rendered, 1);
    return rendered;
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

void NoteBase::filterHeldAlone (const HeldFilterRuns::Run& run, int from, int to) noexcept
{
    auto& held = *heldFilterRuns;
    const auto* inLeft = held.left + from;
    const auto* inRight = held.right + from;
    const auto* gains = held.gains + from;
    auto* outLeft = held.leftOutput + from;
    auto* outRight = held.rightOutput + from;
    const auto count = to - from;

    setFilterCoefficients (run.filterOffset, run.cutoff, run.resonance, run.filterLevel);

    // The pan and gain as the filtered run applies them.
    const auto panAndGain = [&] (int i, float left, float right)
    {
        outLeft[i] = (double) left * run.sideLeft * gains[i];
        outRight[i] = (double) right * run.sideRight * gains[i];
    };

    // The read samples stay as they were, for the recovery below.
    if (filter.processStereo (count, [&] (int i, float& left, float& right) { left = inLeft[i]; right = inRight[i]; },
                              panAndGain))
        return;

    // As `filterRun` recovers from something that is not a number.
    for (int i = 0; i < count; ++i)
    {
        const auto left = filter.processSample (inLeft[i], 0);

        if (! std::isfinite (left))
            filter.resetChannel (0);

        const auto right = filter.processSample (inRight[i], 1);

        if (! std::isfinite (right))
            filter.resetChannel (1);

        panAndGain (i, left, right);
    }
}

void NoteBase::writeHeldRuns() noexcept
{
    auto& held = *heldFilterRuns;
    int at = 0;

    for (int r = 0; r < held.numRuns; ++r)
    {
        const auto& run = held.runs[r];
        saturation.processRun (held.leftOutput + at, run.left, run.count, 0);
        saturation.processRun (held.rightOutput + at, run.right, run.count, 1);
        at += run.count;
    }

    held.numRuns = held.numSamples = 0;
}

void NoteBase::finishHeldFilterRuns() noexcept
{
    auto& held = *heldFilterRuns;

    for (int r = 0, at = 0; r < held.numRuns; at += held.runs[r++].count)
        filterHeldAlone (held.runs[r], at, at + held.runs[r].count);

    writeHeldRuns();
}

template <int numVoices>
void NoteBase::finishHeldTogether (NoteBase* const* voices) noexcept
{
    HeldFilterRuns* held[numVoices];
    int run[numVoices], runEnd[numVoices];
    auto together = HeldFilterRuns::maxSamples;

    for (int v = 0; v < numVoices; ++v)
    {
        jassert (voices[v]->hasHeldFilterRuns());
        held[v] = voices[v]->heldFilterRuns;
        run[v] = 0;
        runEnd[v] = held[v]->runs[0].count;
        together = std::min (together, held[v]->numSamples);
    }

    using Lanes = VAStateVariableFilter::StereoLanes;
    using DoubleLanes = double __attribute__ ((vector_size (2 * sizeof (double))));

    // The voices' held samples side by side from their first, in pieces that
    // end where any voice's run (and so its coefficients) ends; what a voice
    // holds beyond the shortest's end goes alone.
    for (int at = 0; at < together;)
    {
        auto end = together;
        DoubleLanes sides[numVoices];
        VAStateVariableFilter* filters[numVoices];

        for (int v = 0; v < numVoices; ++v)
        {
            const auto& r = held[v]->runs[run[v]];
            voices[v]->setFilterCoefficients (r.filterOffset, r.cutoff, r.resonance, r.filterLevel);
            sides[v] = DoubleLanes { r.sideLeft, r.sideRight };
            filters[v] = &voices[v]->filter;
            end = std::min (end, runEnd[v]);
        }

        const auto pairIn = [&] (int v, int i)
        {
            const auto& a = *held[v];
            const auto& b = *held[v + 1];
            return Lanes { a.left[at + i], a.right[at + i], b.left[at + i], b.right[at + i] };
        };

        // The pan and gain ride along: the filter's chain leaves room for them.
        const auto pairOut = [&] (int v, int i, Lanes lanes)
        {
            for (int w = 0; w < 2; ++w)
            {
                auto& h = *held[v + w];
                const auto out = DoubleLanes { (double) lanes[2 * w], (double) lanes[2 * w + 1] } * sides[v + w]
                                 * h.gains[at + i];
                h.leftOutput[at + i] = out[0];
                h.rightOutput[at + i] = out[1];
            }
        };

        bool finite;

        if constexpr (numVoices == 4)
            finite = VAStateVariableFilter::processStereoQuad (
                filters, end - at,
                [&] (int i, Lanes& lanes, Lanes& more)
                {
                    lanes = pairIn (0, i);
                    more = pairIn (2, i);
                },
                [&] (int i, Lanes lanes, Lanes more)
                {
                    pairOut (0, i, lanes);
                    pairOut (2, i, more);
                });
        else
            finite = VAStateVariableFilter::processStereoPair (
                *filters[0], *filters[1], end - at, [&] (int i, Lanes& lanes) { lanes = pairIn (0, i); },
                [&] (int i, Lanes lanes) { pairOut (0, i, lanes); });

        // Something that is not a number leaves every state as it was: each
        // voice then takes the piece alone, recovering as it would.
        if (! finite)
            for (int v = 0; v < numVoices; ++v)
                voices[v]->filterHeldAlone (held[v]->runs[run[v]], at, end);

        at = end;

        for (int v = 0; v < numVoices; ++v)
            if (at == runEnd[v] && ++run[v] < held[v]->numRuns)
                runEnd[v] += held[v]->runs[run[v]].count;
    }

    for (int v = 0; v < numVoices; ++v)
    {
        auto& h = *held[v];
        int r = 0, start = 0;

        while (r < h.numRuns && start + h.runs[r].count <= together)
            start += h.runs[r++].count;

        for (; r < h.numRuns; start += h.runs[r++].count)
            voices[v]->filterHeldAlone (h.runs[r], std::max (start, together), start + h.runs[r].count);

        voices[v]->writeHeldRuns();
    }
}

void NoteBase::finishHeldFilterRunsInPair (NoteBase& first, NoteBase& second) noexcept
{
    NoteBase* const voices[] { &first, &second };
    finishHeldTogether<2> (voices);
}

void NoteBase::finishHeldFilterRunsInQuad (NoteBase* const* voices) noexcept
{
    finishHeldTogether<4> (voices);
}

namespace
{
    /** What an insert let through that is not a number leaves as silence. The
        test is on the exponent bits, without a branch, so the compiler checks
        several samples at a time. */
    void silenceNonFinite (float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof (bits));
            samples[i] = (bits & 0x7f800000u) != 0x7f800000u ? samples[i] : 0.0f;
        }
    }
} // namespace

void NoteBase::processInsertBlock (float* left, float* right, const float* modulation, int numSamples) noexcept
{
    if (insert == nullptr)
        return;

    insert->processBlock (left, right, modulation, numSamples);
    silenceNonFinite (left, numSamples);
    silenceNonFinite (right, numSamples);
}

void NoteBase::processInsertBlocksInPair (NoteBase& first, float* firstLeft, float* firstRight, NoteBase& second,
                                          float* secondLeft, float* secondRight, const float* modulation,
                                          int numSamples) noexcept
{
    const auto type = first.pairableInsertType();
    jassert (type != InsertType::none && second.pairableInsertType() == type);

    if (type == InsertType::filter)
        FilterInsert::processBlockPair (static_cast<FilterInsert&> (*first.insert), firstLeft, firstRight,
                                        static_cast<FilterInsert&> (*second.insert), secondLeft, secondRight,
                                        modulation, numSamples);
    else
        PhaserInsert::processBlockPair (static_cast<PhaserInsert&> (*first.insert), firstLeft, firstRight,
                                        static_cast<PhaserInsert&> (*second.insert), secondLeft, secondRight,
                                        modulation, numSamples);

    for (auto* samples : { firstLeft, firstRight, secondLeft, secondRight })
        silenceNonFinite (samples, numSamples);
}

void NoteBase::processInsert (float& left, float& right, float modulation) noexcept
{
    if (insert == nullptr)
        return;

    insert->process (left, right, modulation);

    if (! std::isfinite (left))
        left = 0.0f;

    if (! std::isfinite (right))
        right = 0.0f;
}

} // namespace vxm
