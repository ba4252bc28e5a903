// Set-up, editor events, the selection and its queries, and the selection
// following the list trees. Message thread only.

#include "model/Controller.h"

#include "plugin/VexmoreShared.h"

namespace vxm
{

// The list states are built from the trees and the undo manager, so the class must declare those
// first. A ValueTree copy refers to the same node, which is how a state's edits reach the
// listeners added to the trees below. `owner` is used without a null check throughout and must
// outlive the calls made through it.
Controller::Controller (ControllerHost* owner)
    : processor (owner),
      lastSampleFolder (juce::File::getSpecialLocation (juce::File::userHomeDirectory)),
      sampleListTree (IDs::SampleList),
      pitchListTree (IDs::PitchList),
      filterListTree (IDs::FilterList),
      effectListTree (IDs::EffectList),
      amplitudeListTree (IDs::AmplitudeList),
      modulationTree (IDs::Modulation),
      undoManager (30000, 30),
      snapshotUndo ([this] { return getSnapshotText(); },
            [this] (const juce::String& text) { restoreStateText (text); },
            [this] { return getDocumentVersion(); },
            Undo::Parameters {
                [this] { return processor->getParameterValues(); },
                [this] { return documentWatcher.takeMusicianChanges(); },
                [this] (int index, float value) { processor->setParameterAsMusician (index, value); } }),
      sampleListState (sampleListTree, &undoManager),
      pitchListState (pitchListTree, &undoManager),
      filterListState (filterListTree, &undoManager),
      effectListState (effectListTree, &undoManager),
      amplitudeListState (amplitudeListTree, &undoManager),
      modulationState (modulationTree, &undoManager)
{
    sampleCache->addChangeListener (this);

    // The casts give the braces one element type; with five different pointer types the loop could
    // not deduce one.
    for (auto* list : { static_cast<ListStateBase*> (&sampleListState), static_cast<ListStateBase*> (&pitchListState),
                        static_cast<ListStateBase*> (&filterListState), static_cast<ListStateBase*> (&effectListState),
                        static_cast<ListStateBase*> (&amplitudeListState) })
        list->useBudget (documentBudget);
    modulationState.useBudget (documentBudget);

    // The modulation tree is left out here: it is no list the selection can belong to, and
    // findListOfTree does not know it. The document watcher below does need it.
    for (auto* tree : { &sampleListTree, &amplitudeListTree, &filterListTree, &pitchListTree, &effectListTree })
        tree->addListener (&selectionFollower);

    for (auto* tree : { &sampleListTree, &amplitudeListTree, &filterListTree, &pitchListTree, &effectListTree, &modulationTree })
        tree->addListener (&documentWatcher);
}

// JUCE keeps a tree's listeners with the ValueTree object they were added to, by plain pointer, so
// they are taken off the same members the constructor used. A list added there must be added here
// too.
Controller::~Controller()
{
    for (auto* tree : { &sampleListTree, &amplitudeListTree, &filterListTree, &pitchListTree, &effectListTree, &modulationTree })
        tree->removeListener (&documentWatcher);

    for (auto* tree : { &sampleListTree, &amplitudeListTree, &filterListTree, &pitchListTree, &effectListTree })
        tree->removeListener (&selectionFollower);

    sampleCache->removeChangeListener (this);
}

ListStateBase& Controller::getListState (ListType list)
{
    // as_const picks the const overload; without it this function would call itself for ever.
    // Casting const away again is allowed because the controller is not const in this call.
    return const_cast<ListStateBase&> (std::as_const (*this).getListState (list));
}

const ListStateBase& Controller::getListState (ListType list) const
{
    switch (list)
    {
        case SelectionModel::samples:   return sampleListState;
        case SelectionModel::amplitude: return amplitudeListState;
        case SelectionModel::filter:    return filterListState;
        case SelectionModel::pitch:     return pitchListState;
        case SelectionModel::effects:   return effectListState;
    }

    // Reached only by a value that has no case above. A debug build stops here; a release build
    // goes on with the samples, since a reference has to refer to something.
    jassertfalse; // not a list
    return sampleListState;
}

float Controller::getUIScale() const
{
    return processor->getUiScale();
}

juce::String Controller::getSkinName() const
{
    return processor->getSkinName();
}

//==============================================================================
void Controller::closeEditor()
{
    // Listeners get no code with the message and read uiEvent when it arrives. sendChangeMessage
    // is asynchronous and merges calls, so of two events sent in quick succession they may see
    // just the second.
    uiEvent = noEvent;
    openEditor = 0;
    uiEventBroadcaster.sendChangeMessage();
}

// The code is kept twice: uiEvent is replaced by the next event, while openEditor stays through
// events such as showDelay, so that setView can still tell which editor is open.
void Controller::setEditorEvent (int code, int index, ListType list)
{
    uiEvent = code;
    openEditor = code;
    selection.select (index, list);
    uiEventBroadcaster.sendChangeMessage();
}

void Controller::editSampleRow (int index)    { setEditorEvent (sampleEditorOpened, index, SelectionModel::samples); }
void Controller::editAmplitudeRow (int index) { setEditorEvent (amplitudeEditorOpened, index, SelectionModel::amplitude); }
void Controller::editPitchRow (int index)     { setEditorEvent (pitchEditorOpened, index, SelectionModel::pitch); }
void Controller::editFilterRow (int index)    { setEditorEvent (filterEditorOpened, index, SelectionModel::filter); }

void Controller::updateInsertPanel (int index)
{
    if (sampleListState.getInsertType (index) != 0)
    {
        insertPanelShown = true;

        // The sample editor calls this on every refresh: only a change is news.
        if (uiEvent != insertPanelOpened)
            uiEventBroadcaster.sendChangeMessage();

        // Set after the send, but the message is only queued by then, so listeners find the new
        // event when they are called.
        uiEvent = insertPanelOpened;
        return;
    }

    // Closing is news only if the panel was up. Refreshing one row after another without an insert
    // sends nothing and leaves uiEvent to whoever has yet to read it.
    if (insertPanelShown)
    {
        insertPanelShown = false;
        uiEvent = insertPanelClosed;
        uiEventBroadcaster.sendChangeMessage();
    }
}

// Unlike updateInsertPanel, this sends the closing event whether or not the panel was shown.
void Controller::hideInsertPanel()
{
    insertPanelShown = false;
    uiEvent = insertPanelClosed;
    uiEventBroadcaster.sendChangeMessage();
}

void Controller::showDelaySettings()
{
    uiEvent = showDelay;
    uiEventBroadcaster.sendChangeMessage();
}

void Controller::showReverbSettings()
{
    // One send slot edits either reverb; the host remembers which one.
    uiEvent = processor->isEditingPlate() ? showPlate : showReverb;
    uiEventBroadcaster.sendChangeMessage();
}

void Controller::showPlateSettings()
{
    uiEvent = showPlate;
    uiEventBroadcaster.sendChangeMessage();
}

void Controller::closeSettings()
{
    uiEvent = closeSettingsPopup;
    uiEventBroadcaster.sendChangeMessage();
}

namespace
{
// Answers true once per event and clears it. With showDelay pending, asking for the reverb gives
// false and leaves it alone; asking for the delay gives true, and asking again gives false.
bool takeEvent (int& uiEvent, int code)
{
    if (uiEvent != code)
        return false;

    uiEvent = 0;
    return true;
}
} // namespace

bool Controller::takeShowDelaySettings()  { return takeEvent (uiEvent, showDelay); }
bool Controller::takeShowReverbSettings() { return takeEvent (uiEvent, showReverb); }
bool Controller::takeShowPlateSettings()  { return takeEvent (uiEvent, showPlate); }
bool Controller::takeCloseSettings()      { return takeEvent (uiEvent, closeSettingsPopup); }

//==============================================================================
void Controller::clearSelection()
{
    selection.clear();
}

void Controller::setOpenEditorFor (ListType list)
{
    // These numbers have to agree with the editor codes setEditorEvent stores in the same field,
    // because setView compares against those. Selecting an effects row leaves the field as it was.
    switch (list)
    {
        case SelectionModel::samples:   openEditor = 1; break;
        case SelectionModel::amplitude: openEditor = 2; break;
        case SelectionModel::pitch:     openEditor = 3; break;
        case SelectionModel::filter:    openEditor = 4; break;
        case SelectionModel::effects:   break; // has no step editor
    }
}

// With clearFirst false the row is selected without dropping the others. Both broadcasters are
// told, but uiEvent keeps its last code, so to its listeners this is a refresh and not a new
// event.
void Controller::selectRow (int index, ListType list, bool clearFirst)
{
    if (clearFirst)
        selection.clear();

    selection.select (index, list);
    setOpenEditorFor (list);

    uiEventBroadcaster.sendChangeMessage();
    sendChangeMessage();
}

void Controller::deselectRow (int index, ListType list)
{
    selection.deselect (index, list);
    sendChangeMessage();
}

// Unlike selectRow, this leaves openEditor alone and sends no editor event; only the controller's
// own listeners hear of it.
void Controller::toggleRowSelection (int index, ListType list)
{
    if (selection.isSelected (index, list))
        selection.deselect (index, list);
    else
        selection.select (index, list);

    sendChangeMessage();
}

bool Controller::isRowSelected (int index, ListType list) const { return selection.isSelected (index, list); }
bool Controller::hasSingleSelection (ListType list) const       { return selection.getSingle (list) != -1; }
bool Controller::hasMultipleSelection (ListType list) const     { return selection.hasMultiple (list); }
int Controller::getSingleSelected (ListType list) const         { return selection.getSingle (list); }
Controller::ListType Controller::getSelectedListType() const    { return selection.getListType(); }

// Callers must have checked that a single row is selected and that the target exists; nothing is
// checked here. The list and row are read first because deselecting changes what the selection
// would answer. From row 3 with delta -1, row 3 is deselected and row 2 selected.
void Controller::moveSelectionBy (int delta, bool movePreview)
{
    const auto list = selection.getListType();
    const int index = selection.getSingle (list);
    const int target = index + delta;

    deselectRow (index, list);
    selectRow (target, list, false);

    // The samples preview follows the selection whichever list is navigated:
    // it is the row the user is auditioning.
    if (movePreview && samplePreviewStep.load() != -1)
        samplePreviewStep.store (target);

    navigationBroadcaster.sendChangeMessage();
}

void Controller::selectPreviousRow()
{
    const int index = selection.getSingle (selection.getListType());

    // Rules out both the top row, 0, and no single selection, -1.
    if (index > 0)
        moveSelectionBy (-1, true);
}

void Controller::selectNextRow()
{
    const auto list = selection.getListType();
    const int index = selection.getSingle (list);

    // The test for -1 is needed as well: in a list of 4 rows, -1 < 3 holds, and the move would
    // select row 0 with nothing selected before.
    if (index != -1 && index < getListState (list).getNumRows() - 1)
        moveSelectionBy (1, true);
}

// Returns true only for a key that was used, so that an arrow at the end of the list, or delete
// without a single selected row, can go on to someone else. The arrows pass false for movePreview,
// so unlike selectPreviousRow and selectNextRow they leave the preview where it is.
bool Controller::keyPressed (const juce::KeyPress& key)
{
    const auto list = selection.getListType();
    const int index = selection.getSingle (list);
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::deleteKey)
    {
        if (index == -1)
            return false;

        // The selection is not adjusted here: when the row leaves its tree, SelectionFollower
        // drops it and shifts the rows after it.
        removeRowOf (list, index);
        return true;
    }

    if (code == juce::KeyPress::upKey)
    {
        if (index <= 0)
            return false;

        moveSelectionBy (-1, false);
        return true;
    }

    if (code == juce::KeyPress::downKey)
    {
        if (index == -1 || index >= getListState (list).getNumRows() - 1)
            return false;

        moveSelectionBy (1, false);
        return true;
    }

    return false;
}

//==============================================================================
void Controller::setView (int view)
{
    // The step editor lies over the list band: left open for another list,
    // it would hide the list just chosen (the effects list has no editor).
    const auto listsEditor = [] (int v)
    {
        switch (v)
        {
            case 0: return (int) sampleEditorOpened;
            case 1: return (int) amplitudeEditorOpened;
            case 2: return (int) pitchEditorOpened;
            case 3: return (int) filterEditorOpened;
            default: return 0;
        }
    };
    // Compared before the new view is stored, or getView would already give it. With the amplitude
    // editor open, going to view 1 keeps it and going to view 2 closes it; a view without an
    // editor gives 0, which closes whichever is open.
    if (view != getView() && openEditor != 0 && openEditor != listsEditor (view))
        closeEditor();

    processor->setCurrentView (view);
    sendChangeMessage();
}

int Controller::getView() const
{
    return processor->getCurrentView();
}

//==============================================================================
int Controller::getFirstSelected() const
{
    const auto& indices = selection.getIndices();
    // The positions are an ordered set, so this is the topmost selected row, not the one clicked
    // first.
    return indices.empty() ? -1 : *indices.begin();
}

namespace
{
/** True when every selected position gives the same value as the first; stops at the first that differs. */
template <typename Read>
bool allSelectedShare (const std::set<int>& indices, Read read)
{
    // Nothing selected counts as agreement, to go with the default the matching getter gives.
    if (indices.empty())
        return true;

    const auto first = read (*indices.begin());

    for (const int index : indices)
        if (! (read (index) == first))
            return false;

    return true;
}
} // namespace

// The queries below read the selected positions as rows of the list they are
// given, whichever list the selection belongs to; the views ask only about the
// list they show. An empty selection reads as no row, never as the list node.

int Controller::getSelectedStepRepeat (ListType list) const
{
    const int first = getFirstSelected();
    return first == -1 ? 1 : getListState (list).getStepRepeat (first);
}

// Gives the topmost selected row's value; it speaks for the whole selection only when
// selectedShareFollowRule is true. The other getters with such a partner work the same way.
int Controller::getSelectedFollowRule (ListType list) const
{
    const int first = getFirstSelected();
    return first == -1 ? 0 : getListState (list).getFollowRule (first);
}

bool Controller::selectedShareFollowRule (ListType list) const
{
    const auto& state = getListState (list);
    return allSelectedShare (selection.getIndices(), [&] (int i) { return state.getFollowRule (i); });
}

std::set<int> Controller::getSelectedRandomChoices (ListType list) const
{
    const int first = getFirstSelected();

    if (first == -1)
        return {};

    return getListState (list).getRandomChoices (first);
}

bool Controller::selectedShareRandomChoices (ListType list) const
{
    const auto& state = getListState (list);
    return allSelectedShare (selection.getIndices(), [&] (int i) { return state.getRandomChoices (i); });
}

int Controller::getSelectedStepChoice (ListType list) const
{
    const int first = getFirstSelected();

    if (first == -1)
        return 0;

    // The choice is stored as a row's id, not its position, and has to be looked up. The result
    // counts from 1: an id borne by row 3 gives 4.
    const auto& state = getListState (list);
    // -1 for an id no row bears, so that case gives 0.
    return 1 + state.getIndexForRowId (state.getStepChoice (first));
}

bool Controller::selectedShareStepChoice (ListType list) const
{
    const auto& state = getListState (list);
    // Compares positions, not ids: two different ids that no row bears both give -1 and count as
    // the same choice, just as getSelectedStepChoice shows both as 0.
    return allSelectedShare (selection.getIndices(),
                             [&] (int i) { return state.getIndexForRowId (state.getStepChoice (i)); });
}

int Controller::getSelectedLength() const
{
    const int first = getFirstSelected();
    return first == -1 ? 0 : sampleListState.getLength (first);
}

bool Controller::selectedShareLength() const
{
    return allSelectedShare (selection.getIndices(), [&] (int i) { return sampleListState.getLength (i); });
}

int Controller::getSelectedPlayMode() const
{
    const int first = getFirstSelected();
    return first == -1 ? 0 : sampleListState.getPlayMode (first);
}

bool Controller::selectedSharePlayMode() const
{
    return allSelectedShare (selection.getIndices(), [&] (int i) { return sampleListState.getPlayMode (i); });
}

AmplitudeRowData Controller::getSelectedAmplitudeRow() const
{
    AmplitudeRowData data;

    // Asks for a single row of this very list, unlike the queries above, which take the topmost of
    // several. Otherwise the record keeps its defaults.
    if (const int index = selection.getSingle (SelectionModel::amplitude); index != -1)
        amplitudeListState.getRowData (index, data);

    return data;
}

PitchRowData Controller::getSelectedPitchRow() const
{
    PitchRowData data;

    if (const int index = selection.getSingle (SelectionModel::pitch); index != -1)
        pitchListState.getRowData (index, data);

    return data;
}

FilterRowData Controller::getSelectedFilterRow() const
{
    FilterRowData data;

    if (const int index = selection.getSingle (SelectionModel::filter); index != -1)
        filterListState.getRowData (index, data);

    return data;
}

//==============================================================================
bool Controller::findListOfTree (const juce::ValueTree& tree, ListType& list) const
{
    // ValueTree's == asks whether both are the same node, not whether their contents match, so two
    // empty lists are not confused. `list` is left unset when the answer is false, and callers
    // must not read it then.
    if (tree == sampleListTree)    { list = SelectionModel::samples;   return true; }
    if (tree == amplitudeListTree) { list = SelectionModel::amplitude; return true; }
    if (tree == filterListTree)    { list = SelectionModel::filter;    return true; }
    if (tree == pitchListTree)     { list = SelectionModel::pitch;     return true; }
    if (tree == effectListTree)    { list = SelectionModel::effects;   return true; }
    return false;
}

// `map` gives a row's new position, or a negative number to drop it.
template <typename PositionMap>
void Controller::remapSelection (ListType list, PositionMap map)
{
    if (selection.getListType() != list || selection.getIndices().empty())
        return;

    // This has to be a copy, because clear empties the original. Rebuilding from it also keeps
    // moved rows from colliding: shifting 2 and 3 down in place would turn 2 into 3 while the old
    // 3 is still there.
    const auto previous = selection.getIndices();
    selection.clear();

    for (const int index : previous)
        if (const int moved = map (index); moved >= 0)
            selection.select (moved, list);
}

void Controller::SelectionFollower::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    ListType list;

    // A tree listener also hears of changes deeper down, where the parent is not a list itself;
    // those move no rows.
    if (! controller.findListOfTree (parent, list))
        return;

    const auto& selection = controller.selection;
    // remapSelection makes the same test, but making it first spares the search for the new row's
    // position when there is nothing to move.
    if (selection.getListType() != list || selection.getIndices().empty())
        return;

    // The new row is not selected; the rows at and after it move down by one.
    // A load appends its rows one by one, so the last row is looked at first: a
    // search from the top for every row would make loading a long list quadratic.
    const int last = parent.getNumChildren() - 1;
    const int added = parent.getChild (last) == child ? last : parent.indexOf (child);
    // A row inserted at 2 turns a selection of 1 and 2 into 1 and 3.
    controller.remapSelection (list, [added] (int index) { return index >= added ? index + 1 : index; });
}

void Controller::SelectionFollower::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int removed)
{
    ListType list;

    if (! controller.findListOfTree (parent, list))
        return;

    // Removing row 2 turns a selection of 1, 2 and 4 into 1 and 3: the removed row is dropped and
    // the later one closes the gap.
    controller.remapSelection (list, [removed] (int index) {
        return index == removed ? -1 : (index > removed ? index - 1 : index);
    });
}

void Controller::SelectionFollower::valueTreeChildOrderChanged (juce::ValueTree& parent, int from, int to)
{
    ListType list;

    if (! controller.findListOfTree (parent, list))
        return;

    // `to` is the row's position after the move, so the moved row takes it as it is, and rows
    // outside the stretch between the two stay put.
    controller.remapSelection (list, [from, to] (int index) {
        if (index == from)
            return to;

        // Moved down: the rows it passed go up by one. From 1 to 3, row 2 becomes 1 and row 3
        // becomes 2.
        if (from < to && index > from && index <= to)
            return index - 1;

        // Moved up: the rows it passed go down by one. From 3 to 1, row 1 becomes 2 and row 2
        // becomes 3.
        if (to < from && index >= to && index < from)
            return index + 1;

        return index;
    });
}

} // namespace vxm
