// One block, from the host's call down: the block-start reads, the shortcut
// for a block in which nothing can sound, the sample loop that runs the clock
// and catches the voices up, and what the editor reads once the block is done.
// Audio thread.

#include "engine/Player.h"

#include "engine/PlayerParameterReads.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vxm
{
namespace
{
    using PlayerParameterReads::valueOf;
    using PlayerParameterReads::choiceOf;
    using PlayerParameterReads::minimumBpm;
    using PlayerParameterReads::maximumBpm;
} // namespace

void Player::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi,
                      juce::int64 samplePosition, bool playing)
{
    const int total = buffer.getNumSamples();
    const int preparedSize = reverbSendBuffer.getNumSamples();
    transportRunning.store (playing, std::memory_order_relaxed);

    // Hosts prepare before they play; a block that comes earlier is answered with silence.
    if (buffer.getNumChannels() < 2 || preparedSize <= 0)
    {
        buffer.clear();
        takePendingLists();
        publishNotePositions();
        finishListReads();
        return;
    }

    if (total <= preparedSize)
    {
        renderBlock (buffer, midi.cbegin(), midi.cend(), 0, samplePosition, playing);
        finishListReads();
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
    finishListReads();
}

void Player::renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBufferIterator firstEvent,
                          juce::MidiBufferIterator endEvent, int eventOffset, juce::int64 samplePosition,
                          bool playing) noexcept
{
    const int n = buffer.getNumSamples();

    //==============================================================================
    // Block start
    BlockSettings block;
    block.tick = startBlockClock();

    takePendingLists();

    // A matrix without routes sums to 0 everywhere: nothing need ask it.
    block.routingPresent = routing.hasRoutes();

    startBlockRamps (n);
    setSendsForBlock();
    readBlockParameters (block);
    startBlockLfos (block);

    //==============================================================================
    // A block in which nothing can sound costs next to nothing.
    if (isQuiet ({ n, samplePosition, playing, firstEvent != endEvent, block.autoAdvance,
                   std::find (block.lfoModulated.begin(), block.lfoModulated.end(), true) != block.lfoModulated.end(),
                   block.filterType, block.safetyLimit, block.routingPresent }))
    {
        skipQuietBlock (buffer, n, block.safetyLimit);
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
    BlockEvents events { firstEvent, endEvent, eventOffset };
    bool noteOnSeen = false;

    for (int i = 0; i < n; ++i)
        runSample (i, samplePosition + i, playing, block, events, noteOnSeen);

    for (int lfo = 0; lfo < 5; ++lfo)
        catchUpLfo (lfo, n);

    renderVoicesUpTo (n);
    mixBlock (buffer, block.filterType, block.masterGain, block.safetyLimit);

    addSendReturns (buffer, n);

    returnFinishedVoices();
    publishNotePositions();
    publishLfoOutputs();
}

double Player::startBlockClock() noexcept
{
    // A tempo of 0 or less (or none at all) would make the grid divide by zero.
    const auto tempo = std::isfinite (bpm) && bpm > 0.0 ? juce::jlimit (minimumBpm, maximumBpm, bpm) : 120.0;
    const int timingIndex = choiceOf (parameters.timing, 0);
    auto tick = 60.0 * sampleRate / (4.0 * tempo) / 4.0;

    if (timingIndex == 1)
        tick *= 2.0 / 3.0;
    else if (timingIndex == 2)
        tick *= 1.5;

    tickLength.store (tick);

    return tick;
}

void Player::startBlockRamps (int n) noexcept
{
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

    startRamp (ramps.filterOffset, filterOffsetStart, valueOf (parameters.filterOffset, 0.0f) * filterOffsetRange);
    startRamp (ramps.delayTime, delayTimeStart, valueOf (parameters.delayTime, 1000.0f));
    startRamp (ramps.delayFeedback, delayFeedbackStart, valueOf (parameters.delayFeedback, 0.0f));
    startRamp (ramps.cutoff, cutoffStart, valueOf (parameters.filterCutoff, 70.0f));
    startRamp (ramps.resonance, resonanceStart, valueOf (parameters.filterResonance, 0.0f));
    startRamp (ramps.drive, driveStart, valueOf (parameters.filterDrive, 0.0f));
    startRamp (ramps.limiterHold, limiterHoldStart, valueOf (parameters.safetyLimitHold, 10.0f) / 1000.0f);
    startRamp (ramps.limiterRelease, limiterReleaseStart, valueOf (parameters.safetyLimitRelease, 10.0f) / 1000.0f);

    // The wheels glide from where the last block began to where it ended.
    startRamp (ramps.pitchWheel, pitchWheelStart, pitchBend);
    startRamp (ramps.modWheel, modWheelStart, modWheel);
}

void Player::setSendsForBlock() noexcept
{
    sendReverbParameters.roomSize = valueOf (parameters.reverbSize, 0.5f);
    sendReverbParameters.damping = valueOf (parameters.reverbDamping, 0.0f);
    sendReverbParameters.width = valueOf (parameters.reverbWidth, 0.666f);
    sendReverbParameters.freezeMode = valueOf (parameters.reverbFreeze, false) ? 1.0f : 0.0f;

    plate.setParameters (valueOf (parameters.plateSize, 1.0f), valueOf (parameters.plateDecay, 0.5f),
                         valueOf (parameters.platePredelay, 0.0f), valueOf (parameters.plateLowpass, 16000.0f),
                         valueOf (parameters.plateDamping, 16000.0f));

    delay.setPingPong (valueOf (parameters.delayPingPong, false));
}

void Player::readBlockParameters (BlockSettings& block) const noexcept
{
    block.autoAdvance = valueOf (parameters.autoAdvance, true);
    block.arpMode = choiceOf (parameters.arpMode, 0);
    block.arpOctaves = parameters.arpOctaves != nullptr ? parameters.arpOctaves->get() : 0;
    block.filterType = choiceOf (parameters.filterType, 0);
    block.filterEnvAmount = (double) valueOf (parameters.filterEnvAmount, 0.0f);
    block.delaySendLevel = (double) valueOf (parameters.delaySend, 0.0f) / 100.0;
    block.delaySync = valueOf (parameters.delaySync, false);
    const auto gainDecibels = valueOf (parameters.gain, 0.0f);
    block.masterGain = gainDecibels > -100.0f ? std::pow (10.0f, gainDecibels / 20.0f) : 0.0f;
    block.safetyLimit = valueOf (parameters.safetyLimit, true);
}

void Player::startBlockLfos (BlockSettings& block) noexcept
{
    // The LFOs take their parameters here; those fed by a route again at every sample.
    for (int lfo = 0; lfo < 5; ++lfo)
    {
        updateLfo (lfo, block.routingPresent);

        if (const auto* table = routing.getCurrentTable(); block.routingPresent && table != nullptr)
            for (const int slot : { Modulation::Slot::ofLfoSpeed (lfo + 1), Modulation::Slot::ofLfoAmount (lfo + 1),
                                    Modulation::Slot::ofLfoSlew (lfo + 1) })
                block.lfoModulated[(size_t) lfo] = block.lfoModulated[(size_t) lfo] || ! table->slots[(size_t) slot].empty();

        lfoPerSample[(size_t) lfo] = block.lfoModulated[(size_t) lfo] || (block.routingPresent && routing.readsLfo (lfo));
        lfoCaughtUpTo[(size_t) lfo] = 0;
    }
}

void Player::runSample (int i, juce::int64 now, bool playing, const BlockSettings& block, BlockEvents& events,
                        bool& noteOnSeen) noexcept
{
    sampleInBlock = i;

    // Parameters hold still within a block; only a modulated LFO changes per sample.
    for (int lfo = 0; lfo < 5; ++lfo)
        if (block.lfoModulated[(size_t) lfo])
            updateLfo (lfo, block.routingPresent);

    // Song start: the host passes its time zero while playing.
    if (playing && now == 0)
        for (int lfo = 0; lfo < 5; ++lfo)
        {
            catchUpLfo (lfo, i);
            parameters.getLfo (lfo).lfo.resetPhase();
        }

    controls.pitch[(size_t) i] = block.routingPresent ? routing.getPitchModulation (positions[pitchList].load()) : 0.0;

    // MIDI at this sample. An event stamped before the block's start is
    // taken at its first sample rather than holding up the rest.
    if (events.next != events.end && (*events.next).samplePosition - events.offset <= i)
        renderVoicesUpTo (i);

    for (; events.next != events.end && (*events.next).samplePosition - events.offset <= i; ++events.next)
    {
        const auto event = *events.next;

        // Only channel messages play the instrument. A longer one (system
        // exclusive) is passed over unread: its MidiMessage would be built
        // on the heap.
        if (event.numBytes > 3)
            continue;

        handleMidiMessage (event.getMessage(), block.arpMode, noteOnSeen);
    }

    pitchBend = ramps.pitchWheel.getNextValue();
    modWheel = ramps.modWheel.getNextValue();

    // Bounded below, so a Free step that nobody follows cannot wrap around.
    freeCountdown = juce::jmax (freeCountdown - 1, std::numeric_limits<int>::min() / 2);

    if (holdOff > 0)
        --holdOff;

    runStepClock (now, block.tick, block.autoAdvance, noteOnSeen, block.arpMode, block.arpOctaves, block.routingPresent);

    delaySettingsForSample (i, block.tick, block.delaySync, block.routingPresent);
    controlsForSample (i, block.filterType, block.filterEnvAmount, block.delaySendLevel, block.routingPresent);

    for (int lfo = 0; lfo < 5; ++lfo)
        if (lfoPerSample[(size_t) lfo])
            parameters.getLfo (lfo).lfo.advance();

    if (useFixedLengthFilterEnv)
        fixedLengthFilterEnv.advance();
    else
        freeTimeFilterEnv.advance();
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

} // namespace vxm
