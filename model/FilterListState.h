#pragma once

#include "model/ListStateBase.h"

namespace vxm
{

/** One filter row as the editors read it. The defaults are the record shown
    when no single filter row is selected. */
struct FilterRowData
{
    double attack = 0.0;
    double hold = 0.0;
    double decay = 0.0;
    double sustain = 1.0;
    double release = 0.0;
    int type = 0;
    double cutoff = 70.0; // cutoff scale 0 to 140
    double res = 0.0;
    double envAmount = 0.0;
    bool fixedLength = true;
};

/** The "FilterList": each step's voice filter (type, cutoff, resonance) and
    its envelope.

    With "fixed_length" on, the envelope times are fractions of the step and
    every envelope setter keeps their sum at most 1, inside its own
    transaction. Every setter is one undo transaction and one broadcast.
*/
class FilterListState : public ListStateBase
{
public:
    FilterListState (juce::ValueTree listTree, juce::UndoManager* undoManager);

    /** Inserts a row with the list's defaults; -1 or a position past the end appends. */
    void addRow (int insertIndex);

    void setAttack (int index, double time);
    void setHold (int index, double time);
    void setDecay (int index, double time);
    void setRelease (int index, double time);
    void setSustain (int index, double level);
    double getCutoff (int index) const;
    void setCutoff (int index, double cutoff);
    void setResonance (int index, double resonance);
    // Both write "filter_env_amount": the Controller uses the first for the
    // selection and the second for a single row.
    void setEnvAmount (int index, double amount);
    void setFilterEnvAmount (int index, double amount);
    double getEnvAmount (int index) const;
    void setFilterType (int index, int filterType);
    int getFilterType (int index) const;
    bool getFixedLength (int index) const;
    void setFixedLength (int index, bool fixedLength);

    void getRowData (int index, FilterRowData& data) const;
    /** Scales the four times down to a sum of 1 when a fixed-length row overruns its step. */
    void normaliseEnvelope (juce::ValueTree row);

private:
    void setEnvelopeProperty (int index, const juce::Identifier& property, const juce::var& value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterListState)
};

} // namespace vxm
