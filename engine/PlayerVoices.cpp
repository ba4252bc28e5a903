// Per-sample controls and the voices: the delay's and voices' controls from
// the parameters and the modulation, the LFOs, and rendering the active voices
// (two at a time where their inserts can go in pairs). Audio thread.

#include "engine/Player.h"

#include "dsp/DSPUtilities.h"
#include "engine/PlayerParameterReads.h"
#include "engine/VoiceInserts.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vxm
{
namespace
{
    using DSPUtilities::limitFinite;
    using PlayerParameterReads::valueOf;
    using PlayerParameterReads::minimumBpm;
    using PlayerParameterReads::maximumBpm;
} // namespace

// Fills the delay's feedback and length for sample i. Both ramps step once per call, so it has to
// run exactly once per sample, in order. mixBlock reads these two values even at samples without
// lists, to keep the delay's tail going.
void Player::delaySettingsForSample (int i, double tick, bool delaySync, bool routingPresent) noexcept
{
    // The range goes past 1, where the delay's tail grows instead of fading. That is why mixBlock
    // leaves the delay out only when the whole block's feedback is below 1.
    controls.delayFeedback[(size_t) i] = (float) juce::jlimit (0.0, 1.1, ramps.delayFeedback.getNextValue()
                                                                      + modulationAt (effectList, routingPresent, Modulation::Slot::delayFeedback));

    const auto delayTimeValue = (double) ramps.delayTime.getNextValue()
                                + modulationAt (effectList, routingPresent, Modulation::Slot::delayTime);

    // The time mostly holds still for whole blocks: the last conversion stands.
    auto& last = lastDelayTime;

    // The comparison is exact on purpose: a moving ramp or modulation gives a new value and is
    // converted again. NaN equals nothing, itself included, so it never matches here.
    if (delayTimeValue == last.value && delaySync == last.synced && tick == last.tick)
    {
        controls.delaySamples[(size_t) i] = last.samples;
        return;
    }

    if (delaySync)
    {
        // Spreads the time value over 96 divisions. A value of 5000 gives t = 15.87 and 1 + 47.62,
        // cut to division 48; 10000 gives 96, and the lower limit keeps the smallest at 1.
        const auto t = (float) (limitFinite (1.0, 10000.0, delayTimeValue - 1.0) / 9999.0 * 31.75);
        auto division = (int) (1.0f + 3.0f * t);
        auto samples = 0.0;

        // Three banks of 32 divisions, counted in units of four ticks: 1 to 32 plain, 33 to 64 at
        // two thirds, 65 to 96 at one and a half. Division 48 is thus 16 * 4 * 2/3, about 42.7
        // ticks.
        if (division > 64)
            samples = (division - 64) * 4.0 * tick * 1.5;
        else if (division > 32)
            samples = (division - 32) * 4.0 * tick * 2.0 / 3.0;
        else
            samples = division * 4.0 * tick;

        // Long divisions at a large tick can exceed what the delay can hold. The cap comes before
        // the cast, so the number also fits an int.
        controls.delaySamples[(size_t) i] = (int) juce::jmin (samples, (double) Delay::maximumDelaySamples);
    }
    else
    {
        // Milliseconds to samples, with the fraction dropped: 250 at a rate of 48000 gives 12000.
        controls.delaySamples[(size_t) i] = (int) (limitFinite (1.0, 10000.0, delayTimeValue) * sampleRate / 1000.0);
    }

    last = { delayTimeValue, delaySync, tick, controls.delaySamples[(size_t) i] };
}

// Takes down everything the voices and mixBlock need for sample i, from the list positions and
// step sends as they stand at the call. It must therefore run while those still belong to sample
// i. The ramps it reads move on only when it gets as far as reading them.
void Player::controlsForSample (int i, int filterType, double filterEnvAmount, double delaySendLevel,
                                bool routingPresent) noexcept
{
    // Loaded once, so that the stored flag and the branch below agree even if the atomic changes
    // in between. Where the flag is false the voice and filter entries keep old values, and
    // readers have to check it first.
    const bool ready = listsReady.load();
    const auto at = (size_t) i;
    controls.listsReady[at] = ready;

    // Without lists no voice plays, and only the delay's tail sounds.
    if (! ready)
        return;

    controls.pan[at] = modulationAt (amplitudeList, routingPresent, Modulation::Slot::pan);
    controls.cutoff[at] = modulationAt (filterList, routingPresent, Modulation::Slot::cutoff);
    controls.resonance[at] = modulationAt (filterList, routingPresent, Modulation::Slot::resonance);
    controls.filterOffset[at] = (double) ramps.filterOffset.getNextValue();

    // Each insert kind has its own lane, indexed by type, which insertModulationFrom later hands
    // to the voices of that kind.
    forEachInsertKind ([&] (auto kind)
    {
        controls.insertModulation[(size_t) kind.type][at] = (float) modulationAt (sampleList, routingPresent,
                                                                                  VoiceInsertOf<decltype (kind)>::slot);
    });

    // With the filter off, neither the ladder's entries are written nor its ramps advanced.
    // mixBlock must be given the same filterType, or it would read entries left from before.
    if (filterType != 0)
    {
        const auto envelope = useFixedLengthFilterEnv ? fixedLengthFilterEnv.getValue() : freeTimeFilterEnv.getValue();
        // The envelope is scaled to the full range of 140, so an amount of 0.5 at envelope 1 adds
        // 70. Row -1 is passed for the global slots, which belong to no list's row.
        const auto note = limitFinite (0.0, 140.0, ramps.cutoff.getNextValue() + envelope * filterEnvAmount * 140.0
                                                       + getModulation (-1, routingPresent, Modulation::Slot::globalCutoff));
        // An exponential scale: note 0 gives e^3, about 20 Hz, 80 gives e^7, about 1097 Hz, and
        // 140 gives e^10, about 22026 Hz, which the limit brings down to 22000.
        controls.ladderCutoffHz[at] = (float) juce::jlimit (20.0, 22000.0, std::exp (3.0 + 0.05 * note));
        controls.ladderResonance[at] = (float) limitFinite (0.0, 1.0, ramps.resonance.getNextValue()
                                                                         + getModulation (-1, routingPresent, Modulation::Slot::globalResonance));
        // A drive parameter of 0 becomes 1 here; only negative modulation can take the ladder's
        // drive below that.
        controls.ladderDrive[at] = (float) limitFinite (0.0, 11.0, ramps.drive.getNextValue() + 1.0
                                                                      + getModulation (-1, routingPresent, Modulation::Slot::globalDrive));
    }

    // Only the delay adds its general send level here. The reverb's and the plate's are applied to
    // the finished output in addSendReturns, so the two sends below carry just the step's share
    // and its modulation.
    controls.delayAmount[at] = (float) limitFinite (0.0, 1.0, stepDelaySend + delaySendLevel
                                                                  + modulationAt (effectList, routingPresent, Modulation::Slot::delaySend));
    controls.reverbAmount[at] = (float) limitFinite (0.0, 1.0, stepReverbSend
                                                                   + modulationAt (effectList, routingPresent, Modulation::Slot::reverbSend));
    controls.plateAmount[at] = (float) limitFinite (0.0, 1.0, stepPlateSend
                                                                  + modulationAt (effectList, routingPresent, Modulation::Slot::plateSend));
}

// Passes one LFO's parameters, with their modulation added, to the LFO. A parameter the wrapper
// lacks is skipped, and that setting stays as it was. The modulation slots count LFOs from 1,
// hence source.
void Player::updateLfo (int index, bool routingPresent) noexcept
{
    auto& wrapper = parameters.getLfo (index);
    auto& lfo = wrapper.lfo;
    const int source = index + 1;

    if (wrapper.unipolar != nullptr)
        lfo.setUnipolar (wrapper.unipolar->get());

    if (wrapper.offset != nullptr)
        lfo.setOffset (valueOf (wrapper.offset, 0.0f) / 100.0);

    // Cut to a whole number after the modulation is added, then limited: a sum of 0.4 becomes 0
    // and is raised to 1.
    if (wrapper.slew != nullptr)
        lfo.setSlew ((double) (int) limitFinite (1.0, 50000.0, std::trunc (wrapper.slew->get()
                                                                          + getModulation (0, routingPresent, Modulation::Slot::ofLfoSlew (source)))));

    if (wrapper.amount != nullptr)
        lfo.setAmount (limitFinite (-100.0, 100.0, valueOf (wrapper.amount, 0.0f)
                                                       + getModulation (0, routingPresent, Modulation::Slot::ofLfoAmount (source))));

    if (wrapper.shape != nullptr)
        lfo.setShape (wrapper.shape->getIndex() + 1);

    if (wrapper.sync != nullptr && wrapper.sync->get())
    {
        const int k = wrapper.getSyncIndex();
        // A tempo that is zero, negative or not finite counts as 120; a usable one is only
        // limited, so 0.5 becomes 1.
        const auto tempo = std::isfinite (bpm) && bpm > 0.0 ? juce::jlimit (minimumBpm, maximumBpm, bpm) : 120.0;

        // The same banks of 32 as the delay's divisions, with the bank passed on as flags: an
        // index of 40 becomes 8 with the second flag set.
        if (k > 64)
            lfo.setSyncRate (tempo, k - 64, true, false);
        else if (k > 32)
            lfo.setSyncRate (tempo, k - 32, false, true);
        else
            lfo.setSyncRate (tempo, k, false, false);
    }
    else if (wrapper.speed != nullptr)
    {
        lfo.setFrequency ((float) limitFinite (0.0, wrapper.getMaxSpeed(), valueOf (wrapper.speed, 0.0f)
                                                                              + getModulation (0, routingPresent, Modulation::Slot::ofLfoSpeed (source))));
    }
}

// Brings an LFO that is not run sample by sample up to sample i in one jump: caught up to 10 and
// called with 64, it advances by 54. A repeated call or an earlier i does nothing, so no stretch
// is counted twice.
void Player::catchUpLfo (int index, int i) noexcept
{
    auto& caughtUpTo = lfoCaughtUpTo[(size_t) index];

    if (! lfoPerSample[(size_t) index] && i > caughtUpTo)
    {
        parameters.getLfo (index).lfo.advanceBy (i - caughtUpTo);
        caughtUpTo = i;
    }
}

double Player::getModulation (int rowIndex, bool routingPresent, int slot) const noexcept
{
    return routing.getModulation (rowIndex, routingPresent, slot);
}

// Looks up the modulation for the row the list is on now, so the answer changes as the list steps.
// Without routing it is 0 and the position is not read.
double Player::modulationAt (List list, bool routingPresent, int slot) const noexcept
{
    return routingPresent ? routing.getModulation (positions[(size_t) list].load(), true, slot) : 0.0;
}

// Renders the samples from voicesRenderedTo up to, but not including, end with the voices active
// now. Their controls must be written by then, and a change to the active voices that takes effect
// at a sample needs this call for that sample first. Voices are added to the sums, which have to
// start out cleared.
void Player::renderVoicesUpTo (int end) noexcept
{
    const auto& ready = controls.listsReady;

    while (voicesRenderedTo < end)
    {
        const int start = voicesRenderedTo;
        int stop = start + 1;

        // Extends the run while the flag stays the same: ready, ready, not, not, ready gives runs
        // of 2, 2 and 1.
        while (stop < end && ready[(size_t) stop] == ready[(size_t) start])
            ++stop;

        // Moved on before the skip below; otherwise a run without lists would be met again for
        // ever.
        voicesRenderedTo = stop;

        if (! ready[(size_t) start])
            continue;

        const int length = stop - start;
        const auto at = (size_t) start;
        // The pointers start at the run's first sample, so a voice counts from 0. Without routes
        // the last two flags tell it that pitch and pan, and cutoff and resonance, hold still; the
        // filter offset is a ramp and is not covered by them.
        const NoteBase::ModulationRun modulation { controls.pitch.data() + at, controls.pan.data() + at,
                                                   controls.filterOffset.data() + at, controls.cutoff.data() + at,
                                                   controls.resonance.data() + at, ! routing.hasRoutes(),
                                                   ! routing.hasRoutes() };

        // Two or more filter or phaser inserts, or voice filters: they go in
        // pairs of a kind, each waiting on its chain of stages alongside the other's.
        const auto atLeastTwo = [this] (auto&& predicate)
        { return std::count_if (activeVoices.begin(), activeVoices.end(), predicate) > 1; };

        // The held path finds its buffers by a voice's place in activeVoices, so the size check
        // keeps that index within two pools' worth. Two inserts of different kinds also pass the
        // test; they simply end up processed alone.
        if ((atLeastTwo ([] (const NoteBase* v) { return v->pairableInsertType() != InsertType::none; })
             || atLeastTwo ([] (const NoteBase* v) { return v->filterEnabled(); }))
            && activeVoices.size() <= (size_t) (2 * voicesPerPool))
        {
            renderVoicesPairingInserts (start, length, modulation);
            continue;
        }

        auto* voiceLeft = controls.voiceLeft.data();
        auto* voiceRight = controls.voiceRight.data();
        auto* sumLeft = controls.voicesLeft.data() + at;
        auto* sumRight = controls.voicesRight.data() + at;

        // Voice by voice in start order, so the sum adds up as it always has.
        for (auto* voice : activeVoices)
        {
            // The voice buffers are scratch space, refilled from index 0 for each voice, while the
            // sums are offset to the run's place in the block.
            voice->renderBlock (voiceLeft, voiceRight, length, modulation);

            if (voice->hasInsert())
                voice->processInsertBlock (voiceLeft, voiceRight, insertModulationFrom (voice->insert->getType(), start),
                                           length);

            for (int j = 0; j < length; ++j)
            {
                sumLeft[j] += voiceLeft[j];
                sumRight[j] += voiceRight[j];
            }
        }
    }
}

void Player::renderVoicesPairingInserts (int at, int length, const NoteBase::ModulationRun& modulation) noexcept
{
    // The run is cut into pieces that fit the held buffers: two and a half pieces' length takes
    // three passes, the last one short.
    constexpr int pieceLength = SampleControls::heldPieceLength;
    static_assert (pieceLength <= NoteBase::HeldFilterRuns::maxSamples);

    for (int done = 0; done < length; done += pieceLength)
    {
        const auto piece = std::min (pieceLength, length - done);
        const auto shift = (size_t) done;
        // These pointers already begin at the run, so they shift by done alone; arrays that begin
        // at the block's start are reached with at + done.
        const NoteBase::ModulationRun pieceModulation { modulation.pitch + shift, modulation.pan + shift,
                                                        modulation.filterOffset + shift, modulation.cutoff + shift,
                                                        modulation.resonance + shift, modulation.pitchAndPanHoldStill,
                                                        modulation.cutoffAndResonanceHoldStill };

        // Every voice reads its piece first, parking its filtered runs; then
        // the parked filters go in groups of a response, each waiting on its
        // chain of dependent steps alongside the others'; then the inserts, in
        // pairs of a kind; last the sum, in start order.
        readHeldPieces (piece, pieceModulation);
        finishHeldFilterRuns();
        processHeldInserts (at + done, piece);
        sumHeldPieces (at + done, piece);
    }
}

float* Player::heldLeftOf (size_t voice) noexcept
{
    // Each voice takes two pieces' room, left then right: voice 3 has its left at 6 pieces and its
    // right at 7.
    return controls.heldVoices.data() + 2 * voice * (size_t) SampleControls::heldPieceLength;
}

float* Player::heldRightOf (size_t voice) noexcept
{
    return heldLeftOf (voice) + SampleControls::heldPieceLength;
}

const float* Player::insertModulationFrom (int type, int at) const noexcept
{
    // A type outside the table falls back to lane 0, so the pointer always lies in an existing
    // lane.
    return controls.insertModulation[juce::isPositiveAndBelow (type, numInsertTypes) ? (size_t) type : 0].data() + at;
}

void Player::readHeldPieces (int piece, const NoteBase::ModulationRun& modulation) noexcept
{
    for (size_t v = 0; v < activeVoices.size(); ++v)
    {
        auto* voice = activeVoices[v];
        // Set before rendering, since this is where renderBlock parks the filter runs. The held
        // audio of a voice that parked some is not finished until finishHeldFilterRuns has been
        // through it.
        voice->holdFilterRunsIn (&controls.heldFilterRuns[v]);
        voice->renderBlock (heldLeftOf (v), heldRightOf (v), piece, modulation);
    }
}

// Completes the parked filter runs, grouped by filter mode: seven voices of one mode go as a quad,
// a pair and a single. Only numWaiting tells which entries of waiting are filled, as the array
// itself starts uninitialised.
void Player::finishHeldFilterRuns() noexcept
{
    // Up to four voices of a response wait: two pairs' chains run alongside.
    std::array<std::array<NoteBase*, 4>, 8> waiting;
    std::array<int, 8> numWaiting {};

    for (auto* voice : activeVoices)
    {
        if (! voice->hasHeldFilterRuns())
            continue;

        const auto mode = (size_t) voice->filterMode();

        // A mode without a group of its own is finished alone at once, which keeps the index below
        // within the table.
        if (mode >= waiting.size())
        {
            voice->finishHeldFilterRuns();
            continue;
        }

        waiting[mode][(size_t) numWaiting[mode]++] = voice;

        if (numWaiting[mode] == 4)
        {
            NoteBase::finishHeldFilterRunsInQuad (waiting[mode].data());
            numWaiting[mode] = 0;
        }
    }

    for (size_t mode = 0; mode < waiting.size(); ++mode)
    {
        const auto& voices = waiting[mode];

        // Full quads have gone already, so at most three are left per mode. With three, the first
        // two pair up and the check below takes index 2; with one, it takes index 0.
        if (numWaiting[mode] >= 2)
            NoteBase::finishHeldFilterRunsInPair (*voices[0], *voices[1]);

        if (numWaiting[mode] % 2 == 1)
            voices[(size_t) numWaiting[mode] - 1]->finishHeldFilterRuns();
    }

    // Withdrawn from every voice, so that a later renderBlock on the one-by-one path does not park
    // its filtering where nobody would finish it.
    for (auto* voice : activeVoices)
        voice->holdFilterRunsIn (nullptr);
}

// Inserts may run out of start order because each works on its own voice's held audio and the sum
// comes later. With phasers at places 0, 2 and 3, 0 waits for 2, and 3 is run alone at the end.
void Player::processHeldInserts (int at, int piece) noexcept
{
    // Each voice and its insert as the one-by-one loop runs them, but a filter
    // or phaser insert waits for the next one of its kind to run beside it.
    std::array<std::optional<size_t>, numInsertTypes> waiting;

    for (size_t v = 0; v < activeVoices.size(); ++v)
    {
        auto* voice = activeVoices[v];

        if (const auto type = voice->pairableInsertType(); type != InsertType::none)
        {
            auto& partner = waiting[(size_t) type];

            if (! partner.has_value())
            {
                partner = v;
                continue;
            }

            // One modulation lane serves both voices, which is possible because they share a kind
            // and cover the same samples.
            NoteBase::processInsertBlocksInPair (*activeVoices[*partner], heldLeftOf (*partner), heldRightOf (*partner),
                                                 *voice, heldLeftOf (v), heldRightOf (v), insertModulationFrom (type, at),
                                                 piece);
            partner.reset();
        }
        else if (voice->hasInsert())
        {
            voice->processInsertBlock (heldLeftOf (v), heldRightOf (v), insertModulationFrom (voice->insert->getType(), at),
                                       piece);
        }
    }

    // At most one voice per kind is still waiting here; without this pass it would be summed
    // without its insert.
    for (size_t type = 0; type < waiting.size(); ++type)
        if (const auto alone = waiting[type])
            activeVoices[*alone]->processInsertBlock (heldLeftOf (*alone), heldRightOf (*alone),
                                                      insertModulationFrom ((int) type, at), piece);
}

// Adds the held pieces to the block's sums as a separate last pass. Floating-point sums depend on
// their order, and the pairs above do not finish in start order.
void Player::sumHeldPieces (int at, int piece) noexcept
{
    auto* sumLeft = controls.voicesLeft.data() + at;
    auto* sumRight = controls.voicesRight.data() + at;

    // In start order, so the sum adds up as it always has.
    for (size_t v = 0; v < activeVoices.size(); ++v)
    {
        const auto* voiceLeft = heldLeftOf (v);
        const auto* voiceRight = heldRightOf (v);

        for (int j = 0; j < piece; ++j)
        {
            sumLeft[j] += voiceLeft[j];
            sumRight[j] += voiceRight[j];
        }
    }
}

} // namespace vxm
