#include "model/AmplitudeListState.h"

#include "plugin/VexmoreShared.h"

namespace vxm
{

AmplitudeListState::AmplitudeListState (juce::ValueTree listTree, juce::UndoManager* undoManagerToUse)
    : ListStateBase (listTree, undoManagerToUse)
{
}

void AmplitudeListState::addRow (int insertIndex)
{
    beginEdit();

    juce::ValueTree row (IDs::Row);
    row.setProperty (IDs::row_id, getNewRowId() + 1, nullptr);
    row.setProperty (IDs::follow_rule, 0, nullptr);
    row.setProperty (IDs::pan, 0.0, nullptr);
    row.setProperty (IDs::gain, 0.0, nullptr);
    row.setProperty (IDs::amp_attack, 0.01, nullptr);
    row.setProperty (IDs::amp_hold, 0.1, nullptr);
    row.setProperty (IDs::amp_decay, 0.1, nullptr);
    row.setProperty (IDs::amp_sustain, 1.0, nullptr);
    row.setProperty (IDs::amp_release, 0.1, nullptr);
    row.setProperty (IDs::fixed_length, true, nullptr);
    state.addChild (row, insertIndex, undoManager);

    rebuildRowIndex();
    sendChangeMessage();
}

void AmplitudeListState::setAttack (int index, double time)  { setEnvelopeProperty (index, IDs::amp_attack, time); }
void AmplitudeListState::setHold (int index, double time)    { setEnvelopeProperty (index, IDs::amp_hold, time); }
void AmplitudeListState::setDecay (int index, double time)   { setEnvelopeProperty (index, IDs::amp_decay, time); }
void AmplitudeListState::setRelease (int index, double time) { setEnvelopeProperty (index, IDs::amp_release, time); }
void AmplitudeListState::setSustain (int index, double level) { setRowProperty (index, IDs::amp_sustain, level); }
void AmplitudeListState::setPan (int index, double pan)       { setRowProperty (index, IDs::pan, pan); }
void AmplitudeListState::setGain (int index, double decibels) { setRowProperty (index, IDs::gain, decibels); }

double AmplitudeListState::getGain (int index) const
{
    return getRow (index).getProperty (IDs::gain, 0.0);
}

bool AmplitudeListState::getFixedLength (int index) const
{
    return getRow (index).getProperty (IDs::fixed_length, true);
}

void AmplitudeListState::setFixedLength (int index, bool fixedLength)
{
    setEnvelopeProperty (index, IDs::fixed_length, fixedLength);
}

void AmplitudeListState::getRowData (int index, AmplitudeRowData& data) const
{
    const auto row = getRow (index);
    data.attack = row.getProperty (IDs::amp_attack, 0.0);
    data.hold = row.getProperty (IDs::amp_hold, 0.0);
    data.decay = row.getProperty (IDs::amp_decay, 0.01);
    data.sustain = row.getProperty (IDs::amp_sustain, 1.0);
    data.release = row.getProperty (IDs::amp_release, 0.01);
    data.gain = row.getProperty (IDs::gain, 0.0);
    data.pan = row.getProperty (IDs::pan, 0.0);
    data.fixedLength = row.getProperty (IDs::fixed_length, true);
}

void AmplitudeListState::normaliseEnvelope (juce::ValueTree row)
{
    scaleEnvelopeToStep (row, IDs::amp_attack, IDs::amp_hold, IDs::amp_decay, IDs::amp_release);
}

void AmplitudeListState::setEnvelopeProperty (int index, const juce::Identifier& property, const juce::var& value)
{
    auto row = getRow (index);
    beginEdit();
    writeProperty (row, property, value);
    normaliseEnvelope (row);
    sendChangeMessage();
}

} // namespace vxm
