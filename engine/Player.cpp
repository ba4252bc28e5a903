// The Player's set-up: construction, the host's prepare and the first build of
// the lists. Message thread, or the host's thread for prepare while no block
// runs. The block itself is in PlayerBlock.cpp and the stages it calls in
// PlayerClock.cpp, PlayerVoices.cpp and PlayerMix.cpp; the lists' mirroring is
// in PlayerLists.cpp.

#include "engine/Player.h"

#include "engine/PlayerParameterReads.h"
#include "model/Controller.h"

namespace vxm
{
namespace
{
    using PlayerParameterReads::valueOf;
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
    sampleCache->addHolder (*this);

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

    // The records and voices go with this Player; the audio only they held is
    // released by a sweep that follows, on the message thread.
    sampleCache->removeHolder (*this);
    sampleCache->releaseUnheldSoon();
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

    // A voice cut off here would otherwise keep its sample until it is reused.
    for (auto& voice : standardPool)
    {
        voice->setSampleRate (newSampleRate);
        voice->prepareInserts (newSampleRate);
        voice->setAudioData (nullptr);
        standardFree.push_back (voice.get());
    }

    for (auto& voice : stretchPool)
    {
        voice->setSampleRate (newSampleRate);
        voice->prepareInserts (newSampleRate);
        voice->setAudioData (nullptr);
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

//==============================================================================
// The editor's reads, from the message thread.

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
