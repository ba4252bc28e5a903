#pragma once

#include "model/ListStateBase.h"

namespace vxm
{

/** One effect row as the editors read it: send levels in percent. */
struct EffectRowData
{
    double delaySend = 0.0;
    double reverbSend = 0.0;
    double plateSend = 0.0;
};

/** The "EffectList": each step's send levels to the delay, the reverb and the
    plate. Every setter is one undo transaction and one broadcast. */
class EffectListState : public ListStateBase
{
public:
    EffectListState (juce::ValueTree listTree, juce::UndoManager* undoManager);

    /** Inserts a row with the list's defaults; -1 or a position past the end appends. */
    void addRow (int insertIndex);

    void setDelaySend (int index, double percent);
    void setReverbSend (int index, double percent);
    void setPlateSend (int index, double percent);

    void getRowData (int index, EffectRowData& data) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectListState)
};

} // namespace vxm
