#include "model/EffectListState.h"

#include "plugin/VexmoreShared.h"

namespace vxm
{

EffectListState::EffectListState (juce::ValueTree listTree, juce::UndoManager* undoManagerToUse)
    : ListStateBase (listTree, undoManagerToUse)
{
}

void EffectListState::addRow (int insertIndex)
{
    beginEdit();

    juce::ValueTree row (IDs::Row);
    row.setProperty (IDs::row_id, getNewRowId() + 1, nullptr);
    row.setProperty (IDs::follow_rule, 0, nullptr);
    row.setProperty (IDs::delay_send, 0.0, nullptr);
    row.setProperty (IDs::reverb_send, 0.0, nullptr);
    row.setProperty (IDs::plate_send, 0.0, nullptr);
    state.addChild (row, insertIndex, undoManager);

    rebuildRowIndex();
    sendChangeMessage();
}

void EffectListState::setDelaySend (int index, double percent)  { setRowProperty (index, IDs::delay_send, percent); }
void EffectListState::setReverbSend (int index, double percent) { setRowProperty (index, IDs::reverb_send, percent); }
void EffectListState::setPlateSend (int index, double percent)  { setRowProperty (index, IDs::plate_send, percent); }

void EffectListState::getRowData (int index, EffectRowData& data) const
{
    const auto row = getRow (index);
    data.delaySend = row.getProperty (IDs::delay_send, 0.0);
    data.reverbSend = row.getProperty (IDs::reverb_send, 0.0);
    data.plateSend = row.getProperty (IDs::plate_send, 0.0);
}

} // namespace vxm
