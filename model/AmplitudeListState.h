#pragma once

#include "model/EnvelopeListState.h"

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

/** The "AmplitudeList": each step's AHDSR envelope ("amp_attack" ...
    "amp_release"), gain and pan. Every setter is one undo transaction and
    one broadcast.
*/
class AmplitudeListState : public EnvelopeListState
{
public:
    AmplitudeListState (juce::ValueTree listTree, juce::UndoManager* undoManager);

    /** Inserts a row with the list's defaults; -1 or a position past the end appends. */
    void addRow (int insertIndex);

    void setPan (int index, double pan);
    void setGain (int index, double decibels);
    double getGain (int index) const;

    void getRowData (int index, AmplitudeRowData& data) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmplitudeListState)
};

} // namespace vxm
