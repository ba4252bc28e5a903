#include "model/PitchListState.h"

#include "plugin/VexmoreShared.h"

namespace vxm
{

PitchListState::PitchListState (juce::ValueTree listTree, juce::UndoManager* undoManagerToUse)
    : ListStateBase (listTree, undoManagerToUse)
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

void PitchListState::setPitch (int index, double noteNumber)    { setRowProperty (index, IDs::pitch, noteNumber); }
void PitchListState::setAttack (int index, double time)         { setEnvelopeProperty (index, IDs::pitch_attack, time); }
void PitchListState::setHold (int index, double time)           { setEnvelopeProperty (index, IDs::pitch_hold, time); }
void PitchListState::setDecay (int index, double time)          { setEnvelopeProperty (index, IDs::pitch_decay, time); }
void PitchListState::setRelease (int index, double time)        { setEnvelopeProperty (index, IDs::pitch_release, time); }
void PitchListState::setSustain (int index, double level)       { setRowProperty (index, IDs::pitch_sustain, level); }
void PitchListState::setEnvAmount (int index, double amount)    { setRowProperty (index, IDs::pitch_env_amount, amount); }
void PitchListState::setPitchEnvAmount (int index, double amount) { setRowProperty (index, IDs::pitch_env_amount, amount); }

double PitchListState::getEnvAmount (int index) const
{
    return getRow (index).getProperty (IDs::pitch_env_amount, 1.0);
}

bool PitchListState::getFixedLength (int index) const
{
    return getRow (index).getProperty (IDs::fixed_length, true);
}

void PitchListState::setFixedLength (int index, bool fixedLength)
{
    setEnvelopeProperty (index, IDs::fixed_length, fixedLength);
}

void PitchListState::getRowData (int index, PitchRowData& data) const
{
    const auto row = getRow (index);
    data.pitch = row.getProperty (IDs::pitch, 60.0);
    data.attack = row.getProperty (IDs::pitch_attack, 0.0);
    data.hold = row.getProperty (IDs::pitch_hold, 0.0);
    data.decay = row.getProperty (IDs::pitch_decay, 0.01);
    data.sustain = row.getProperty (IDs::pitch_sustain, 1.0);
    data.release = row.getProperty (IDs::pitch_release, 0.01);
    data.envAmount = row.getProperty (IDs::pitch_env_amount, 0.0);
    data.fixedLength = row.getProperty (IDs::fixed_length, true);
}

void PitchListState::normaliseEnvelope (juce::ValueTree row)
{
    scaleEnvelopeToStep (row, IDs::pitch_attack, IDs::pitch_hold, IDs::pitch_decay, IDs::pitch_release);
}

void PitchListState::setEnvelopeProperty (int index, const juce::Identifier& property, const juce::var& value)
{
    auto row = getRow (index);
    beginEdit();
    writeProperty (row, property, value);
    normaliseEnvelope (row);
    sendChangeMessage();
}

} // namespace vxm
