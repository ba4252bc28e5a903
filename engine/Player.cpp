#include "engine/Player.h"

#include "model/Controller.h"

namespace vxm
{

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

    heldNotes.ensureStorageAllocated (128);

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
        standardFree.push_back (voice.get());
    }

    for (auto& voice : stretchPool)
    {
        voice->setSampleRate (newSampleRate);
        stretchFree.push_back (voice.get());
    }

    for (int i = 0; i < 5; ++i)
        parameters.getLfo (i).prepare (newSampleRate);

    reverbSendBuffer.setSize (2, blockSize);
    plateSendBuffer.setSize (2, blockSize);

    plate.prepare (newSampleRate);
    sendReverb.setSampleRate (newSampleRate);
    sendReverb.reset();
    delay.prepare (newSampleRate, blockSize);

    heldNotes.clear();

    ladder.prepare ({ newSampleRate, (juce::uint32) juce::jmax (1, blockSize), 2 });
    ladder.reset();

    rebuildAllLists();

    const auto valueOf = [] (const juce::AudioParameterFloat* parameter, float fallback)
    {
        return parameter != nullptr ? parameter->get() : fallback;
    };

    delayTimeStart = valueOf (parameters.delayTime, delayTimeStart);
    delayFeedbackStart = valueOf (parameters.delayFeedback, delayFeedbackStart);
    pitchWheelStart = pitchBend;
    modWheelStart = modWheel;
    cutoffStart = valueOf (parameters.filterCutoff, cutoffStart);
    resonanceStart = valueOf (parameters.filterResonance, resonanceStart);
    driveStart = valueOf (parameters.filterDrive, driveStart);

    publishNotePositions();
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
    juce::ignoreUnused (buffer, midi, samplePosition, playing);

    takePendingLists();

    publishNotePositions();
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

    buffers.publish();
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

std::vector<NotePosition> Player::getNotePositions()
{
    if ((waitingSnapshot.load() & snapshotFreshBit) != 0)
        readingSnapshot = waitingSnapshot.exchange (readingSnapshot) & snapshotIndexMask;

    const auto& snapshot = noteSnapshots[(size_t) readingSnapshot];
    return { snapshot.notes.begin(), snapshot.notes.begin() + snapshot.numNotes };
}

} // namespace vxm
