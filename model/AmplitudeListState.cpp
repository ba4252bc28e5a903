/*
 * Ties the shared envelope list to the amplitude properties and adds gain and pan. Edits go
 * through the base's insertNewRow and setRowProperty, and getRowData reads a row back into the
 * editors' record.
 */
#include "model/AmplitudeListState.h"

#include "plugin/VexmoreShared.h"

namespace vxm
{

namespace
{
// Tells the base which properties of a row hold its envelope, in the order attack, hold, decay,
// sustain, release; swapping two would swap their meaning.
const EnvelopeProperties amplitudeEnvelope { IDs::amp_attack, IDs::amp_hold, IDs::amp_decay,
                                             IDs::amp_sustain, IDs::amp_release };
} // namespace

AmplitudeListState::AmplitudeListState (juce::ValueTree listTree, juce::UndoManager* undoManagerToUse)
    : EnvelopeListState (listTree, undoManagerToUse, amplitudeEnvelope)
{
}

void AmplitudeListState::addRow (int insertIndex)
{
    insertNewRow (insertIndex, { { IDs::pan, 0.0 },
                                 { IDs::gain, 0.0 },
                                 { IDs::amp_attack, 0.01 },
                                 { IDs::amp_hold, 0.1 },
                                 { IDs::amp_decay, 0.1 },
                                 { IDs::amp_sustain, 1.0 },
                                 { IDs::amp_release, 0.1 },
                                 { IDs::fixed_length, true } });
}

void AmplitudeListState::setPan (int index, double pan)       { setRowProperty (index, IDs::pan, pan); }
void AmplitudeListState::setGain (int index, double decibels) { setRowProperty (index, IDs::gain, decibels); }

double AmplitudeListState::getGain (int index) const
{
    // A row without the property reads as 0.0 decibels, the same gain addRow gives a new one.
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
