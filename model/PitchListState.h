#pragma once

#include "model/EnvelopeListState.h"

namespace vxm
{

/** One pitch row as the editors read it. The defaults are the record shown
    when no single pitch row is selected. */
struct PitchRowData
{
    double pitch = 60.0;
    double attack = 0.0;
    double hold = 0.0;
    double decay = 0.0;
    double sustain = 1.0;
    double release = 0.0;
    double envAmount = 0.0;
    bool fixedLength = true;
};

/** The "PitchList": each step's note number and pitch envelope
    ("pitch_attack" ... "pitch_release"). Every setter is one undo
    transaction and one broadcast.
*/
class PitchListState : public EnvelopeListState
{
public:
    PitchListState (juce::ValueTree listTree, juce::UndoManager* undoManager);

    /** Inserts a row with the list's defaults; -1 or a position past the end appends. */
    void addRow (int insertIndex);

    void setPitch (int index, double noteNumber);
    // Both write "pitch_env_amount": the Controller uses the first for the
    // selection and the second for a single row.
    void setEnvAmount (int index, double amount);
    void setPitchEnvAmount (int index, double amount);
    double getEnvAmount (int index) const;

    void getRowData (int index, PitchRowData& data) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchListState)
};

} // namespace vxm
