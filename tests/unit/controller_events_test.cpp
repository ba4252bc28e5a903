// The Controller's window state and selection: UI-event codes and which
// broadcaster tells of them, row selection and keyboard navigation, preview
// steps, the view number, and the selection staying on the rows the user
// picked while rows are removed, duplicated, split or moved.

#include "tests/common/ControllerFixture.h"

#include <gtest/gtest.h>

using namespace vxm;
using vxmtest::BroadcastCounter;

namespace
{
// Drives a real Controller through its public calls, then checks the state it reports and how
// often each of its three broadcasters spoke. Each broadcaster has a counter of its own, and
// take() reads the count gathered since the previous take. So a test first sets up rows and
// selection, then flushes the counters, then makes the call under test and takes the counts.
// Without the flush, messages from the set-up would be counted with those of the call. The
// table-driven tests repeat this cycle for each case on one Controller.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

constexpr auto samples = SelectionModel::samples;
constexpr auto amplitude = SelectionModel::amplitude;
constexpr auto filter = SelectionModel::filter;
constexpr auto pitch = SelectionModel::pitch;
constexpr auto effects = SelectionModel::effects;

// GoogleTest builds a new fixture for each test, so no selection, event code or row carries over
// from one test to the next.
struct ControllerEventsTest : public ::testing::Test
{
    ControllerEventsTest()
    {
        controller.addChangeListener (&main);
        controller.navigationBroadcaster.addChangeListener (&navigation);
        controller.uiEventBroadcaster.addChangeListener (&events);
    }

    // The broadcasters keep plain pointers to their listeners. The counters are declared after the
    // rig and so are destroyed before it, which means they must be detached here, while both sides
    // still exist.
    ~ControllerEventsTest() override
    {
        controller.removeChangeListener (&main);
        controller.navigationBroadcaster.removeChangeListener (&navigation);
        controller.uiEventBroadcaster.removeChangeListener (&events);
    }

    /** Rows without files: nothing is asked of the sample cache. */
    void addRows (int numSamples, int numOthers)
    {
        juce::Array<juce::File> files;

        for (int i = 0; i < numSamples; ++i)
            files.add (juce::File ("/nonexistent/row" + juce::String (i) + ".wav"));

        // The files go straight into the list state. Controller::addSamples would request them
        // from the cache and also give empty lists a first row, which would upset the row counts
        // the tests ask for.
        controller.getSampleListState().addFiles (files);

        for (int i = 0; i < numOthers; ++i)
        {
            controller.getAmplitudeListState().addRow (-1);
            controller.getPitchListState().addRow (-1);
            controller.getFilterListState().addRow (-1);
            controller.getEffectListState().addRow (-1);
        }

        // Adding rows may itself send messages, so a test that starts with addRows begins with its
        // counters at zero.
        flush();
    }

    void flush()
    {
        main.take();
        navigation.take();
        events.take();
    }

    // Members are built in the order of declaration, so the rig has to come before the reference
    // that binds to its controller.
    vxmtest::ControllerRig rig;
    Controller& controller = rig.controller;
    BroadcastCounter main, navigation, events;
};
} // namespace

TEST_F (ControllerEventsTest, EditingARowOpensItsEditorOnTheEventBroadcasterOnly)
{
    struct Case
    {
        const char* name;
        std::function<void (Controller&)> edit;
        int code;
        SelectionModel::ListType list;
    };

    const Case cases[] = {
        { "samples", [] (Controller& c) { c.editSampleRow (3); }, 1, samples },
        { "amplitude", [] (Controller& c) { c.editAmplitudeRow (3); }, 2, amplitude },
        { "pitch", [] (Controller& c) { c.editPitchRow (3); }, 3, pitch },
        { "filter", [] (Controller& c) { c.editFilterRow (3); }, 4, filter },
    };

    // Five rows in every list, so that row 3, which each case edits, exists whichever list the
    // case uses.
    addRows (5, 5);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        controller.clearSelection();
        // Row 1 is picked first so that the edit has a selection to add to. Had the edit replaced
        // the selection, the result would be { 3 } instead of { 1, 3 }.
        controller.selectRow (1, c.list, true);
        // selectRow speaks on both the main and the event broadcaster, so its messages must go
        // before the edit is counted.
        flush();

        c.edit (controller);

        // The double-clicked row joins the selection of its list.
        EXPECT_EQ (controller.getSelection(), (std::set<int> { 1, 3 }));
        EXPECT_EQ (controller.getSelectedListType(), c.list);
        EXPECT_EQ (controller.getUIEvent(), c.code);
        // Each flag is compared with the code, so every case also checks that the other three
        // editors are shut. With code 3, for example, only isEditingPitch may be true.
        EXPECT_EQ (controller.isEditingSamples(), c.code == 1);
        EXPECT_EQ (controller.isEditingAmplitude(), c.code == 2);
        EXPECT_EQ (controller.isEditingPitch(), c.code == 3);
        EXPECT_EQ (controller.isEditingFilter(), c.code == 4);
        EXPECT_EQ (events.take(), 1);
        // The selection grew from one row to two, yet the main broadcaster stays silent. A plain
        // selectRow does speak there.
        EXPECT_EQ (main.take(), 0);
    }

    // Closing leaves code 0, the same value as no event at all, so listeners learn of it only
    // through the broadcast.
    controller.closeEditor();
    EXPECT_EQ (controller.getUIEvent(), 0);
    EXPECT_FALSE (controller.isEditingSamples() || controller.isEditingAmplitude()
                  || controller.isEditingPitch() || controller.isEditingFilter());
    EXPECT_EQ (events.take(), 1);
}

TEST_F (ControllerEventsTest, SettingsEventsAreTakenOnceAndTheLatestWins)
{
    controller.showDelaySettings();
    EXPECT_EQ (controller.getUIEvent(), 5);
    EXPECT_EQ (events.take(), 1);
    // Asking for a different event returns false and must leave the pending one in place, or the
    // take that follows would find nothing.
    EXPECT_FALSE (controller.takeShowReverbSettings());
    EXPECT_TRUE (controller.takeShowDelaySettings());
    EXPECT_FALSE (controller.takeShowDelaySettings());
    // A successful take puts the code back to 0, which is why the second take just before returned
    // false.
    EXPECT_EQ (controller.getUIEvent(), 0);

    // Two events before delivery: only the later one is there to take.
    controller.showDelaySettings();
    controller.closeSettings();
    // Change messages posted before delivery are merged, so two calls give one callback. A
    // listener therefore can't count on seeing every event, only the last one.
    EXPECT_EQ (events.take(), 1);
    EXPECT_FALSE (controller.takeShowDelaySettings());
    EXPECT_TRUE (controller.takeCloseSettings());

    controller.showReverbSettings();
    EXPECT_EQ (controller.getUIEvent(), 6);
    EXPECT_TRUE (controller.takeShowReverbSettings());

    // With the plate chosen for editing, the reverb button shows the plate.
    rig.host.editPlate = true;
    controller.showReverbSettings();
    EXPECT_EQ (controller.getUIEvent(), 7);
    EXPECT_FALSE (controller.takeShowReverbSettings());
    EXPECT_TRUE (controller.takeShowPlateSettings());

    // With the flag off, showPlateSettings still leads to the plate. Only showReverbSettings
    // chooses between codes 6 and 7 by the flag.
    rig.host.editPlate = false;
    controller.showPlateSettings();
    EXPECT_TRUE (controller.takeShowPlateSettings());
    // The main counter was not read earlier in this test, so this zero covers every settings call
    // above.
    EXPECT_EQ (main.take(), 0);
}

TEST_F (ControllerEventsTest, InsertPanelEventsBroadcastOnlyWhenThePanelChanges)
{
    addRows (2, 0);
    // Row 0 gets an insert and row 1 keeps none, which gives the test one row that shows the panel
    // and one that hides it.
    controller.getSampleListState().setInsertType (0, 3);
    flush();

    // Row 1 has no insert and the panel is hidden: nothing happens.
    controller.updateInsertPanel (1);
    EXPECT_EQ (events.take(), 0);
    EXPECT_EQ (controller.getUIEvent(), 0);
    EXPECT_FALSE (controller.isInsertPanelShown());

    controller.updateInsertPanel (0);
    controller.updateInsertPanel (0);
    EXPECT_EQ (controller.getUIEvent(), 9);
    EXPECT_TRUE (controller.isInsertPanelShown());
    EXPECT_EQ (events.take(), 1);

    // The single callback for the two calls above could also come from merging. This call is made
    // after the count was taken, so a zero here shows that no message was sent.
    controller.updateInsertPanel (0);
    EXPECT_EQ (events.take(), 0);

    controller.updateInsertPanel (1);
    EXPECT_EQ (controller.getUIEvent(), 10);
    EXPECT_FALSE (controller.isInsertPanelShown());
    EXPECT_EQ (events.take(), 1);

    controller.updateInsertPanel (0);
    events.take();
    // Hiding needs no row and ends in the same code, 10, as moving to a row without an insert.
    controller.hideInsertPanel();
    EXPECT_EQ (controller.getUIEvent(), 10);
    EXPECT_FALSE (controller.isInsertPanelShown());
    EXPECT_EQ (events.take(), 1);
}

TEST_F (ControllerEventsTest, SelectingARowSwitchesListAndEditor)
{
    addRows (3, 3);
    controller.selectRow (0, samples, false);
    controller.selectRow (1, samples, false);
    EXPECT_EQ (controller.getSelection(), (std::set<int> { 0, 1 }));
    EXPECT_TRUE (controller.hasMultipleSelection (samples));
    flush();

    // The last argument is false, which within one list adds to the selection. A selection belongs
    // to one list only, so picking a row in another list drops { 0, 1 } all the same.
    controller.selectRow (2, amplitude, false);
    EXPECT_EQ (controller.getSelection(), std::set<int> { 2 });
    EXPECT_FALSE (controller.isRowSelected (0, samples));
    EXPECT_TRUE (controller.isEditingAmplitude());
    EXPECT_EQ (controller.getUIEvent(), 0); // a selection is no event of its own
    // The event broadcaster speaks because the open editor changed from samples to amplitude, even
    // though the code stays 0.
    EXPECT_EQ (events.take(), 1);
    EXPECT_EQ (main.take(), 1);

    controller.selectRow (1, filter, true);
    EXPECT_TRUE (controller.isEditingFilter());

    // The effects list has no step editor: the open one stays.
    controller.selectRow (0, effects, true);
    EXPECT_TRUE (controller.isEditingFilter());
    EXPECT_EQ (controller.getSingleSelected (effects), 0);
    // A list that doesn't hold the selection answers -1, just as it would with no row selected.
    EXPECT_EQ (controller.getSingleSelected (filter), -1);

    // Starting from { 0 }, the first toggle gives { 0, 2 } and the second takes row 0 out again,
    // leaving { 2 }.
    controller.toggleRowSelection (2, effects);
    EXPECT_TRUE (controller.hasMultipleSelection (effects));
    controller.toggleRowSelection (0, effects);
    EXPECT_TRUE (controller.hasSingleSelection (effects));
    EXPECT_EQ (controller.getSingleSelected (effects), 2);
    flush();

    controller.deselectRow (2, effects);
    EXPECT_TRUE (controller.getSelection().empty());
    // Emptying the selection leaves the open editor alone, so only the main broadcaster speaks.
    EXPECT_EQ (main.take(), 1);
    EXPECT_EQ (events.take(), 0);
}

TEST_F (ControllerEventsTest, NavigationMovesASingleSelectionWithinTheList)
{
    addRows (5, 5);

    struct Case
    {
        const char* name;
        std::set<int> selected;
        SelectionModel::ListType list;
        std::function<bool (Controller&)> move;
        bool isKey;
        bool moves;
        // The single selected row after the move, or -1 when more than one row is selected.
        int expected;
    };

    // The two button lambdas return a fixed true that says nothing about a move. That is why isKey
    // limits the check of the result to the key cases.
    const auto previous = [] (Controller& c) { c.selectPreviousRow(); return true; };
    const auto next = [] (Controller& c) { c.selectNextRow(); return true; };
    const auto up = [] (Controller& c) { return c.keyPressed (juce::KeyPress (juce::KeyPress::upKey)); };
    const auto down = [] (Controller& c) { return c.keyPressed (juce::KeyPress (juce::KeyPress::downKey)); };

    const Case cases[] = {
        { "previous at the first row", { 0 }, samples, previous, false, false, 0 },
        { "up at the first row", { 0 }, samples, up, true, false, 0 },
        { "next at the last row", { 4 }, samples, next, false, false, 4 },
        { "down at the last row", { 4 }, samples, down, true, false, 4 },
        { "previous with two rows", { 1, 3 }, pitch, previous, false, false, -1 },
        { "next with two rows", { 1, 3 }, pitch, next, false, false, -1 },
        { "up with two rows", { 1, 3 }, pitch, up, true, false, -1 },
        { "down with two rows", { 1, 3 }, pitch, down, true, false, -1 },
        { "previous", { 2 }, filter, previous, false, true, 1 },
        { "next", { 2 }, amplitude, next, false, true, 3 },
        { "up", { 2 }, effects, up, true, true, 1 },
        { "down", { 2 }, samples, down, true, true, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        controller.clearSelection();

        for (int index : c.selected)
            controller.selectRow (index, c.list, false);

        flush();
        const bool used = c.move (controller);

        if (c.isKey)
            EXPECT_EQ (used, c.moves);

        EXPECT_EQ (controller.getSingleSelected (c.list), c.expected);
        // The navigation broadcaster speaks once for a real move and stays silent when the
        // selection is at an end of the list or has several rows.
        EXPECT_EQ (navigation.take(), c.moves ? 1 : 0);

        // With two rows selected, -1 alone would not tell whether they are still the same two, so
        // the whole set is compared.
        if (! c.moves)
            EXPECT_EQ (controller.getSelection(), c.selected);
    }
}

TEST_F (ControllerEventsTest, ThePreviewFollowsTheButtonsButNotTheKeys)
{
    addRows (5, 5);
    controller.selectRow (2, amplitude, true);
    // Step 5 differs from every row visited below, so a preview that follows the selection can't
    // be mistaken for one that stayed put.
    controller.setSamplePreviewStep (5);

    controller.selectNextRow();
    EXPECT_EQ (controller.getSingleSelected (amplitude), 3);
    EXPECT_EQ (controller.getSamplePreviewStep(), 3);

    // The key moves the selection from 3 to 4 while the preview remains at 3, where the button
    // left it.
    controller.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (controller.getSingleSelected (amplitude), 4);
    EXPECT_EQ (controller.getSamplePreviewStep(), 3);

    // A preview that is off stays off.
    controller.setSamplePreviewStep (-1);
    controller.selectPreviousRow();
    EXPECT_EQ (controller.getSamplePreviewStep(), -1);

    // Each pair holds the setter and getter of one preview step, so the loop can check the four of
    // them alike.
    const std::pair<std::function<void (int)>, std::function<int()>> slots[] = {
        { [this] (int i) { controller.setAmplitudePreviewStep (i); }, [this] { return controller.getAmplitudePreviewStep(); } },
        { [this] (int i) { controller.setPitchPreviewStep (i); }, [this] { return controller.getPitchPreviewStep(); } },
        { [this] (int i) { controller.setFilterPreviewStep (i); }, [this] { return controller.getFilterPreviewStep(); } },
        { [this] (int i) { controller.setEffectPreviewStep (i); }, [this] { return controller.getEffectPreviewStep(); } },
    };

    for (const auto& [store, load] : slots)
    {
        // Still -1 after the navigation in the amplitude list above, which moved the sample
        // preview step and none of these.
        EXPECT_EQ (load(), -1);
        // 7 lies beyond the five rows of each list and is stored as given.
        store (7);
        EXPECT_EQ (load(), 7);
    }
}

TEST_F (ControllerEventsTest, DeleteRemovesTheSingleSelectedRowWithinTheListLimits)
{
    addRows (2, 1);

    // With nothing selected the key is left unused, so the caller may pass it on.
    EXPECT_FALSE (controller.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));

    // The only amplitude row stays, yet the key counts as used.
    controller.selectRow (0, amplitude, true);
    EXPECT_TRUE (controller.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (controller.getAmplitudeListState().getNumRows(), 1);

    controller.selectRow (1, samples, true);
    EXPECT_TRUE (controller.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    // Here the key does remove a row, from 2 to 1, and the selection goes with it.
    EXPECT_EQ (controller.getSampleListState().getNumRows(), 1);
    EXPECT_TRUE (controller.getSelection().empty());

    controller.selectRow (0, samples, true);
    controller.selectRow (1, samples, false);
    EXPECT_FALSE (controller.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));

    // Modifiers are not looked at; other keys are not used.
    controller.selectRow (0, samples, true);
    EXPECT_FALSE (controller.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (controller.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, 0)));
    // The samples list may shrink to nothing, unlike the amplitude list, which kept its last row.
    EXPECT_EQ (controller.getSampleListState().getNumRows(), 0);
}

TEST_F (ControllerEventsTest, TheViewNumberLivesWithTheHost)
{
    controller.setView (3);
    // Read from the host directly, to show that setView stores the number there and not just in
    // the Controller.
    EXPECT_EQ (rig.host.currentView.load(), 3);
    EXPECT_EQ (controller.getView(), 3);
    EXPECT_EQ (main.take(), 1);

    // These are the values a new rig reports before anything has set them.
    EXPECT_FLOAT_EQ (controller.getUIScale(), 0.666f);
    EXPECT_EQ (controller.getSkinName(), "Default");
    EXPECT_EQ (controller.getLastSampleFolder(), juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}

TEST_F (ControllerEventsTest, TheSelectionStaysOnThePickedRowsWhenRowsChange)
{
    struct Case
    {
        const char* name;
        std::function<void (Controller&)> change;
        std::set<int> expected;
    };

    // The return type is spelt out because a lambda would otherwise return by value, and the cases
    // must change the Controller's own list.
    const auto list = [] (Controller& c) -> ListStateBase& { return c.getAmplitudeListState(); };

    // All cases start with rows 0 to 5 and rows 1 and 4 picked. A removal or insertion shifts the
    // picks below it: splitting row 1 puts copies at 2, 3 and 4, so row 4 ends at 7. A move does
    // both: taking row 4 to 0 pushes row 1 to 2, while taking row 1 to 5 pulls row 4 up to 3. A
    // target of -1 means the end.
    const Case cases[] = {
        { "remove a selected row", [] (Controller& c) { c.removeAmplitudeRow (1); }, { 3 } },
        { "remove a row between", [&] (Controller& c) { list (c).removeRow (2); }, { 1, 3 } },
        { "remove a row after", [&] (Controller& c) { list (c).removeRow (5); }, { 1, 4 } },
        { "duplicate below a selected row", [&] (Controller& c) { list (c).duplicateRow (1, 2); }, { 1, 5 } },
        { "duplicate to the top", [&] (Controller& c) { list (c).duplicateRow (3, 0); }, { 2, 5 } },
        { "duplicate to the end", [&] (Controller& c) { list (c).duplicateRow (4, -1); }, { 1, 4 } },
        { "split a row into four", [&] (Controller& c) { for (int b = 1; b < 4; ++b) list (c).duplicateRow (1, 1 + b); },
          { 1, 7 } },
        { "move a selected row up", [&] (Controller& c) { list (c).moveRow (4, 0); }, { 0, 2 } },
        { "move a selected row down", [&] (Controller& c) { list (c).moveRow (1, 5); }, { 3, 5 } },
        { "move a row across the selection", [&] (Controller& c) { list (c).moveRow (0, 5); }, { 0, 3 } },
        { "move a row to the end", [&] (Controller& c) { list (c).moveRow (2, -1); }, { 1, 3 } },
        { "change another list", [] (Controller& c) { c.getPitchListState().removeRow (0); }, { 1, 4 } },
    };

    // Fills the other lists too, as the last case removes a pitch row. The amplitude rows are
    // rebuilt for each case.
    addRows (0, 6);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A fresh list of six rows with rows 1 and 4 picked.
        while (controller.getAmplitudeListState().getNumRows() > 0)
            controller.getAmplitudeListState().removeRow (0);

        for (int i = 0; i < 6; ++i)
            controller.getAmplitudeListState().addRow (-1);

        controller.selectRow (1, amplitude, true);
        controller.selectRow (4, amplitude, false);
        auto& state = controller.getAmplitudeListState();
        // Ids are noted before the change because positions shift while a row keeps its id. They
        // later tell which row a selected position really holds.
        std::set<int> pickedIds { state.getRowId (1), state.getRowId (4) };

        c.change (controller);

        EXPECT_EQ (controller.getSelection(), c.expected);
        // This holds for the last case too: a change in the pitch list leaves the selection with
        // the amplitude list.
        EXPECT_EQ (controller.getSelectedListType(), amplitude);

        // The selected positions name only rows that were picked.
        for (int index : controller.getSelection())
            EXPECT_EQ (pickedIds.count (state.getRowId (index)), 1u) << "position " << index;
    }
}

TEST_F (ControllerEventsTest, ReplacingAListDropsItsSelection)
{
    addRows (3, 3);
    controller.selectRow (2, samples, true);

    // The new list has a single row, so the selected position 2 doesn't exist in it.
    juce::ValueTree other (IDs::SampleList);
    other.appendChild (juce::ValueTree (IDs::Row).setProperty (IDs::row_id, 50, nullptr), nullptr);
    controller.getSampleListState().replaceState (other);

    EXPECT_TRUE (controller.getSelection().empty());
}

TEST_F (ControllerEventsTest, AddingARowEmptiesTheSelection)
{
    addRows (0, 3);
    controller.selectRow (0, pitch, true);
    controller.selectRow (2, pitch, false);
    // Drops the messages of the two selections, so the zero at the end speaks for addPitchRow
    // alone.
    flush();

    controller.addPitchRow (2);
    EXPECT_TRUE (controller.getSelection().empty());
    EXPECT_EQ (controller.getPitchListState().getNumRows(), 4);
    // Ids run in steps of 51 from 50, so the three rows hold 50, 101 and 152. The new one gets 50
    // + 51 * 3 = 203, by order of creation and not by its position 2.
    EXPECT_EQ (controller.getPitchListState().getRowId (2), 203);
    // The selection was emptied without a word on the main broadcaster, whereas deselectRow does
    // speak there.
    EXPECT_EQ (main.take(), 0);
}
