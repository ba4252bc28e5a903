#pragma once

#include "model/DocumentBudget.h"
#include "qlw/utility/ValueTreeWrapper.h"

namespace vxm
{

/** The modulation matrix: a "Modulation" tree whose "Destination" children
    each route one source to one destination with a depth and, depending on
    the destination's kind, a step and a range.

    Rows are addressed by position and have no row ids. Sources are given
    and returned as the views' menu index: 0 none, 1 to 5 the LFOs, 6 to 9 the
    macros, 10 velocity, 11 mod wheel, 12 pitch bend.

    Every setter, and adding and removing a row, is one undo transaction
    followed by one broadcast, whatever it changed. Every write goes through
    the document's budget (see ListStateBase). Message thread only.
*/
class ModulationState : public qlw::ValueTreeWrapper
{
public:
    /** The most modulation rows: every one is routed on the audio thread for
        every block, so this bounds that work. Ten are what the editor's "Add"
        button offers; adding past this adds nothing, and a document holding
        more is refused. */
    static constexpr int maxRows = 128;

    ModulationState (juce::ValueTree modulationTree, juce::UndoManager* undoManager);
    ~ModulationState() override;

    /** The budget of the document the matrix belongs to (see ListStateBase::useBudget). */
    void useBudget (DocumentBudget& documentBudget) noexcept { budget = &documentBudget; }

    int getNumDestinations() const;
    /** Appends a row with only "type" 0: no source, no destination. */
    void addDestination();
    void removeDestination (int index);

    int getSourceType (int index) const;
    int getSource (int index) const;
    /** Takes a source menu index; any other value writes nothing. */
    void setSource (int index, int source);
    int getLfoNumber (int index) const;
    int getMacroNumber (int index) const;

    int getDestination (int index) const;
    /** Writes "dest_id" and makes the row hold exactly what that kind of
        destination keeps: missing values get their defaults, values the new
        kind also keeps stay as they were, the rest are removed. */
    void setDestination (int index, int destination);

    float getDepth (int index) const;
    void setDepth (int index, float depth);
    float getRangeMin (int index) const;
    void setRangeMin (int index, float value);
    float getRangeMax (int index) const;
    void setRangeMax (int index, float value);

    int getDestinationStep (int index) const;
    /** The row id of the step a per-step destination applies to; -1 for none. */
    void setDestinationStep (int index, int rowId);

private:
    juce::ValueTree getRow (int index) const;
    void beginEdit();
    void setRowProperty (int index, const juce::Identifier& property, const juce::var& value);

    DocumentBudget ownBudget;
    DocumentBudget* budget = &ownBudget;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationState)
};

} // namespace vxm
