#pragma once

#include "model/ListStateBase.h"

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

/** The "PitchList": each step's note number and pitch envelope.

    With "fixed_length" on, the envelope times are fractions of the step and
    every envelope setter keeps their sum at most 1, inside its own
    transaction. Every setter is one undo transaction and one broadcast.
*/
class PitchListState : public ListStateBase
{
public:
    PitchListState (juce::ValueTree listTree, juce::UndoManager* undoManager);

    /** Inserts a row with the list's defaults; -1 or a position past the end appends. */
    void addRow (int insertIndex);

    void setPitch (int index, double noteNumber);
    void setAttack (int index, double time);
    void setHold (int index, double time);
    void setDecay (int index, double time);
    void setRelease (int index, double time);
    void setSustain (int index, double level);
    // Both write "pitch_env_amount": the Controller uses the first for the
    // selection and the second for a single row.
    void setEnvAmount (int index, double amount);
    void setPitchEnvAmount (int index, double amount);
    double getEnvAmount (int index) const;
    bool getFixedLength (int index) const;
    void setFixedLength (int index, bool fixedLength);

    void getRowData (int index, PitchRowData& data) const;
    /** Scales the four times down to a sum of 1 when a fixed-length row overruns its step. */
    void normaliseEnvelope (juce::ValueTree row);

private:
    void setEnvelopeProperty (int index, const juce::Identifier& property, const juce::var& value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchListState)
};

} // namespace vxm
