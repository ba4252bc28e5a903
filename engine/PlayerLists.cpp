// Mirroring the document's lists into the step records the audio thread
// reads, and making the voices' inserts a list asks for before it is handed
// over, and letting go of the sample data a superseded list held. Message
// thread: the lists' broadcasts, the Player's prepare and the cache's sweeps.

#include "engine/Player.h"

#include "engine/VoiceInserts.h"
#include "model/AmplitudeListState.h"
#include "model/EffectListState.h"
#include "model/FilterListState.h"
#include "model/ModulationState.h"
#include "model/PitchListState.h"
#include "model/SampleListState.h"

#include <algorithm>
#include <type_traits>

namespace vxm
{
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

    if constexpr (std::is_same_v<Record, SampleStep>)
        noteListedSamples (slot.records);
}

void Player::noteListedSamples (const std::vector<SampleStep>& steps)
{
    std::vector<juce::int64> ids;
    ids.reserve (steps.size());

    for (const auto& step : steps)
        ids.push_back (step.sampleId);

    std::sort (ids.begin(), ids.end());
    ids.erase (std::unique (ids.begin(), ids.end()), ids.end());

    // An edit that keeps every file (a knob on a row) lets nothing go. The
    // files of a document replaced before its list was built here were never
    // listed: the requests that brought them call for a sweep too.
    const bool someGone = ! std::includes (ids.begin(), ids.end(), listedSampleIds.begin(), listedSampleIds.end());
    listedSampleIds = std::move (ids);

    if (someGone || sampleCache->hasUnsettledRequests())
        sampleCache->releaseUnheldSoon();
}

bool Player::releaseSupersededSamples()
{
    // A host that stopped asking for blocks (engine stopped, track off, the
    // plug-in suspended) would otherwise keep the old document's audio until
    // it plays again.
    sampleSteps.takePendingWhileUnread();
    const bool listTaken = sampleSteps.clearSuperseded();

    const auto listed = [this] (juce::int64 id)
    { return id == 0 || std::binary_search (listedSampleIds.begin(), listedSampleIds.end(), id); };

    bool voicesHoldUnlisted = false;

    for (const auto& voice : standardPool)
        voicesHoldUnlisted = voicesHoldUnlisted || ! listed (voice->getSampleId());

    for (const auto& voice : stretchPool)
        voicesHoldUnlisted = voicesHoldUnlisted || ! listed (voice->getSampleId());

    return ! listTaken || voicesHoldUnlisted;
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

} // namespace vxm
