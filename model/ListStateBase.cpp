/*
 * Reads and edits a list's ValueTree, in which each child is a step row and the list node can
 * carry a follow rule of its own. An edit opens an undo transaction, writes and then broadcasts;
 * edits that add, remove or move rows also rebuild the id-to-position map before broadcasting, so
 * a listener can look ids up at once. The constructor does not fill that map, so getIndexForRowId
 * gives -1 until rebuildRowIndex or such an edit has run. Setters of one value end in
 * setNodeProperty, while setters of several ask the budget about their total first.
 */
#include "model/ListStateBase.h"

#include "plugin/VexmoreShared.h"

namespace vxm
{

namespace
{
// The properties setFollowRule clears after a change of rule. An argument added to
// isArgumentOfRule must be listed here too, or it stays on the node when the rule changes.
const juce::Identifier* const ruleArguments[] = {
    &IDs::step_choice, &IDs::random_start, &IDs::random_end, &IDs::random_choices, &IDs::step_repeat
};

// Tells setFollowRule which arguments survive its clean-up. Rules 0 and 1 fall to the default and
// own none, so choosing them strips the node of all five.
bool isArgumentOfRule (const juce::Identifier& argument, int rule)
{
    switch (rule)
    {
        case 2:  return argument == IDs::step_choice;
        case 3:  return argument == IDs::random_start || argument == IDs::random_end;
        case 4:  return argument == IDs::random_choices;
        case 5:  return argument == IDs::step_repeat;
        default: return false;
    }
}
} // namespace

ListStateBase::ListStateBase (juce::ValueTree listTree, juce::UndoManager* undoManagerToUse)
    : qlw::ValueTreeWrapper (listTree, undoManagerToUse)
{
}

int ListStateBase::getNumRows() const
{
    return state.getNumChildren();
}

// Works from the largest id, not the row count, so removing a middle row cannot make a new id
// clash with a remaining one. Rows 50 and 101 give 151, and the next row is stored as 152.
int ListStateBase::getNewRowId() const
{
    // Reads the tree rather than the row index, so an adder appending several
    // rows in one call sees the ones it has already appended.
    int largest = -1;

    for (const auto& row : state)
        largest = juce::jmax (largest, (int) row.getProperty (IDs::row_id, 0));

    return largest + 50;
}

int ListStateBase::getRowId (int index) const
{
    return (int) getRow (index).getProperty (IDs::row_id, 0);
}

int ListStateBase::getIndexForRowId (int rowId) const
{
    const auto found = rowIndex.find (rowId);
    return found != rowIndex.end() ? found->second : -1;
}

void ListStateBase::rebuildRowIndex()
{
    rowIndex.clear();

    // Two rows with one id map to the later one.
    for (int position = 0; position < state.getNumChildren(); ++position)
        rowIndex[(int) state.getChild (position).getProperty (IDs::row_id, 0)] = position;
}

void ListStateBase::removeRow (int index)
{
    beginEdit();

    // The index is tested here because the transaction, the rebuild and the broadcast run even
    // when there is no such row.
    if (getRow (index).isValid())
        budget->removeChild (state, index, undoManager);

    rebuildRowIndex();
    sendChangeMessage();
}

void ListStateBase::duplicateRow (int index, int insertIndex)
{
    // A full list returns before the transaction, so this case has neither an undo step nor a
    // broadcast.
    if (getNumRows() >= maxRows)
        return;

    auto copy = getRow (index).createCopy();
    beginEdit();

    if (copy.isValid())
    {
        // The copy needs its own id before it joins the list, since two rows with one id would
        // share a single map entry. Its other properties stay, so its follow rule still points at
        // the same rows as the original's.
        copy.setProperty (IDs::row_id, getNewRowId() + 1, undoManager);

        // A position outside the rows (including -1) appends.
        budget->addChild (state, copy, insertIndex, undoManager);
    }

    rebuildRowIndex();
    sendChangeMessage();
}

void ListStateBase::moveRow (int fromIndex, int toIndex)
{
    beginEdit();

    if (getRow (fromIndex).isValid())
    {
        const int last = getNumRows() - 1;
        // The target is the position the row has after the move: in A B C D, moving 0 to 2 gives B
        // C A D. A target outside the list, -1 included, means the last position.
        const int target = juce::isPositiveAndBelow (toIndex, getNumRows()) ? toIndex : last;

        if (target != fromIndex)
            state.moveChild (fromIndex, target, undoManager);
    }

    rebuildRowIndex();
    sendChangeMessage();
}

int ListStateBase::getFollowRule (int index) const
{
    return (int) getRowOrList (index).getProperty (IDs::follow_rule, 0);
}

// Choosing the rule a node already has also resets its arguments to the defaults. In a list with
// ids 50, 101 and 152, rule 3 stores the range 50 to 152 and erases the other three arguments; in
// an empty list both ends become 0, the id read from a missing row.
void ListStateBase::setFollowRule (int index, int rule)
{
    // At most the rule and two row ids are written.
    auto node = getRowOrList (index);
    // Asked before the first write so that a refusal leaves the node untouched, instead of holding
    // a new rule without its arguments.
    if (! allowsWriting ({ { &IDs::follow_rule, rule }, { &IDs::random_start, getRowId (0) }, { &IDs::random_end, getRowId (getNumRows() - 1) } }))
    {
        sendChangeMessage();
        return;
    }

    beginEdit();
    writeProperty (node, IDs::follow_rule, rule);

    // A new jump target is the first row, never the row itself; a new range
    // spans the whole list as it is now.
    switch (rule)
    {
        case 0:
        case 1:
            break;

        case 2:
            writeProperty (node, IDs::step_choice, getRowId (0));
            break;

        case 3:
            writeProperty (node, IDs::random_start, getRowId (0));
            writeProperty (node, IDs::random_end, getRowId (getNumRows() - 1));
            break;

        case 4:
            writeProperty (node, IDs::random_choices, juce::String());
            break;

        case 5:
            writeProperty (node, IDs::step_repeat, 1);
            break;

        default:
            // An unknown rule leaves whatever arguments the node had.
            sendChangeMessage();
            return;
    }

    // Runs after the new arguments are written and skips them, so the node ends with just the
    // arguments its rule uses.
    for (auto* argument : ruleArguments)
        if (! isArgumentOfRule (*argument, rule))
            eraseProperty (node, *argument);

    sendChangeMessage();
}

int ListStateBase::getStepChoice (int index) const
{
    return (int) getRowOrList (index).getProperty (IDs::step_choice, 0);
}

void ListStateBase::setStepChoice (int index, int rowId)
{
    setNodeProperty (getRowOrList (index), IDs::step_choice, rowId);
}

int ListStateBase::getStepRepeat (int index) const
{
    return (int) getRow (index).getProperty (IDs::step_repeat, 1);
}

void ListStateBase::setStepRepeat (int index, int count)
{
    setRowProperty (index, IDs::step_repeat, count);
}

// Both ends are row ids, not positions, and come back in the order they were stored; nothing here
// sorts them.
std::pair<int, int> ListStateBase::getRandomRange (int index) const
{
    const auto node = getRowOrList (index);
    return { (int) node.getProperty (IDs::random_start, 0), (int) node.getProperty (IDs::random_end, 0) };
}

void ListStateBase::setRandomRange (int index, const std::pair<int, int>& range)
{
    auto node = getRowOrList (index);
    // The two ends are measured together, so either both are written or neither is.
    if (! allowsWriting ({ { &IDs::random_start, range.first }, { &IDs::random_end, range.second } }))
    {
        sendChangeMessage();
        return;
    }

    beginEdit();
    writeProperty (node, IDs::random_start, range.first);
    writeProperty (node, IDs::random_end, range.second);
    sendChangeMessage();
}

// The inverse of setRandomChoices: "50,101" gives the ids 50 and 101. A missing property or an
// empty text has no tokens and gives an empty set, and repeated ids merge.
std::set<int> ListStateBase::getRandomChoices (int index) const
{
    const auto text = getRowOrList (index).getProperty (IDs::random_choices).toString();

    juce::StringArray entries;
    entries.addTokens (text, ",", "");

    // An empty entry ("50,,101") reads as 0, like any entry without digits.
    std::set<int> rowIds;

    for (const auto& entry : entries)
        rowIds.insert (entry.getIntValue());

    return rowIds;
}

void ListStateBase::setRandomChoices (int index, const std::set<int>& rowIds)
{
    juce::StringArray entries;

    for (const int rowId : rowIds)
        entries.add (juce::String (rowId));

    // The set iterates in ascending order, so the same choices give the same text: 152 and 50 are
    // stored as "50,152".
    setNodeProperty (getRowOrList (index), IDs::random_choices, entries.joinIntoString (","));
}

void ListStateBase::setColour (int index, int colour)
{
    // Stored as decimal text; the int cast in getColour parses it back, negative values included.
    setRowProperty (index, IDs::colour, juce::String (colour));
}

int ListStateBase::getColour (int index) const
{
    return (int) getRow (index).getProperty (IDs::colour, 0);
}

juce::ValueTree ListStateBase::getRow (int index) const
{
    return state.getChild (index);
}

juce::ValueTree ListStateBase::getRowOrList (int index) const
{
    return index == -1 ? state : getRow (index);
}

void ListStateBase::beginEdit()
{
    // The writes that follow, up to the next call, undo as one step. Without an undo manager they
    // go straight to the tree.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();
}

bool ListStateBase::allowsWriting (std::initializer_list<std::pair<const juce::Identifier*, juce::var>> writes)
{
    DocumentBudget::Measure most;
    // The measures are summed because writes that each fit alone may not fit together.
    for (const auto& [property, value] : writes)
        most += DocumentBudget::ofProperty (*property, value);
    return allowsWriting (most);
}

void ListStateBase::writeProperty (juce::ValueTree node, const juce::Identifier& property, const juce::var& value)
{
    budget->setProperty (node, property, value, undoManager);
}

void ListStateBase::eraseProperty (juce::ValueTree node, const juce::Identifier& property)
{
    budget->removeProperty (node, property, undoManager);
}

void ListStateBase::setRowProperty (int index, const juce::Identifier& property, const juce::var& value)
{
    setNodeProperty (getRow (index), property, value);
}

// The broadcast comes last so listeners read the new value. It is sent even if the budget refused
// the write, and they then find the old one.
void ListStateBase::setNodeProperty (juce::ValueTree node, const juce::Identifier& property, const juce::var& value)
{
    beginEdit();
    writeProperty (node, property, value);
    sendChangeMessage();
}

void ListStateBase::insertNewRow (int insertIndex, const juce::NamedValueSet& properties)
{
    if (getNumRows() >= maxRows)
        return;

    beginEdit();

    // The row is filled while detached and without the undo manager, so the addChild below is the
    // one undoable action and undoing it takes the whole row away.
    juce::ValueTree row (IDs::Row);
    row.setProperty (IDs::row_id, getNewRowId() + 1, nullptr);
    row.setProperty (IDs::follow_rule, 0, nullptr);

    // Applied after the two values above, so a given property with one of those names replaces it.
    for (const auto& property : properties)
        row.setProperty (property.name, property.value, nullptr);

    budget->addChild (state, row, insertIndex, undoManager);

    rebuildRowIndex();
    sendChangeMessage();
}

} // namespace vxm
