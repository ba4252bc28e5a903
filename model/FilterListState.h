#pragma once

#include "model/EnvelopeListState.h"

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
    its envelope ("filter_attack" ... "filter_release"). Every setter is one
    undo transaction and one broadcast.
*/
class FilterListState : public EnvelopeListState
{
public:
    FilterListState (juce::ValueTree listTree, juce::UndoManager* undoManager);

    /** Inserts a row with the list's defaults; -1 or a position past the end appends. */
    void addRow (int insertIndex);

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

    void getRowData (int index, FilterRowData& data) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterListState)
};

} // namespace vxm
