#include "model/PitchListState.h"

#include "plugin/VexmoreShared.h"

namespace vxm
{

namespace
{
const EnvelopeProperties pitchEnvelope { IDs::pitch_attack, IDs::pitch_hold, IDs::pitch_decay,
                                         IDs::pitch_sustain, IDs::pitch_release };
} // namespace

PitchListState::PitchListState (juce::ValueTree listTree, juce::UndoManager* undoManagerToUse)
    : EnvelopeListState (listTree, undoManagerToUse, pitchEnvelope)
{
}

void PitchListState::addRow (int insertIndex)
{
    beginEdit();

    juce::ValueTree row (IDs::Row);
    row.setProperty (IDs::row_id, getNewRowId() + 1, nullptr);
    row.setProperty (IDs::follow_rule, 0, nullptr);
    row.setProperty (IDs::pitch, 60.0, nullptr);
    row.setProperty (IDs::pitch_attack, 0.1, nullptr);
    row.setProperty (IDs::pitch_hold, 0.1, nullptr);
    row.setProperty (IDs::pitch_decay, 0.1, nullptr);
    row.setProperty (IDs::pitch_sustain, 1.0, nullptr);
    row.setProperty (IDs::pitch_release, 0.1, nullptr);
    row.setProperty (IDs::pitch_env_amount, 0.0, nullptr);
    row.setProperty (IDs::fixed_length, true, nullptr);
    state.addChild (row, insertIndex, undoManager);

    rebuildRowIndex();
    sendChangeMessage();
}

void PitchListState::setPitch (int index, double noteNumber)      { setRowProperty (index, IDs::pitch, noteNumber); }
void PitchListState::setEnvAmount (int index, double amount)      { setRowProperty (index, IDs::pitch_env_amount, amount); }
void PitchListState::setPitchEnvAmount (int index, double amount) { setRowProperty (index, IDs::pitch_env_amount, amount); }

double PitchListState::getEnvAmount (int index) const
{
    return getRow (index).getProperty (IDs::pitch_env_amount, 1.0);
}

void PitchListState::getRowData (int index, PitchRowData& data) const
{
    const auto row = getRow (index);
    data.pitch = row.getProperty (IDs::pitch, 60.0);
    readEnvelope (row, data);
    data.envAmount = row.getProperty (IDs::pitch_env_amount, 0.0);
}

} // namespace vxm
