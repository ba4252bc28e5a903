#include "engine/NoteBase.h"

#include "engine/VoiceInserts.h"
#include "qlw/utility/QlwShared.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
