#pragma once

#include "model/DocumentBudget.h"
#include "qlw/utility/ValueTreeWrapper.h"

#include <set>
#include <unordered_map>
#include <utility>

namespace vxm
{

/** What the five step lists share: stable row ids and the id-to-position map,
    removing, duplicating and moving rows, each row's follow rule with its
    arguments, the list-level rule on the list node, and the colour tag.

    Rows refer to each other by "row_id", never by position, so moving or
    removing a row leaves every stored target meaning the same row.

    Operations that take "index or -1" address the list node for -1; every
    other index that names no row addresses nothing (getters give their
    defaults, setters still begin their transaction and broadcast).
    Every setter is one undo transaction followed by one change broadcast.
    Every write goes through the document's budget (useBudget): a setter
    that would take the document past what a save can hold writes nothing
    and says why through the budget.
    Message thread only.
*/
class ListStateBase : public qlw::ValueTreeWrapper
{
public:
    /** The most rows a step list holds. Far more than a musician steps
        through, and few enough that loading a document, an undo snapshot and
        the step records the audio thread reads stay quick; an edit that would
        pass it adds nothing, and a document over it is refused. */
    static constexpr int maxRows = 1024;

    ListStateBase (juce::ValueTree listTree, juce::UndoManager* undoManager);

    /** The budget of the document the list belongs to; until one is given,
        the list counts its edits alone. */
    void useBudget (DocumentBudget& documentBudget) noexcept { budget = &documentBudget; }

    int getNumRows() const;
    /** Largest "row_id" plus 50; a new row takes this plus 1 (50 in an empty list). */
    int getNewRowId() const;
    int getRowId (int index) const;
    /** Position of the row with this id, -1 when no row bears it. A plain lookup. */
    int getIndexForRowId (int rowId) const;
    void rebuildRowIndex();

    void removeRow (int index);
    void duplicateRow (int index, int insertIndex);
    void moveRow (int fromIndex, int toIndex);

    int getFollowRule (int index) const;
    /** Writes the rule and the default arguments that rule needs, removing the others. */
    void setFollowRule (int index, int rule);

    int getStepChoice (int index) const;
    void setStepChoice (int index, int rowId);

    int getStepRepeat (int index) const;
    void setStepRepeat (int index, int count);

    std::pair<int, int> getRandomRange (int index) const;
    void setRandomRange (int index, const std::pair<int, int>& range);

    std::set<int> getRandomChoices (int index) const;
    void setRandomChoices (int index, const std::set<int>& rowIds);

    void setColour (int index, int colour);
    int getColour (int index) const;

protected:
    /** The row at index, or an invalid tree when the index names no row. */
    juce::ValueTree getRow (int index) const;
    /** As getRow, but -1 gives the list node. */
    juce::ValueTree getRowOrList (int index) const;

    void beginEdit();
    /** For a setter of several writes, before the first: false, with the
        reason told, when the writes could take the document past what a
        save holds, each counted in full as if its node had no such property. */
    bool allowsWriting (std::initializer_list<std::pair<const juce::Identifier*, juce::var>> writes);
    bool allowsWriting (const DocumentBudget::Measure& most) { return budget->allows (most); }
    /** Writes through the undo manager and the budget; a write to an invalid
        tree does nothing. */
    void writeProperty (juce::ValueTree node, const juce::Identifier& property, const juce::var& value);
    void eraseProperty (juce::ValueTree node, const juce::Identifier& property);
    /** One complete single-property edit of the row at index: transaction, write, broadcast. */
    void setRowProperty (int index, const juce::Identifier& property, const juce::var& value);
    void setNodeProperty (juce::ValueTree node, const juce::Identifier& property, const juce::var& value);
    /** One complete row insertion: transaction, a new "Row" with the next id,
        follow rule 0 and then the given properties in their order, inserted at
        insertIndex (-1 or a position past the end appends), row index rebuilt,
        broadcast. */
    void insertNewRow (int insertIndex, const juce::NamedValueSet& properties);

    DocumentBudget& getBudget() noexcept { return *budget; }

private:
    std::unordered_map<int, int> rowIndex;
    DocumentBudget ownBudget;
    DocumentBudget* budget = &ownBudget;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListStateBase)
};

} // namespace vxm
