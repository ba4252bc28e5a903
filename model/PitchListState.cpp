/*
 * Keeps the pitch rows of the document and reads them back as records for the editors. A new row
 * gets its whole set of values in one insert, later changes go through setRowProperty one value at
 * a time, and reading supplies a fallback for whatever a row lacks.
 */
#include "model/PitchListState.h"

#include "plugin/VexmoreShared.h"

namespace vxm
{

namespace
{
// Names the row properties that make up this list's envelope; the constructor hands them to the
// base class, so addRow must fill the same five.
const EnvelopeProperties pitchEnvelope { IDs::pitch_attack, IDs::pitch_hold, IDs::pitch_decay,
                                         IDs::pitch_sustain, IDs::pitch_release };
} // namespace

PitchListState::PitchListState (juce::ValueTree listTree, juce::UndoManager* undoManagerToUse)
    : EnvelopeListState (listTree, undoManagerToUse, pitchEnvelope)
{
}

void PitchListState::addRow (int insertIndex)
{
    insertNewRow (insertIndex, { { IDs::pitch, 60.0 },
                                 { IDs::pitch_attack, 0.1 },
                                 { IDs::pitch_hold, 0.1 },
                                 { IDs::pitch_decay, 0.1 },
                                 { IDs::pitch_sustain, 1.0 },
                                 { IDs::pitch_release, 0.1 },
                                 { IDs::pitch_env_amount, 0.0 },
                                 { IDs::fixed_length, true } });
}

void PitchListState::setPitch (int index, double noteNumber)      { setRowProperty (index, IDs::pitch, noteNumber); }
void PitchListState::setEnvAmount (int index, double amount)      { setRowProperty (index, IDs::pitch_env_amount, amount); }
void PitchListState::setPitchEnvAmount (int index, double amount) { setRowProperty (index, IDs::pitch_env_amount, amount); }

double PitchListState::getEnvAmount (int index) const
{
    // The 1.0 answers only for a row that lacks the property: addRow stores 0.0 in the rows it
    // makes.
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
