#include "model/AmplitudeListState.h"

#include "plugin/VexmoreShared.h"

namespace vxm
{

namespace
{
const EnvelopeProperties amplitudeEnvelope { IDs::amp_attack, IDs::amp_hold, IDs::amp_decay,
                                             IDs::amp_sustain, IDs::amp_release };
} // namespace

AmplitudeListState::AmplitudeListState (juce::ValueTree listTree, juce::UndoManager* undoManagerToUse)
    : EnvelopeListState (listTree, undoManagerToUse, amplitudeEnvelope)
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

void AmplitudeListState::setPan (int index, double pan)       { setRowProperty (index, IDs::pan, pan); }
void AmplitudeListState::setGain (int index, double decibels) { setRowProperty (index, IDs::gain, decibels); }

double AmplitudeListState::getGain (int index) const
{
    return getRow (index).getProperty (IDs::gain, 0.0);
}

void AmplitudeListState::getRowData (int index, AmplitudeRowData& data) const
{
    const auto row = getRow (index);
    readEnvelope (row, data);
    data.gain = row.getProperty (IDs::gain, 0.0);
    data.pan = row.getProperty (IDs::pan, 0.0);
}

} // namespace vxm
