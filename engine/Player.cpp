#include "engine/Player.h"

#include "dsp/DSPUtilities.h"
#include "engine/VoiceInserts.h"
#include "model/Controller.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <type_traits>

namespace vxm
{
namespace
{
    using DSPUtilities::limitFinite;

    /** A host may automate a parameter to NaN: the parameter's default stands in for it. */
    float valueOf (const juce::AudioParameterFloat* parameter, float fallback) noexcept
    {
        if (parameter == nullptr)
            return fallback;

        const auto value = parameter->get();
        const auto& asParameter = static_cast<const juce::AudioProcessorParameter&> (*parameter);
        return std::isfinite (value) ? value : parameter->convertFrom0to1 (asParameter.getDefaultValue());
    }

    bool valueOf (const juce::AudioParameterBool* parameter, bool fallback) noexcept
    {
        return parameter != nullptr ? parameter->get() : fallback;
    }

    int choiceOf (const juce::AudioParameterChoice* parameter, int fallback) noexcept
    {
        return parameter != nullptr ? parameter->getIndex() : fallback;
    }

    // The global filter's ladder modes.
    constexpr int ladderLP12 = 0, ladderHP12 = 1, ladderBP12 = 2, ladderLP24 = 3, ladderHP24 = 4, ladderBP24 = 5;

    // Host tempos outside this range are taken as its ends.
    constexpr double minimumBpm = 1.0, maximumBpm = 10000.0;

    // Below this (-120 dB) a tail counts as gone.
    constexpr float inaudibleLevel = 1.0e-6f;

    // 1024 of the room reverb's rounding steps (2^-27 each, about -138 dB):
    // the most its lines hold once a tail has decayed into the rounding.
    constexpr float reverbRoundingFloor = 1024.0f / (float) (1 << 27);

    /** The largest magnitude over the first n samples of both channels. */
    float peakOf (const juce::AudioBuffer<float>& buffer, int n) noexcept
    {
        float peak = 0.0f;

        for (int channel = 0; channel < 2; ++channel)
            for (const auto* sample = buffer.getReadPointer (channel), *end = sample + n; sample != end; ++sample)
                peak = std::max (peak, std::abs (*sample));

        return peak;
    }

    /** After a block in which an effect heard only quiet input and put out
        only quiet output: once its memory holds nothing audible either, it is
        cleared and goes to sleep. The look through its memory is made at most
        every 16 blocks. */
    template <typename HoldsOnlyQuiet, typename Clear>
    void settleTail (bool& asleep, int& blocksToNextCheck, HoldsOnlyQuiet&& holdsOnlyQuiet, Clear&& clear)
    {
        if (--blocksToNextCheck > 0)
            return;

        blocksToNextCheck = 16;

        if (holdsOnlyQuiet())
        {
            clear();
            asleep = true;
        }
    }

    /** Adds a send's return to the output over n samples. A return that is not
        a number is left out and its effect started again. */
    template <typename Reset>
    void addReturn (juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& sendReturn, int n, Reset&& reset)
    {
        bool broken = false;

        for (int channel = 0; channel < 2; ++channel)
        {
            auto* out = output.getWritePointer (channel);
            const auto* in = sendReturn.getReadPointer (channel);

            for (int i = 0; i < n; ++i)
            {
                const auto sum = out[i] + in[i];

                if (std::isfinite (sum))
                    out[i] = sum;
                else
                    broken = true;
            }
        }

        if (broken)
            reset();
    }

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

Player::Player (Controller* controllerToUse)
    : controller (controllerToUse),
      sampleState (controllerToUse->getSampleListState()),
      amplitudeState (controllerToUse->getAmplitudeListState()),
      effectState (controllerToUse->getEffectListState()),
      filterState (controllerToUse->getFilterListState()),
      modulationState (controllerToUse->getModulationState()),
      pitchState (controllerToUse->getPitchListState())
{
    for (auto& position : positions)
        position.store (-1);

    repeatCounters.fill (-1);

    standardPool.reserve (voicesPerPool);
    stretchPool.reserve (voicesPerPool);

    for (int i = 0; i < voicesPerPool; ++i)
    {
        standardPool.push_back (std::make_unique<StandardNote>());
        stretchPool.push_back (std::make_unique<StretchNote>());
    }

    for (auto& voice : standardPool)
        standardFree.push_back (voice.get());

    for (auto& voice : stretchPool)
        stretchFree.push_back (voice.get());

    sendReverbParameters.dryLevel = 0.0f;
    sendReverbParameters.wetLevel = 1.0f;

    routing.setSources ({ &parameters, &velocity, &modWheel, &pitchBend });

    // Registering makes each wrapper broadcast once, which builds every list for
    // the first time. Posted, so it runs once the processor is fully built, and
    // skipped if this Player is gone by then.
    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<Player> (this)]
    {
        if (auto* player = weakThis.get())
            player->registerWithModel();
    });
}

Player::~Player()
{
    // A broadcast still queued for delivery must not reach a destroyed Player.
    sampleState.removeChangeListener (this);
    amplitudeState.removeChangeListener (this);
    effectState.removeChangeListener (this);
    filterState.removeChangeListener (this);
    modulationState.removeChangeListener (this);
    pitchState.removeChangeListener (this);
}

void Player::registerWithModel()
{
    amplitudeState.addListenerAndNotify (this);
    sampleState.addListenerAndNotify (this);
    effectState.addListenerAndNotify (this);
    filterState.addListenerAndNotify (this);
    modulationState.addListenerAndNotify (this);
    pitchState.addListenerAndNotify (this);
}

//==============================================================================
void Player::prepare (int blockSize, double newSampleRate)
{
    sampleRate = newSampleRate;
    lastDelayTime = {};
    limiter.prepare ((float) newSampleRate);

    // Room for every voice of both pools, so the audio thread never grows these lists.
    activeVoices.clear();
    activeVoices.reserve (2 * voicesPerPool);
    standardFree.clear();
    standardFree.reserve (voicesPerPool);
    stretchFree.clear();
    stretchFree.reserve (voicesPerPool);

    for (auto& voice : standardPool)
    {
        voice->setSampleRate (newSampleRate);
        voice->prepareInserts (newSampleRate);
        standardFree.push_back (voice.get());
    }

    for (auto& voice : stretchPool)
    {
        voice->setSampleRate (newSampleRate);
        voice->prepareInserts (newSampleRate);
        stretchFree.push_back (voice.get());
    }

    for (int i = 0; i < 5; ++i)
        parameters.getLfo (i).prepare (newSampleRate);

    controls.setSize (blockSize);
    reverbSendBuffer.setSize (2, blockSize);
    plateSendBuffer.setSize (2, blockSize);

    plate.prepare (newSampleRate);
    sendReverb.setSampleRate (newSampleRate);
    sendReverb.reset();
    delay.prepare (newSampleRate, blockSize);

    // No key is known to be down any more: the grid waits for the next one.
    heldNotes.clear();
    keysReleased = true;
    holdOff = 0;

    ladder.prepare ({ newSampleRate, (juce::uint32) juce::jmax (1, blockSize), 2 });
    ladder.reset();

    // The lists are built on the message thread only: two threads filling the
    // same spare list would free its records twice. A host that never opened
    // an editor prepares from a thread of its own (JUCE then runs the
    // plug-in's messages on a thread of the module's), so the rebuild is
    // posted; the lists already built play on until it is taken.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        rebuildAllLists();
        rebuildModulation();
    }
    else
    {
        juce::MessageManager::callAsync ([weakThis = juce::WeakReference<Player> (this)]
        {
            if (auto* player = weakThis.get())
            {
                player->rebuildAllLists();
                player->rebuildModulation();
            }
        });
    }

    delayTimeStart = valueOf (parameters.delayTime, delayTimeStart);
    delayFeedbackStart = valueOf (parameters.delayFeedback, delayFeedbackStart);
    pitchWheelStart = pitchBend;
    modWheelStart = modWheel;
    cutoffStart = valueOf (parameters.filterCutoff, cutoffStart);
    resonanceStart = valueOf (parameters.filterResonance, resonanceStart);
    driveStart = valueOf (parameters.filterDrive, driveStart);

    publishNotePositions();
}

void Player::SampleControls::setSize (int blockSize)
{
    const auto size = (size_t) juce::jmax (1, blockSize);

    for (auto* list : { &pitch, &pan, &filterOffset, &cutoff, &resonance })
        list->assign (size, 0.0);

    for (auto* list : { &delayFeedback, &delayAmount, &reverbAmount, &plateAmount, &ladderCutoffHz, &ladderResonance,
                        &ladderDrive, &voicesLeft, &voicesRight, &voiceLeft, &voiceRight })
        list->assign (size, 0.0f);

    for (auto& list : insertModulation)
        list.assign (size, 0.0f);

    listsReady.assign (size, 0);
    delaySamples.assign (size, 0);
    heldVoices.assign ((size_t) (2 * 2 * voicesPerPool * heldPieceLength), 0.0f);
    heldFilterRuns.resize ((size_t) (2 * voicesPerPool));
}

void Player::resetPlayback() noexcept
{
    // Finished rebuilds stay offered: dropping one would leave the audio thread
    // on an older list when the loaded document brings no new one.
    resetRequest.store (true);
}

void Player::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi,
                      juce::int64 samplePosition, bool playing)
{
    const int total = buffer.getNumSamples();
    const int preparedSize = reverbSendBuffer.getNumSamples();

    // Hosts prepare before they play; a block that comes earlier is answered with silence.
    if (buffer.getNumChannels() < 2 || preparedSize <= 0)
    {
        buffer.clear();
        takePendingLists();
        publishNotePositions();
        return;
    }

    if (total <= preparedSize)
    {
        renderBlock (buffer, midi.cbegin(), midi.cend(), 0, samplePosition, playing);
        return;
    }

    // Some hosts hand over more than they announced. Such a block is played in
    // pieces of the prepared size, each with its own MIDI, so no note-off is lost.
    const auto blockPpq = ppqPosition;
    const auto quarterNotesPerSample = std::isfinite (bpm) && bpm > 0.0 ? bpm / (60.0 * sampleRate) : 0.0;

    for (int start = 0; start < total; start += preparedSize)
    {
        const int length = juce::jmin (preparedSize, total - start);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), 2, start, length);

        // Events stamped before the block's start still belong to its first piece.
        const auto first = start == 0 ? midi.cbegin() : midi.findNextSamplePosition (start);
        const auto end = start + length >= total ? midi.cend() : midi.findNextSamplePosition (start + length);

        if (playing)
            ppqPosition = blockPpq + start * quarterNotesPerSample;

        renderBlock (piece, first, end, start, samplePosition + start, playing);
    }

    ppqPosition = blockPpq;
}

void Player::renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBufferIterator firstEvent,
                          juce::MidiBufferIterator endEvent, int eventOffset, juce::int64 samplePosition,
                          bool playing) noexcept
{
    const int n = buffer.getNumSamples();

    //==============================================================================
    // Block start

    // A tempo of 0 or less (or none at all) would make the grid divide by zero.
    const auto tempo = std::isfinite (bpm) && bpm > 0.0 ? juce::jlimit (minimumBpm, maximumBpm, bpm) : 120.0;
    const int timingIndex = choiceOf (parameters.timing, 0);
    auto tick = 60.0 * sampleRate / (4.0 * tempo) / 4.0;

    if (timingIndex == 1)
        tick *= 2.0 / 3.0;
    else if (timingIndex == 2)
        tick *= 1.5;

    tickLength.store (tick);

    takePendingLists();

    auto nextEvent = firstEvent;

    bool noteOnSeen = false;
    // A matrix without routes sums to 0 everywhere: nothing need ask it.
    const bool routingPresent = routing.hasRoutes();

    const int rangeIndex = juce::jlimit (0, 2, choiceOf (parameters.filterRange, 1));
    const auto filterOffsetRange = 140.0f / (float) (3 - rangeIndex);

    // The ramps: from the previous block's targets to this block's, in n steps.
    const auto startRamp = [n] (juce::LinearSmoothedValue<float>& ramp, float& start, float target)
    {
        ramp.reset (n);
        ramp.setCurrentAndTargetValue (start);
        ramp.setTargetValue (target);
        start = target;
    };

    auto& filterOffsetRamp = ramps.filterOffset;
    auto& limiterHoldRamp = ramps.limiterHold;
    auto& limiterReleaseRamp = ramps.limiterRelease;
    auto& pitchWheelRamp = ramps.pitchWheel;
    auto& modWheelRamp = ramps.modWheel;

    startRamp (filterOffsetRamp, filterOffsetStart, valueOf (parameters.filterOffset, 0.0f) * filterOffsetRange);
    startRamp (ramps.delayTime, delayTimeStart, valueOf (parameters.delayTime, 1000.0f));
    startRamp (ramps.delayFeedback, delayFeedbackStart, valueOf (parameters.delayFeedback, 0.0f));
    startRamp (ramps.cutoff, cutoffStart, valueOf (parameters.filterCutoff, 70.0f));
    startRamp (ramps.resonance, resonanceStart, valueOf (parameters.filterResonance, 0.0f));
    startRamp (ramps.drive, driveStart, valueOf (parameters.filterDrive, 0.0f));
    startRamp (limiterHoldRamp, limiterHoldStart, valueOf (parameters.safetyLimitHold, 10.0f) / 1000.0f);
    startRamp (limiterReleaseRamp, limiterReleaseStart, valueOf (parameters.safetyLimitRelease, 10.0f) / 1000.0f);

    // The wheels glide from where the last block began to where it ended.
    pitchWheelRamp.reset (n);
    pitchWheelRamp.setCurrentAndTargetValue (pitchWheelStart);
    pitchWheelRamp.setTargetValue (pitchBend);
    pitchWheelStart = pitchBend;
    modWheelRamp.reset (n);
    modWheelRamp.setCurrentAndTargetValue (modWheelStart);
    modWheelRamp.setTargetValue (modWheel);
    modWheelStart = modWheel;

    sendReverbParameters.roomSize = valueOf (parameters.reverbSize, 0.5f);
    sendReverbParameters.damping = valueOf (parameters.reverbDamping, 0.0f);
    sendReverbParameters.width = valueOf (parameters.reverbWidth, 0.666f);
    sendReverbParameters.freezeMode = valueOf (parameters.reverbFreeze, false) ? 1.0f : 0.0f;

    plate.setParameters (valueOf (parameters.plateSize, 1.0f), valueOf (parameters.plateDecay, 0.5f),
                         valueOf (parameters.platePredelay, 0.0f), valueOf (parameters.plateLowpass, 16000.0f),
                         valueOf (parameters.plateDamping, 16000.0f));

    delay.setPingPong (valueOf (parameters.delayPingPong, false));

    // Read once per block: hosts change parameters between blocks.
    const bool autoAdvance = valueOf (parameters.autoAdvance, true);
    const int arpMode = choiceOf (parameters.arpMode, 0);
    const int arpOctaves = parameters.arpOctaves != nullptr ? parameters.arpOctaves->get() : 0;
    const int filterType = choiceOf (parameters.filterType, 0);
    const auto filterEnvAmount = (double) valueOf (parameters.filterEnvAmount, 0.0f);
    const auto delaySendLevel = (double) valueOf (parameters.delaySend, 0.0f) / 100.0;
    const bool delaySync = valueOf (parameters.delaySync, false);
    const auto gainDecibels = valueOf (parameters.gain, 0.0f);
    const auto masterGain = gainDecibels > -100.0f ? std::pow (10.0f, gainDecibels / 20.0f) : 0.0f;
    const bool safetyLimit = valueOf (parameters.safetyLimit, true);

    // The LFOs take their parameters here; those fed by a route again at every sample.
    std::array<bool, 5> lfoModulated {};

    for (int lfo = 0; lfo < 5; ++lfo)
    {
        updateLfo (lfo, routingPresent);

        if (const auto* table = routing.getCurrentTable(); routingPresent && table != nullptr)
            for (const int slot : { Modulation::Slot::ofLfoSpeed (lfo + 1), Modulation::Slot::ofLfoAmount (lfo + 1),
                                    Modulation::Slot::ofLfoSlew (lfo + 1) })
                lfoModulated[(size_t) lfo] = lfoModulated[(size_t) lfo] || ! table->slots[(size_t) slot].empty();

        lfoPerSample[(size_t) lfo] = lfoModulated[(size_t) lfo] || (routingPresent && routing.readsLfo (lfo));
        lfoCaughtUpTo[(size_t) lfo] = 0;
    }

    //==============================================================================
    // A block in which nothing can sound costs next to nothing.
    if (isQuiet ({ n, samplePosition, playing, firstEvent != endEvent, autoAdvance,
                   std::find (lfoModulated.begin(), lfoModulated.end(), true) != lfoModulated.end(),
                   filterType, safetyLimit, routingPresent }))
    {
        skipQuietBlock (buffer, n, safetyLimit);
        publishNotePositions();
        publishLfoOutputs();
        return;
    }

    for (auto* sendBuffer : { &reverbSendBuffer, &plateSendBuffer })
        sendBuffer->clear (0, n);

    voicesRenderedTo = 0;
    std::fill_n (controls.voicesLeft.begin(), n, 0.0f);
    std::fill_n (controls.voicesRight.begin(), n, 0.0f);

    //==============================================================================
    // Clock and events, sample by sample; the voices catch up before each note event.
    for (int i = 0; i < n; ++i)
    {
        const auto now = samplePosition + i;
        sampleInBlock = i;

        // Parameters hold still within a block; only a modulated LFO changes per sample.
        for (int lfo = 0; lfo < 5; ++lfo)
            if (lfoModulated[(size_t) lfo])
                updateLfo (lfo, routingPresent);

        // Song start: the host passes its time zero while playing.
        if (playing && now == 0)
            for (int lfo = 0; lfo < 5; ++lfo)
            {
                catchUpLfo (lfo, i);
                parameters.getLfo (lfo).lfo.resetPhase();
            }

        controls.pitch[(size_t) i] = routingPresent ? routing.getPitchModulation (positions[pitchList].load()) : 0.0;

        // MIDI at this sample. An event stamped before the block's start is
        // taken at its first sample rather than holding up the rest.
        if (nextEvent != endEvent && (*nextEvent).samplePosition - eventOffset <= i)
            renderVoicesUpTo (i);

        for (; nextEvent != endEvent && (*nextEvent).samplePosition - eventOffset <= i; ++nextEvent)
        {
            const auto event = *nextEvent;

            // Only channel messages play the instrument. A longer one (system
            // exclusive) is passed over unread: its MidiMessage would be built
            // on the heap.
            if (event.numBytes > 3)
                continue;

            handleMidiMessage (event.getMessage(), arpMode, noteOnSeen);
        }

        pitchBend = pitchWheelRamp.getNextValue();
        modWheel = modWheelRamp.getNextValue();

        // Bounded below, so a Free step that nobody follows cannot wrap around.
        freeCountdown = juce::jmax (freeCountdown - 1, std::numeric_limits<int>::min() / 2);

        if (holdOff > 0)
            --holdOff;

        runStepClock (now, tick, autoAdvance, noteOnSeen, arpMode, arpOctaves, routingPresent);

        delaySettingsForSample (i, tick, delaySync, routingPresent);
        controlsForSample (i, filterType, filterEnvAmount, delaySendLevel, routingPresent);

        for (int lfo = 0; lfo < 5; ++lfo)
            if (lfoPerSample[(size_t) lfo])
                parameters.getLfo (lfo).lfo.advance();

        if (useFixedLengthFilterEnv)
            fixedLengthFilterEnv.advance();
        else
            freeTimeFilterEnv.advance();
    }

    for (int lfo = 0; lfo < 5; ++lfo)
        catchUpLfo (lfo, n);

    renderVoicesUpTo (n);
    mixBlock (buffer, filterType, masterGain, safetyLimit);

    addSendReturns (buffer, n);

    returnFinishedVoices();
    publishNotePositions();
    publishLfoOutputs();
}

bool Player::isQuiet (const QuietBlock& block) const noexcept
{
    if (block.hasEvents || ! activeVoices.empty() || block.lfoModulated)
        return false;

    // Song start re-phases the LFOs at its sample.
    if (block.playing && block.samplePosition <= 0 && block.samplePosition + block.length > 0)
        return false;

    // The grid only fires while a key is down (or on a note-on, which is an event).
    const bool clockIdle = sampleSteps.getRecords() == nullptr || ! block.autoAdvance || keysReleased;

    // A feedback of 1 or more would raise the delay's quiet remains again.
    const auto delayFeedback = ramps.delayFeedback.getTargetValue()
                               + modulationAt (effectList, block.routingPresent, Modulation::Slot::delayFeedback);

    return clockIdle && (block.filterType == 0 || ladderTail.asleep) && delay.holdsOnlyQuiet() && delayFeedback < 1.0
           && reverbTail.asleep && plateTail.asleep && (! block.safetyLimit || limiter.isAtRest());
}

void Player::skipQuietBlock (juce::AudioBuffer<float>& buffer, int n, bool safetyLimit) noexcept
{
    buffer.clear (0, n);

    for (int lfo = 0; lfo < 5; ++lfo)
        parameters.getLfo (lfo).lfo.advanceBy (n);

    if (useFixedLengthFilterEnv)
        fixedLengthFilterEnv.advanceBy (n, true);
    else
        freeTimeFilterEnv.advanceBy (n, false);

    freeCountdown = juce::jmax (freeCountdown - n, std::numeric_limits<int>::min() / 2);

    if (holdOff > 0)
        holdOff = juce::jmax (0, holdOff - n);

    // The wheels' glides and the ramps end on their targets; only the limiter keeps its times.
    if (safetyLimit)
    {
        if (const auto hold = ramps.limiterHold.getTargetValue(); ! juce::approximatelyEqual (hold, limiter.getHoldTime()))
            limiter.setHoldTime (hold);

        if (const auto release = ramps.limiterRelease.getTargetValue(); ! juce::approximatelyEqual (release, limiter.getReleaseTime()))
            limiter.setReleaseTime (release);

        limiter.advanceSilence (n);
    }

    sendReverb.setParameters (sendReverbParameters);
    sendReverb.advanceSilence (n);
    plate.advanceSilence (n);
}

//==============================================================================
// The stages of a sample, in the order the audio loop runs them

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

void Player::delaySettingsForSample (int i, double tick, bool delaySync, bool routingPresent) noexcept
{
    controls.delayFeedback[(size_t) i] = (float) juce::jlimit (0.0, 1.1, ramps.delayFeedback.getNextValue()
                                                                      + modulationAt (effectList, routingPresent, Modulation::Slot::delayFeedback));

    const auto delayTimeValue = (double) ramps.delayTime.getNextValue()
                                + modulationAt (effectList, routingPresent, Modulation::Slot::delayTime);

    // The time mostly holds still for whole blocks: the last conversion stands.
    auto& last = lastDelayTime;

    if (delayTimeValue == last.value && delaySync == last.synced && tick == last.tick)
    {
        controls.delaySamples[(size_t) i] = last.samples;
        return;
    }

    if (delaySync)
    {
        const auto t = (float) (limitFinite (1.0, 10000.0, delayTimeValue - 1.0) / 9999.0 * 31.75);
        auto division = (int) (1.0f + 3.0f * t);
        auto samples = 0.0;

        if (division > 64)
            samples = (division - 64) * 4.0 * tick * 1.5;
        else if (division > 32)
            samples = (division - 32) * 4.0 * tick * 2.0 / 3.0;
        else
            samples = division * 4.0 * tick;

        controls.delaySamples[(size_t) i] = (int) juce::jmin (samples, (double) Delay::maximumDelaySamples);
    }
    else
    {
        controls.delaySamples[(size_t) i] = (int) (limitFinite (1.0, 10000.0, delayTimeValue) * sampleRate / 1000.0);
    }

    last = { delayTimeValue, delaySync, tick, controls.delaySamples[(size_t) i] };
}

void Player::controlsForSample (int i, int filterType, double filterEnvAmount, double delaySendLevel,
                                bool routingPresent) noexcept
{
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

    forEachInsertKind ([&] (auto kind)
    {
        controls.insertModulation[(size_t) kind.type][at] = (float) modulationAt (sampleList, routingPresent,
                                                                                  VoiceInsertOf<decltype (kind)>::slot);
    });

    if (filterType != 0)
    {
        const auto envelope = useFixedLengthFilterEnv ? fixedLengthFilterEnv.getValue() : freeTimeFilterEnv.getValue();
        const auto note = limitFinite (0.0, 140.0, ramps.cutoff.getNextValue() + envelope * filterEnvAmount * 140.0
                                                       + getModulation (-1, routingPresent, Modulation::Slot::globalCutoff));
        controls.ladderCutoffHz[at] = (float) juce::jlimit (20.0, 22000.0, std::exp (3.0 + 0.05 * note));
        controls.ladderResonance[at] = (float) limitFinite (0.0, 1.0, ramps.resonance.getNextValue()
                                                                         + getModulation (-1, routingPresent, Modulation::Slot::globalResonance));
        controls.ladderDrive[at] = (float) limitFinite (0.0, 11.0, ramps.drive.getNextValue() + 1.0
                                                                      + getModulation (-1, routingPresent, Modulation::Slot::globalDrive));
    }

    controls.delayAmount[at] = (float) limitFinite (0.0, 1.0, stepDelaySend + delaySendLevel
                                                                  + modulationAt (effectList, routingPresent, Modulation::Slot::delaySend));
    controls.reverbAmount[at] = (float) limitFinite (0.0, 1.0, stepReverbSend
                                                                   + modulationAt (effectList, routingPresent, Modulation::Slot::reverbSend));
    controls.plateAmount[at] = (float) limitFinite (0.0, 1.0, stepPlateSend
                                                                  + modulationAt (effectList, routingPresent, Modulation::Slot::plateSend));
}

void Player::renderVoicesUpTo (int end) noexcept
{
    const auto& ready = controls.listsReady;

    while (voicesRenderedTo < end)
    {
        const int start = voicesRenderedTo;
        int stop = start + 1;

        while (stop < end && ready[(size_t) stop] == ready[(size_t) start])
            ++stop;

        voicesRenderedTo = stop;

        if (! ready[(size_t) start])
            continue;

        const int length = stop - start;
        const auto at = (size_t) start;
        const NoteBase::ModulationRun modulation { controls.pitch.data() + at, controls.pan.data() + at,
                                                   controls.filterOffset.data() + at, controls.cutoff.data() + at,
                                                   controls.resonance.data() + at, ! routing.hasRoutes(),
                                                   ! routing.hasRoutes() };

        // Two or more filter or phaser inserts, or voice filters: they go in
        // pairs of a kind, each waiting on its chain of stages alongside the other's.
        const auto atLeastTwo = [this] (auto&& predicate)
        { return std::count_if (activeVoices.begin(), activeVoices.end(), predicate) > 1; };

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
            voice->renderBlock (voiceLeft, voiceRight, length, modulation);

            if (voice->hasInsert())
            {
                const auto type = voice->insert->getType();
                const auto& insertModulation = controls.insertModulation[juce::isPositiveAndBelow (type, numInsertTypes) ? (size_t) type : 0];
                voice->processInsertBlock (voiceLeft, voiceRight, insertModulation.data() + at, length);
            }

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
    constexpr int pieceLength = SampleControls::heldPieceLength;

    for (int done = 0; done < length; done += pieceLength)
    {
        const auto piece = std::min (pieceLength, length - done);
        const auto first = (size_t) (at + done);
        const auto shift = (size_t) done;
        const NoteBase::ModulationRun pieceModulation { modulation.pitch + shift, modulation.pan + shift,
                                                        modulation.filterOffset + shift, modulation.cutoff + shift,
                                                        modulation.resonance + shift, modulation.pitchAndPanHoldStill,
                                                        modulation.cutoffAndResonanceHoldStill };
        const auto leftOf = [this] (size_t v) { return controls.heldVoices.data() + 2 * v * (size_t) pieceLength; };
        const auto rightOf = [&] (size_t v) { return leftOf (v) + pieceLength; };
        const auto modulationOf = [&] (int type)
        {
            return controls.insertModulation[juce::isPositiveAndBelow (type, numInsertTypes) ? (size_t) type : 0].data() + first;
        };

        // Each voice and its insert as the one-by-one loop runs them, but a
        // filter or phaser insert waits for the next one of its kind to run beside it.
        std::array<std::optional<size_t>, 6> waiting;

        static_assert (pieceLength <= NoteBase::HeldFilterRuns::maxSamples);

        // Every voice reads its piece first, parking its filtered runs; then
        // the parked filters go in pairs of a response, each waiting on its
        // chain of dependent steps alongside the other's.
        for (size_t v = 0; v < activeVoices.size(); ++v)
        {
            auto* voice = activeVoices[v];
            voice->holdFilterRunsIn (&controls.heldFilterRuns[v]);
            voice->renderBlock (leftOf (v), rightOf (v), piece, pieceModulation);
        }

        // Up to four voices of a response wait: two pairs' chains run alongside.
        std::array<std::array<NoteBase*, 4>, 8> waitingFilter;
        std::array<int, 8> numWaiting {};

        for (auto* voice : activeVoices)
        {
            if (! voice->hasHeldFilterRuns())
                continue;

            const auto mode = (size_t) voice->filterMode();

            if (mode >= waitingFilter.size())
            {
                voice->finishHeldFilterRuns();
                continue;
            }

            waitingFilter[mode][(size_t) numWaiting[mode]++] = voice;

            if (numWaiting[mode] == 4)
            {
                NoteBase::finishHeldFilterRunsInQuad (waitingFilter[mode].data());
                numWaiting[mode] = 0;
            }
        }

        for (size_t mode = 0; mode < waitingFilter.size(); ++mode)
        {
            const auto& waiting = waitingFilter[mode];

            if (numWaiting[mode] >= 2)
                NoteBase::finishHeldFilterRunsInPair (*waiting[0], *waiting[1]);

            if (numWaiting[mode] % 2 == 1)
                waiting[(size_t) numWaiting[mode] - 1]->finishHeldFilterRuns();
        }

        for (auto* voice : activeVoices)
            voice->holdFilterRunsIn (nullptr);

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

                NoteBase::processInsertBlocksInPair (*activeVoices[*partner], leftOf (*partner), rightOf (*partner),
                                                     *voice, leftOf (v), rightOf (v), modulationOf (type), piece);
                partner.reset();
            }
            else if (voice->hasInsert())
            {
                voice->processInsertBlock (leftOf (v), rightOf (v), modulationOf (voice->insert->getType()), piece);
            }
        }

        for (size_t type = 0; type < waiting.size(); ++type)
            if (const auto alone = waiting[type])
                activeVoices[*alone]->processInsertBlock (leftOf (*alone), rightOf (*alone), modulationOf ((int) type), piece);

        auto* sumLeft = controls.voicesLeft.data() + first;
        auto* sumRight = controls.voicesRight.data() + first;

        // In start order, so the sum adds up as it always has.
        for (size_t v = 0; v < activeVoices.size(); ++v)
        {
            const auto* voiceLeft = leftOf (v);
            const auto* voiceRight = rightOf (v);

            for (int j = 0; j < piece; ++j)
            {
                sumLeft[j] += voiceLeft[j];
                sumRight[j] += voiceRight[j];
            }
        }
    }
}

void Player::mixBlock (juce::AudioBuffer<float>& buffer, int filterType, float masterGain, bool safetyLimit) noexcept
{
    const int n = buffer.getNumSamples();

    // Without a voice sounding, a rung-out ladder has nothing to do.
    const bool voicesSilent = std::all_of (controls.voicesLeft.begin(), controls.voicesLeft.begin() + n, [] (float x) { return x == 0.0f; })
                              && std::all_of (controls.voicesRight.begin(), controls.voicesRight.begin() + n, [] (float x) { return x == 0.0f; });
    const bool runLadder = filterType != 0 && ! (ladderTail.asleep && voicesSilent);
    float ladderPeak = 0.0f;

    if (filterType != 0 && ! voicesSilent)
        ladderTail.asleep = false;

    // A delay whose whole line holds only silence, that nothing enters in this
    // block and whose feedback cannot raise what is left, has nothing to play.
    const auto* delayAmounts = controls.delayAmount.data();
    const auto* feedbacks = controls.delayFeedback.data();
    const bool delayHearsNothing = voicesSilent || std::all_of (delayAmounts, delayAmounts + n, [] (float x) { return x == 0.0f; });
    const bool runDelay = ! (delayHearsNothing && delay.holdsOnlyQuiet()
                             && std::all_of (feedbacks, feedbacks + n, [] (float x) { return x < 1.0f; }));

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    auto* reverbLeft = reverbSendBuffer.getWritePointer (0);
    auto* reverbRight = reverbSendBuffer.getWritePointer (1);
    auto* plateLeft = plateSendBuffer.getWritePointer (0);
    auto* plateRight = plateSendBuffer.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        const auto at = (size_t) i;
        float outLeft = 0.0f, outRight = 0.0f;
        float delayedLeft = 0.0f, delayedRight = 0.0f;

        if (runDelay)
        {
            delay.setFeedback (controls.delayFeedback[at]);
            delay.setDelay (controls.delaySamples[at]);
        }

        if (controls.listsReady[at])
        {
            auto sumLeft = controls.voicesLeft[at];
            auto sumRight = controls.voicesRight[at];

            // Each voice's output is finite, but a sum of them need not be.
            if (! std::isfinite (sumLeft) || ! std::isfinite (sumRight))
                sumLeft = sumRight = 0.0f;

            if (runLadder)
            {
                applyGlobalFilter (sumLeft, sumRight, filterType, i);
                ladderPeak = std::max ({ ladderPeak, std::abs (sumLeft), std::abs (sumRight) });
            }

            if (runDelay)
            {
                const auto delayAmount = controls.delayAmount[at];
                delay.processSample (sumLeft * delayAmount, sumRight * delayAmount, delayedLeft, delayedRight);
            }

            outLeft = (delayedLeft + sumLeft) * masterGain;
            outRight = (delayedRight + sumRight) * masterGain;

            const auto reverbAmount = controls.reverbAmount[at];
            const auto plateAmount = controls.plateAmount[at];
            reverbLeft[i] = masterGain * sumLeft * reverbAmount;
            reverbRight[i] = masterGain * sumRight * reverbAmount;
            plateLeft[i] = masterGain * sumLeft * plateAmount;
            plateRight[i] = masterGain * sumRight * plateAmount;
        }
        else
        {
            // Only the delay's tail sounds.
            if (runDelay)
                delay.processSample (0.0f, 0.0f, delayedLeft, delayedRight);

            outLeft = delayedLeft;
            outRight = delayedRight;
        }

        if (safetyLimit)
        {
            const auto hold = ramps.limiterHold.getNextValue();
            const auto release = ramps.limiterRelease.getNextValue();

            if (! juce::approximatelyEqual (hold, limiter.getHoldTime()))
                limiter.setHoldTime (hold);

            if (! juce::approximatelyEqual (release, limiter.getReleaseTime()))
                limiter.setReleaseTime (release);

            std::tie (outLeft, outRight) = limiter.processSample (outLeft, outRight);
        }

        left[i] = std::isfinite (outLeft) ? outLeft : 0.0f;
        right[i] = std::isfinite (outRight) ? outRight : 0.0f;
    }

    if (runLadder && voicesSilent && ladderPeak < inaudibleLevel)
        settleTail (ladderTail.asleep, ladderTail.blocksToNextCheck,
                    [this] { return ladder.holdsOnlyQuiet (inaudibleLevel); }, [this] { ladder.reset(); });
    else
        ladderTail.blocksToNextCheck = 0;
}

void Player::applyGlobalFilter (float& sumLeft, float& sumRight, int filterType, int i) noexcept
{
    if (filterType != lastFilterType)
    {
        // The choices' order against the ladder's modes.
        static constexpr int ladderModes[] = { 0, ladderLP12, ladderBP12, ladderHP12,
                                               ladderLP24, ladderBP24, ladderHP24 };
        ladder.setMode (ladderModes[juce::jlimit (1, 6, filterType)]);
        lastFilterType = filterType;
    }

    const auto at = (size_t) i;
    ladder.setCutoffFrequencyHz (controls.ladderCutoffHz[at]);
    ladder.setResonance (controls.ladderResonance[at]);
    ladder.setDrive (controls.ladderDrive[at]);

    ladder.processStereo (sumLeft, sumRight);

    // A filter that has blown up starts again from silence.
    if (! std::isfinite (sumLeft) || ! std::isfinite (sumRight))
    {
        ladder.reset();
        sumLeft = sumRight = 0.0f;
    }
}

void Player::addSendReturns (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    // Behind the limiter: the reverb hears the output, the plate the output and the reverb's return.
    const auto reverbSendLevel = valueOf (parameters.reverbSend, 0.0f) / 100.0f;
    const auto plateSendLevel = valueOf (parameters.plateSend, 0.0f) / 100.0f;

    sendReverb.setParameters (sendReverbParameters);

    for (int channel = 0; channel < 2; ++channel)
        reverbSendBuffer.addFrom (channel, 0, buffer, channel, 0, n, reverbSendLevel);

    if (const bool silentInput = peakOf (reverbSendBuffer, n) == 0.0f; reverbTail.asleep && silentInput)
    {
        sendReverb.advanceSilence (n);
    }
    else
    {
        reverbTail.asleep = false;
        sendReverb.processStereo (reverbSendBuffer.getWritePointer (0), reverbSendBuffer.getWritePointer (1), n);
        addReturn (buffer, reverbSendBuffer, n, [this] { sendReverb.reset(); });

        // Its output is no guide here: the reverb's guard against denormals rounds
        // its lines to steps of 2^-27, on which a quiet tail can circulate for
        // ever (seen at -112 dB at the output) instead of dying away. A tail
        // that has stopped decaying at such a level is over; so is one below
        // -120 dB. A frozen reverb is meant to ring on.
        if (silentInput && sendReverbParameters.freezeMode < 0.5f)
            settleTail (reverbTail.asleep, reverbTail.blocksToNextCheck,
                        [this, quietOutput = peakOf (reverbSendBuffer, n) < inaudibleLevel]
                        {
                            const auto peak = sendReverb.getLinePeak();
                            const bool stalled = peak <= reverbRoundingFloor && peak >= 0.98f * reverbTail.lastPeak;
                            reverbTail.lastPeak = peak;
                            return (quietOutput && peak < inaudibleLevel) || stalled;
                        },
                        [this] { sendReverb.reset(); });
        else
            reverbTail = { false, 0, std::numeric_limits<float>::max() };
    }

    for (int channel = 0; channel < 2; ++channel)
        plateSendBuffer.addFrom (channel, 0, buffer, channel, 0, n, plateSendLevel);

    if (const bool silentInput = peakOf (plateSendBuffer, n) == 0.0f; plateTail.asleep && silentInput)
    {
        plate.advanceSilence (n);
    }
    else
    {
        plateTail.asleep = false;

        // The plate runs over the whole buffer it is given: hand it this block's part only.
        juce::AudioBuffer<float> plateBlock (plateSendBuffer.getArrayOfWritePointers(), 2, n);
        plate.process (plateBlock);
        addReturn (buffer, plateSendBuffer, n, [] {});

        if (silentInput && peakOf (plateSendBuffer, n) < inaudibleLevel)
            settleTail (plateTail.asleep, plateTail.blocksToNextCheck,
                        [this] { return plate.holdsOnlyQuiet (inaudibleLevel); }, [this] { plate.clearTail(); });
        else
            plateTail.blocksToNextCheck = 0;
    }
}

//==============================================================================
void Player::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &sampleState)
        rebuildList (sampleSteps, sampleState, SampleRowReader { *sampleCache });
    else if (source == &amplitudeState)
        rebuildList (amplitudeSteps, amplitudeState, AmplitudeRowReader {});
    else if (source == &effectState)
        rebuildList (effectSteps, effectState, EffectRowReader {});
    else if (source == &filterState)
        rebuildList (filterSteps, filterState, FilterRowReader {});
    else if (source == &pitchState)
        rebuildList (pitchSteps, pitchState, PitchRowReader {});
    else if (source != &modulationState)
        return;

    // A per-step route names its row by id; a list whose rows moved moves it too.
    rebuildModulation();
}

void Player::rebuildModulation()
{
    routing.rebuild (modulationState.getState(),
                     { &sampleState, &amplitudeState, &effectState, &filterState, &pitchState });
}

void Player::rebuildAllLists()
{
    changeListenerCallback (&sampleState);
    changeListenerCallback (&amplitudeState);
    changeListenerCallback (&effectState);
    changeListenerCallback (&filterState);
    changeListenerCallback (&pitchState);
}

template <typename Record, typename Reader>
void Player::rebuildList (ListBuffers<Record>& buffers, ListStateBase& list, const Reader& reader)
{
    auto& slot = buffers.beginRebuild();
    const auto& listNode = list.getState();

    StepReaders::readListRule (listNode, list, slot.rule);

    // A cleared vector keeps its room, so a list that has not grown is refilled without reallocating.
    slot.records.clear();

    for (int i = 0; i < listNode.getNumChildren(); ++i)
    {
        const auto row = listNode.getChild (i);

        Record record;
        StepReaders::readStepBase (row, i, list, record);
        reader (row, record);
        slot.records.push_back (std::move (record));
    }

    if constexpr (std::is_same_v<Record, SampleStep>)
        makeInsertsFor (slot.records);

    buffers.publish();
}

void Player::makeInsertsFor (const std::vector<SampleStep>& steps)
{
    std::uint32_t kinds = 0;

    for (const auto& step : steps)
        if (isInsertKind (step.insertType))
            kinds |= 1u << step.insertType;

    // Kinds stay once made: a voice may still be playing through one.
    if ((kinds & ~insertKindsMade) == 0)
        return;

    for (auto& voice : standardPool)
        voice->makeInserts (kinds, sampleRate);

    for (auto& voice : stretchPool)
        voice->makeInserts (kinds, sampleRate);

    insertKindsMade |= kinds;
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

//==============================================================================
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

//==============================================================================
void Player::updateLfo (int index, bool routingPresent) noexcept
{
    auto& wrapper = parameters.getLfo (index);
    auto& lfo = wrapper.lfo;
    const int source = index + 1;

    if (wrapper.unipolar != nullptr)
        lfo.setUnipolar (wrapper.unipolar->get());

    if (wrapper.offset != nullptr)
        lfo.setOffset (valueOf (wrapper.offset, 0.0f) / 100.0);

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
        const auto tempo = std::isfinite (bpm) && bpm > 0.0 ? juce::jlimit (minimumBpm, maximumBpm, bpm) : 120.0;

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

double Player::modulationAt (List list, bool routingPresent, int slot) const noexcept
{
    return routingPresent ? routing.getModulation (positions[(size_t) list].load(), true, slot) : 0.0;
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

    placeReadWindow (voice, S, start, end, offset, loopLength, triggerPosition);

    voice.playMode = S.playMode;
    voice.sourceRate = dataReady && data->sampleRate > 0 ? (double) data->sampleRate : 44100.0;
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
    // looping modes last the whole step).
    const auto regionLength = (double) ((int) end - (int) start);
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
                              juce::int64 offset, int loopLength, juce::int64 triggerPosition) noexcept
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
                // Where the host's time puts the note inside the region; two
                // frames short of the end, so a region too short for that
                // starts at its beginning.
                const auto span = (juce::int64) ((double) end - s - 2.0);

                if (span > 0)
                    position = s + 1.0 + (double) (triggerPosition % span);
            }
            else if (S.bpm > 0.0 && std::isfinite (S.bpm))
            {
                const auto samplesPerBeat = (juce::int64) (60.0 * sampleRate / S.bpm);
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

//==============================================================================
void Player::publishNotePositions() noexcept
{
    auto& snapshot = noteSnapshots[(size_t) writingSnapshot];
    int numNotes = 0;

    for (auto* voice : activeVoices)
    {
        if (voice->isDone() || numNotes == (int) snapshot.notes.size())
            continue;

        snapshot.notes[(size_t) numNotes++] = { voice->getSampleId(), voice->position, voice->rowId };
    }

    snapshot.numNotes = numNotes;
    writingSnapshot = waitingSnapshot.exchange (writingSnapshot | snapshotFreshBit) & snapshotIndexMask;
    voicesSounding.store (! activeVoices.empty());
}

void Player::publishLfoOutputs() noexcept
{
    for (int lfo = 0; lfo < 5; ++lfo)
        lfoOutputs[(size_t) lfo].store (parameters.getLfo (lfo).lfo.getValue(), std::memory_order_relaxed);
}

double Player::getLfoOutput (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, 5) ? lfoOutputs[(size_t) index].load (std::memory_order_relaxed) : 0.0;
}

std::vector<NotePosition> Player::getNotePositions()
{
    if ((waitingSnapshot.load() & snapshotFreshBit) != 0)
        readingSnapshot = waitingSnapshot.exchange (readingSnapshot) & snapshotIndexMask;

    const auto& snapshot = noteSnapshots[(size_t) readingSnapshot];
    return { snapshot.notes.begin(), snapshot.notes.begin() + snapshot.numNotes };
}

} // namespace vxm
