#pragma once

#include "model/ListStateBase.h"

namespace vxm
{

/** One amplitude row as the editors read it. The defaults are the record
    shown when no single amplitude row is selected. */
struct AmplitudeRowData
{
    double attack = 0.0;
    double hold = 0.0;
    double decay = 0.0;
    double sustain = 1.0;
    double release = 0.0;
    double gain = 1.0;
    double pan = 0.0;
    bool fixedLength = true;
};

/** The "AmplitudeList": each step's AHDSR envelope, gain and pan.

    With "fixed_length" on, the envelope times are fractions of the step and
    every envelope setter keeps their sum at most 1, inside its own
    transaction. Every setter is one undo transaction and one broadcast.
*/
class AmplitudeListState : public ListStateBase
{
public:
    AmplitudeListState (juce::ValueTree listTree, juce::UndoManager* undoManager);

    /** Inserts a row with the list's defaults; -1 or a position past the end appends. */
    void addRow (int insertIndex);

    void setAttack (int index, double time);
    void setHold (int index, double time);
    void setDecay (int index, double time);
    void setRelease (int index, double time);
    void setSustain (int index, double level);
    void setPan (int index, double pan);
    void setGain (int index, double decibels);
    double getGain (int index) const;
    bool getFixedLength (int index) const;
    void setFixedLength (int index, bool fixedLength);

    void getRowData (int index, AmplitudeRowData& data) const;
    /** Scales the four times down to a sum of 1 when a fixed-length row overruns its step. */
    void normaliseEnvelope (juce::ValueTree row);

private:
    void setEnvelopeProperty (int index, const juce::Identifier& property, const juce::var& value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmplitudeListState)
};

} // namespace vxm
