// The step clock and what it triggers: MIDI in, the lists' advance and the
// hand-over of rebuilt lists at block start, and a note's set-up from the
// current rows (read window, timing, envelopes, insert). Audio thread.

#include "engine/Player.h"

#include "dsp/DSPUtilities.h"
#include "engine/PlayerParameterReads.h"
#include "engine/VoiceInserts.h"
#include "model/Controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vxm
{
namespace
{
    using DSPUtilities::limitFinite;
    using PlayerParameterReads::choiceOf;

    /** An envelope's stage values from its row plus modulation, limited to what
        the envelopes can run; a fixed-length envelope's four times are scaled
        down to fill at most the whole step. */
    struct EnvelopeSettings
    {
        double attack, hold, decay, sustain, release;
        bool fixedLength;

        template <typename Record, typename Modulation>
        static EnvelopeSettings of (const Record& record, Modulation&& modulation)
        {
            EnvelopeSettings e;
            e.attack = limitFinite (0.0, 1.0, record.attack + modulation (0));
            e.hold = limitFinite (0.0, 1.0, record.hold + modulation (1));
            e.decay = limitFinite (0.001, 1.0, record.decay + modulation (2));
            e.sustain = limitFinite (0.0, 1.0, record.sustain + modulation (3));
            e.release = limitFinite (0.001, 1.0, record.release + modulation (4));
            e.fixedLength = record.fixedLength;

            if (e.fixedLength)
            {
                const auto sum = e.attack + e.hold + e.decay + e.release;

                if (sum > 1.0)
                {
                    e.attack /= sum;
                    e.hold /= sum;
                    e.decay /= sum;
                    e.release /= sum;
                }
            }

            return e;
        }

        /** Sets the pair's envelope in force and says which one that is. */
        void applyTo (FixedLength::Envelope& fixed, FreeTime::Envelope& free, bool& fixedInForce, int lengthSamples,
                      double sampleRate) const noexcept
        {
            if (fixedLength)
                fixed.setLengthParameters (lengthSamples, attack, hold, decay, sustain, release);
            else
                free.setTimeParameters (sampleRate, attack, hold, decay, sustain, release);

            fixedInForce = fixedLength;
        }
    };
} // namespace

void Player::handleMidiMessage (const juce::MidiMessage& message, int arpMode, bool& noteOnSeen) noexcept
{
    if (message.isNoteOn())
    {
        for (int lfo = 0; lfo < 5; ++lfo)
            if (auto& wrapper = parameters.getLfo (lfo); wrapper.reset != nullptr && wrapper.reset->get())
            {
                catchUpLfo (lfo, sampleInBlock);
                wrapper.lfo.resetPhase();
            }

        listsReady.store (! sampleSteps.isEmpty() && ! amplitudeSteps.isEmpty() && ! effectSteps.isEmpty()
                          && ! filterSteps.isEmpty() && ! pitchSteps.isEmpty());
        restartListsForNoteOn();
        keysReleased = false;
        ticksLeft = 0;
        noteOnSeen = true;
        velocity = message.getVelocity() / 127.0;
        heldNotes.add (message.getNoteNumber());

        if (arpMode == Arpeggiator::off)
            currentNote = message.getNoteNumber();
    }
    else if (message.isNoteOff())
    {
        heldNotes.remove (message.getNoteNumber());

        if (heldNotes.isEmpty())
        {
            keysReleased = true;
            releaseAllVoices();
        }
        else
        {
            currentNote = heldNotes.highest();
        }
    }
    else if (message.isPitchWheel())
    {
        ramps.pitchWheel.setTargetValue (juce::jlimit (-1.0f, 1.0f, (message.getPitchWheelValue() - 8192) / 8192.0f));
    }
    else if (message.isControllerOfType (1))
    {
        ramps.modWheel.setTargetValue (juce::jlimit (0.0f, 1.0f, message.getControllerValue() / 127.0f));
    }
    else if (message.isAllNotesOff() || message.isAllSoundOff())
    {
        heldNotes.clear();
        keysReleased = true;
        releaseAllVoices();
    }
}

void Player::runStepClock (juce::int64 now, double tick, bool autoAdvance, bool& noteOnSeen, int arpMode,
                           int arpOctaves, bool routingPresent) noexcept
{
    if (sampleSteps.getRecords() != nullptr)
    {
        // The grid's phase only when it could fire: fmod is the dearest test here.
        const auto onGrid = [&]
        {
            return (freeStep ? (double) freeCountdown : std::fmod ((double) now, tick)) < 1.0;
        };
        const bool fires = noteOnSeen || (autoAdvance && now > 0 && ! keysReleased && holdOff <= 0 && onGrid());

        if (fires)
        {
            // After a served note-on the grid waits about two thirds of a
            // tick, so a key pressed just before a tick does not sound twice.
            const bool servesNoteOn = noteOnSeen;

            if (servesNoteOn)
            {
                noteOnSeen = false;
                holdOff = freeStep ? 0 : (int) (0.666 * tick);
            }

            const bool ready = listsReady.load();

            if (ready)
                --ticksLeft;

            if (ready && ticksLeft <= 0)
            {
                if (arpMode != Arpeggiator::off && ! heldNotes.isEmpty())
                    currentNote = arpeggiator.advance (heldNotes.data(), heldNotes.size(), arpMode, arpOctaves);
                else
                    currentNote = heldNotes.highest();

                advanceLists();
                stepTriggered.store (true);
                triggerStep (now, routingPresent);

                // A Free step's successor comes from its own countdown, which
                // the hold-off set for the step before it must not delay.
                if (servesNoteOn && freeStep)
                    holdOff = 0;
            }
        }
    }
}

template <typename Record>
void Player::swapIfPending (ListBuffers<Record>& buffers) noexcept
{
    buffers.takePending();
}

void Player::takePendingLists() noexcept
{
    if (resetRequest.exchange (false))
        for (auto& position : positions)
            position.store (-1);

    swapIfPending (sampleSteps);
    swapIfPending (amplitudeSteps);
    swapIfPending (effectSteps);
    swapIfPending (filterSteps);
    swapIfPending (pitchSteps);
    routing.takePending();
}

void Player::finishListReads() noexcept
{
    sampleSteps.finishReading();
    amplitudeSteps.finishReading();
    effectSteps.finishReading();
    filterSteps.finishReading();
    pitchSteps.finishReading();
    routing.finishReading();
}

int Player::startPosition (const ListRule& listRule, juce::Random& random) noexcept
{
    switch (listRule.type)
    {
        case 2:
            return listRule.jumpIndex;

        case 3:
        {
            const int span = listRule.rangeEnd - listRule.rangeStart;
            return span > 0 ? listRule.rangeStart + random.nextInt (span + 1) : listRule.rangeStart;
        }

        case 4:
            if (listRule.choices.empty())
                return 0;

            return listRule.choices[(size_t) random.nextInt ((int) listRule.choices.size())];

        default:
            // 0 "next", and 1 and 5, which have no meaning for a start.
            return 0;
    }
}

void Player::advanceLists() noexcept
{
    const auto advance = [this] (const auto& buffers, List list, int forcedIndex)
    {
        if (! buffers.isEmpty())
            advanceList (*buffers.getRecords(), positions[(size_t) list], repeatCounters[(size_t) list],
                         *buffers.getRule(), forcedIndex, followRandom);
    };

    advance (sampleSteps, sampleList, controller->getSamplePreviewStep());
    advance (amplitudeSteps, amplitudeList, controller->getAmplitudePreviewStep());
    advance (effectSteps, effectList, controller->getEffectPreviewStep());
    advance (filterSteps, filterList, controller->getFilterPreviewStep());
    advance (pitchSteps, pitchList, controller->getPitchPreviewStep());
}

void Player::restartListsForNoteOn() noexcept
{
    const auto restart = [this] (const auto& buffers, List list)
    {
        if (const auto* rule = buffers.getRule(); rule != nullptr && rule->type != 0)
            positions[(size_t) list].store (-1);
    };

    restart (sampleSteps, sampleList);
    restart (amplitudeSteps, amplitudeList);
    restart (effectSteps, effectList);
    restart (filterSteps, filterList);
    restart (pitchSteps, pitchList);
}

bool Player::getCurrentRows (CurrentRows& rows) const noexcept
{
    rows.sample = sampleSteps.recordAt (positions[sampleList].load());
    rows.amplitude = amplitudeSteps.recordAt (positions[amplitudeList].load());
    rows.effect = effectSteps.recordAt (positions[effectList].load());
    rows.filter = filterSteps.recordAt (positions[filterList].load());
    rows.pitch = pitchSteps.recordAt (positions[pitchList].load());

    return rows.sample != nullptr && rows.amplitude != nullptr && rows.effect != nullptr && rows.filter != nullptr
           && rows.pitch != nullptr;
}

void Player::triggerStep (juce::int64 triggerPosition, bool routingPresent) noexcept
{
    // The sounding voices play up to this sample before a new one changes them.
    renderVoicesUpTo (sampleInBlock);

    // A list emptied since the note-on, or a position that names no row, plays no note.
    CurrentRows rows;

    if (! getCurrentRows (rows))
        return;

    const bool stretched = rows.sample->isStretched();
    const auto freeVoices = stretched ? stretchFree.size() : standardFree.size();

    // One voice of each pool always stays free: at most 31 of a kind sound.
    if (freeVoices < 2)
        return;

    NoteBase* voice = nullptr;

    if (stretched)
    {
        voice = stretchFree.back();
        stretchFree.pop_back();
    }
    else
    {
        voice = standardFree.back();
        standardFree.pop_back();
    }

    setupNote (*voice, rows, triggerPosition, routingPresent);

    if (! activeVoices.empty())
        activeVoices.back()->noteOff();

    if (stretched)
    {
        auto* stretchVoice = static_cast<StretchNote*> (voice);
        stretchVoice->flux = limitFinite (2.0, 200.0, rows.sample->stretchDiv
                                                          + getModulation (positions[sampleList].load(), routingPresent, Modulation::Slot::flux));
        stretchVoice->start();
    }
    else
    {
        static_cast<StandardNote*> (voice)->start();
    }

    // Room for every voice of both pools was reserved by prepare.
    jassert (activeVoices.size() < activeVoices.capacity());
    activeVoices.push_back (voice);
}

void Player::setupNote (NoteBase& voice, const CurrentRows& rows, juce::int64 triggerPosition,
                        bool routingPresent) noexcept
{
    const auto& S = *rows.sample;
    const auto& A = *rows.amplitude;
    const auto& E = *rows.effect;
    const auto& F = *rows.filter;
    const auto& P = *rows.pitch;

    const int samplePosition = positions[sampleList].load();

    const auto mod = [this, routingPresent] (int row, int slot) { return getModulation (row, routingPresent, slot); };

    // Data still loading (or failed) is not to be touched: its buffer may be half written.
    const auto* data = S.audioData.get();
    const bool dataReady = data != nullptr && data->ready.load (std::memory_order_acquire);
    const juce::int64 numFrames = dataReady ? data->buffer.getNumSamples() : 0;

    // The region, kept inside the data (and start before end) whatever the document says.
    juce::int64 end = S.sampleEnd < 0 ? numFrames : S.sampleEnd;

    if (dataReady)
        end = juce::jmin (end, numFrames);

    const juce::int64 start = juce::jlimit ((juce::int64) 0, juce::jmax ((juce::int64) 0, end), S.sampleStart);
    const auto regionFrames = (double) (end - start);
    const auto offset = (juce::int64) (limitFinite (-1.0, 1.0, mod (samplePosition, Modulation::Slot::startOffset)) * regionFrames);

    // The loop length is this note's (set below) but places the loop start here already.
    const int loopLength = (int) limitFinite (100.0, 3000.0, S.loopLength + mod (samplePosition, Modulation::Slot::loopLength));

    const auto sourceRate = dataReady && data->sampleRate > 0 ? (double) data->sampleRate : 44100.0;
    placeReadWindow (voice, S, start, end, offset, loopLength, triggerPosition, sourceRate);

    voice.playMode = S.playMode;
    voice.sourceRate = sourceRate;
    voice.pitch = S.tune + P.pitch;

    // A row whose sample is not ready plays silence (and still ends with its
    // step), rather than whatever the voice last held.
    voice.setAudioData (dataReady ? S.audioData : nullptr);

    const auto stepSamples = startStepTiming (S, mod (samplePosition, Modulation::Slot::freeTime));

    voice.rowId = S.rowId;
    voice.sampleGain = S.gain;
    voice.tempoSync = S.bpmEnable;
    voice.tempo = S.bpm;
    voice.pan = A.pan;
    voice.amplitudeGain = A.gain;

    stepDelaySend = E.delaySend;
    stepReverbSend = E.reverbSend;
    stepPlateSend = E.plateSend;

    // Envelope length: the step, or the region when that ends first (but the
    // looping modes last the whole step). The region in output samples: its
    // frames last longer at a host rate above the file's.
    const auto regionLengthFrames = (double) ((int) end - (int) start);
    const auto regionLength = sourceRate == sampleRate ? regionLengthFrames : regionLengthFrames * (sampleRate / sourceRate);
    const auto envelopeSamples = S.usesLoopRange() ? stepSamples : juce::jmin (regionLength, stepSamples);
    const int envelopeLength = (int) limitFinite (0.0, (double) std::numeric_limits<int>::max(), envelopeSamples);

    applyEnvelopes (voice, rows, envelopeLength, routingPresent);

    switch (F.filterType)
    {
        case 0: voice.filter.setEnabled (false); break;
        case 1: voice.filter.setEnabled (true); voice.filter.setMode (0); break;
        case 2: voice.filter.setEnabled (true); voice.filter.setMode (1); break;
        case 3: voice.filter.setEnabled (true); voice.filter.setMode (2); break;
        default: break;
    }

    voice.cutoff = F.cutoff;
    voice.resonance = F.resonance;
    voice.filterEnvelopeAmount = F.envAmount;

    voice.note = currentNote;

    voice.loopEnabled = S.loopEnable;
    voice.loopLength = loopLength;
    voice.loopFade = limitFinite (0.0, 0.5, S.loopFade + mod (samplePosition, Modulation::Slot::loopFade));
    voice.speed = limitFinite (0.01, 2.0, S.speed + mod (samplePosition, Modulation::Slot::speed));

    startInsert (voice, S);
}

void Player::placeReadWindow (NoteBase& voice, const SampleStep& S, juce::int64 start, juce::int64 end,
                              juce::int64 offset, int loopLength, juce::int64 triggerPosition, double sourceRate) noexcept
{
    const auto limitToRegion = [end] (double value) { return limitFinite (0.0, (double) end, value); };

    switch (S.playMode)
    {
        case 4:
        case 5:
        case 10:
        case 11:
        {
            const auto s = limitToRegion ((double) (start + offset));
            auto position = s;

            if (! S.bpmEnable)
            {
                // Where the host's time puts the note inside the region, its
                // samples counted in the file's frames; two frames short of the
                // end, so a region too short for that starts at its beginning.
                const auto span = (juce::int64) ((double) end - s - 2.0);

                if (span > 0)
                    position = s + 1.0
                               + (sourceRate == sampleRate
                                      ? (double) (triggerPosition % span)
                                      : std::fmod (std::round ((double) triggerPosition * (sourceRate / sampleRate)), (double) span));
            }
            else if (S.bpm > 0.0 && std::isfinite (S.bpm))
            {
                // The region's beats at the sample's own tempo, counted in its frames.
                const auto samplesPerBeat = (juce::int64) (60.0 * sourceRate / S.bpm);
                const auto beats = samplesPerBeat > 0 ? ((double) end - s) / (double) samplesPerBeat : 0.0;

                if (beats > 0.0 && std::isfinite (ppqPosition))
                    position = limitToRegion ((double) end * std::fmod (ppqPosition, beats) / beats);
            }

            voice.position = position;
            voice.windowStart = (double) start;
            voice.windowEnd = end - 1;
            voice.forward = true;
            break;
        }

        case 0:
        case 2:
        case 3:
        case 6:
        case 8:
        case 9:
            voice.position = limitToRegion ((double) (start + offset));
            voice.windowStart = (double) start;
            voice.windowEnd = end - 1;
            voice.forward = true;
            break;

        case 1:
        case 7:
            voice.windowEnd = start;
            voice.position = limitToRegion ((double) (end - offset)) - 2.0;
            voice.forward = false;
            voice.windowStart = voice.position;
            break;

        default:
            break;
    }

    voice.loopStart = (juce::int64) voice.position;

    if (voice.loopStart + loopLength > voice.windowEnd)
        voice.loopStart = voice.windowEnd - loopLength;

}

double Player::startStepTiming (const SampleStep& S, double freeTimeModulation) noexcept
{
    // A negative length from a document counts as a Free step.
    const int lengthTicks = juce::jmax (0, S.length);
    ticksLeft = lengthTicks;
    freeStep = lengthTicks == 0;

    const auto freeSamples = (int) (limitFinite (5.0, 2500.0, S.freeTime + 1250.0 * freeTimeModulation)
                                    * 0.001 * sampleRate);

    if (freeStep)
        freeCountdown = freeSamples;

    return freeStep ? (double) freeSamples : lengthTicks * tickLength.load();
}

void Player::applyEnvelopes (NoteBase& voice, const CurrentRows& rows, int envelopeLength, bool routingPresent) noexcept
{
    const auto& A = *rows.amplitude;
    const auto& F = *rows.filter;
    const auto& P = *rows.pitch;

    const int amplitudePosition = positions[amplitudeList].load();
    const int filterPosition = positions[filterList].load();
    const int pitchPosition = positions[pitchList].load();

    const auto mod = [this, routingPresent] (int row, int slot) { return getModulation (row, routingPresent, slot); };

    const auto amplitudeEnvelope = EnvelopeSettings::of (A, [&] (int stage) { return mod (amplitudePosition, Modulation::Slot::ampAttack + stage); });
    const auto filterEnvelope = EnvelopeSettings::of (F, [&] (int stage) { return mod (filterPosition, Modulation::Slot::filterAttack + stage); });
    const auto pitchEnvelope = EnvelopeSettings::of (P, [&] (int stage) { return mod (pitchPosition, Modulation::Slot::pitchAttack + stage); });

    amplitudeEnvelope.applyTo (voice.fixedAmplitudeEnvelope, voice.freeAmplitudeEnvelope, voice.amplitudeFixed, envelopeLength, sampleRate);
    filterEnvelope.applyTo (voice.fixedFilterEnvelope, voice.freeFilterEnvelope, voice.filterFixed, envelopeLength, sampleRate);
    pitchEnvelope.applyTo (voice.fixedPitchEnvelope, voice.freePitchEnvelope, voice.pitchFixed, envelopeLength, sampleRate);

    voice.pitchEnvelopeAmount = P.envAmount;

    // The global filter follows one of the step's envelopes, or keeps the last one.
    switch (choiceOf (parameters.filterEnvSource, 0))
    {
        case 1: amplitudeEnvelope.applyTo (fixedLengthFilterEnv, freeTimeFilterEnv, useFixedLengthFilterEnv, envelopeLength, sampleRate); break;
        case 2: pitchEnvelope.applyTo (fixedLengthFilterEnv, freeTimeFilterEnv, useFixedLengthFilterEnv, envelopeLength, sampleRate); break;
        case 3: filterEnvelope.applyTo (fixedLengthFilterEnv, freeTimeFilterEnv, useFixedLengthFilterEnv, envelopeLength, sampleRate); break;
        default: break;
    }

}

void Player::startInsert (NoteBase& voice, const SampleStep& step) noexcept
{
    if (step.insertType == InsertType::none)
    {
        voice.insert = nullptr;
        return;
    }

    // An unknown type keeps the insert the voice had.
    visitInsertKind (step.insertType, [&voice, &step] (auto kind)
    {
        using Columns = VoiceInsertOf<decltype (kind)>;
        auto* chosen = (voice.ownInserts.*Columns::own).get();

        if (chosen != nullptr)
        {
            Columns::configure (*chosen, step.insertSettings.*kind.member);
            chosen->reset();
        }

        voice.insert = chosen;
    });
}

void Player::HeldNotes::add (int note) noexcept
{
    auto* end = notes.data() + count;
    auto* at = std::lower_bound (notes.data(), end, note);

    if ((at != end && *at == note) || count == (int) notes.size())
        return;

    std::move_backward (at, end, end + 1);
    *at = note;
    ++count;
}

void Player::HeldNotes::remove (int note) noexcept
{
    auto* end = notes.data() + count;
    auto* at = std::lower_bound (notes.data(), end, note);

    if (at == end || *at != note)
        return;

    std::move (at + 1, end, at);
    --count;
}

void Player::releaseAllVoices() noexcept
{
    for (auto* voice : activeVoices)
        voice->noteOff();
}

void Player::returnFinishedVoices() noexcept
{
    size_t kept = 0;

    for (auto* voice : activeVoices)
    {
        if (! voice->isDone())
        {
            activeVoices[kept++] = voice;
            continue;
        }

        if (auto* stretchVoice = dynamic_cast<StretchNote*> (voice))
            stretchFree.push_back (stretchVoice);
        else
            standardFree.push_back (static_cast<StandardNote*> (voice));
    }

    activeVoices.resize (kept);
}

} // namespace vxm
