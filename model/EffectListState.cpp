/*
 * Stores each step's three send levels as properties of a row, leaving the insertion and the
 * writes to ListStateBase and reading them back as one record.
 */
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
    insertNewRow (insertIndex, { { IDs::delay_send, 0.0 },
                                 { IDs::reverb_send, 0.0 },
                                 { IDs::plate_send, 0.0 } });
}

void EffectListState::setDelaySend (int index, double percent)  { setRowProperty (index, IDs::delay_send, percent); }
void EffectListState::setReverbSend (int index, double percent) { setRowProperty (index, IDs::reverb_send, percent); }
void EffectListState::setPlateSend (int index, double percent)  { setRowProperty (index, IDs::plate_send, percent); }

void EffectListState::getRowData (int index, EffectRowData& data) const
{
    // The fallbacks equal the values addRow writes, so a row that lacks a send reads as 0, the
    // same as a new row.
    const auto row = getRow (index);
    data.delaySend = row.getProperty (IDs::delay_send, 0.0);
    data.reverbSend = row.getProperty (IDs::reverb_send, 0.0);
    data.plateSend = row.getProperty (IDs::plate_send, 0.0);
}

} // namespace vxm
