// Mirroring the document's lists into the step records the audio thread
// reads, and making the voices' inserts a list asks for before it is handed
// over. Message thread: the lists' broadcasts and the Player's prepare.

#include "engine/Player.h"

#include "engine/VoiceInserts.h"
#include "model/AmplitudeListState.h"
#include "model/EffectListState.h"
#include "model/FilterListState.h"
#include "model/ModulationState.h"
#include "model/PitchListState.h"
#include "model/SampleListState.h"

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
