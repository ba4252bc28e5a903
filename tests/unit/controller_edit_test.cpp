// The Controller's edit operations: which rows each reach rule touches, the
// values the one-row getters give without a row, the selection-wide queries,
// the random-choices clipboard, row colours, adding and removing rows, marker
// positions with grid snapping and tempo estimation on real sample files, and
// the selected sample row record.

#include "tests/common/ControllerFixture.h"
#include "tests/common/SampleFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace vxm;

namespace
{
// The call is made for its effect while the file's globals are initialised. Nothing reads the
// result, hence maybe_unused.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

constexpr auto samples = SelectionModel::samples;
constexpr auto amplitude = SelectionModel::amplitude;
constexpr auto filter = SelectionModel::filter;
constexpr auto pitch = SelectionModel::pitch;
constexpr auto effects = SelectionModel::effects;

/** Five rows in every list; the sample rows name files that are never requested. */
void addFiveRowsTo (Controller& controller)
{
    // A row id is 50 + 51 * position, so five rows carry 50, 101, 152, 203 and 254. Tests below
    // use these ids as literals wherever a choice or range names a row, so changing the number of
    // rows here changes their expected values.
    juce::Array<juce::File> files;

    for (int i = 0; i < 5; ++i)
        files.add (juce::File ("/nonexistent/row" + juce::String (i) + ".wav"));

    controller.getSampleListState().addFiles (files);

    for (int i = 0; i < 5; ++i)
    {
        // -1 appends the row at the end, which keeps ids in the order of positions.
        controller.getAmplitudeListState().addRow (-1);
        controller.getPitchListState().addRow (-1);
        controller.getFilterListState().addRow (-1);
        controller.getEffectListState().addRow (-1);
    }
}

struct ControllerEditTest : public ::testing::Test
{
    void addFiveRowsEach() { addFiveRowsTo (controller); }

    // Replaces the selection. The false passed to selectRow keeps the rows already picked, so the
    // calls add up. The std::set hands the rows over in ascending order, however the caller wrote
    // them.
    void select (SelectionModel::ListType list, const std::set<int>& rows)
    {
        controller.clearSelection();

        for (int row : rows)
            controller.selectRow (row, list, false);
    }

    /** Adds a real sample file through the Controller and waits for it to load. */
    int addLoadedSample (const juce::String& name, int numFrames, double sampleRate)
    {
        // The checks here are EXPECT and not ASSERT because gtest's ASSERT macros return without a
        // value, which a function returning int does not allow. A failed write or wait is reported
        // and the test goes on.
        const auto file = folder.file (name);
        EXPECT_TRUE (vxmtest::writeSampleFile (file, vxmtest::SampleFormat::wav16,
                                               vxmtest::makeNoise (1, numFrames), sampleRate));
        controller.addSamples ({ file });
        EXPECT_TRUE (rig.waitForSamples());
        // Relies on the new row being appended: its position is the last one. Also holds when
        // other samples were added before.
        return controller.getSampleListState().getNumRows() - 1;
    }

    // Reads the stored property straight from the state tree, in frames, so a test sees what the
    // setter wrote and not what a getter makes of it.
    juce::int64 startOf (int row) { return (juce::int64) controller.getSampleListState().getState().getChild (row)[IDs::sample_start]; }
    juce::int64 endOf (int row) { return (juce::int64) controller.getSampleListState().getState().getChild (row)[IDs::sample_end]; }

    // The order of these three matters. The controller reference binds to a member of rig, so rig
    // must come first. Members are destroyed in reverse, so the folder with the sample files
    // outlives the rig that reads them.
    vxmtest::ScratchFolder folder;
    vxmtest::ControllerRig rig;
    Controller& controller = rig.controller;
};

/** A sample editor that has drawn the grid it is given. */
struct GridEditor : public SampleEditorServices
{
    explicit GridEditor (int mode) { setGridMode (mode); }
    // Counting the calls lets a test tell a snapped move, which calls back here, from an unsnapped
    // one, which does not.
    void updateMarkers() override { ++markerUpdates; }
    int markerUpdates = 0;
};
} // namespace

TEST_F (ControllerEditTest, EachReachRuleTouchesItsRows)
{
    // One edit under one selection. The rows of editedList whose property equals value must be
    // exactly expected, so a row changed by mistake fails the case just as a missed one does.
    struct Case
    {
        const char* name;
        SelectionModel::ListType selectedList;
        std::set<int> selected;
        std::function<void (Controller&)> edit;
        SelectionModel::ListType editedList;
        juce::Identifier property;
        juce::var value;
        std::set<int> expected;
    };

    // Shared by the cases that fall back to the whole list; it must match the number of rows
    // addFiveRowsTo creates.
    const std::set<int> all { 0, 1, 2, 3, 4 };
    // These three edits run under several selections each. The first stands for the setters that
    // touch selected rows only, the other two for those that fall back to all rows.
    const auto attack = [] (Controller& c) { c.setSelectedAmplitudeAttack (0.2); };
    const auto tune = [] (Controller& c) { c.setTuneForSelectedOrAll (2.0); };
    const auto rule = [] (Controller& c) { c.setFollowRuleForSelectedOrAll (3, amplitude); };

    // The "selected or all" setters narrow to the selection only when it has at least two rows of
    // the edited list: tune with rows 0 and 2 selected writes those two, while tune with only row
    // 2 selected writes all five. The plain setters do accept a single row, and write nothing when
    // the selection belongs to another list. The colour case passes the number 4 but compares with
    // the string "4".
    const Case cases[] = {
        // selected rows: several, one, none
        { "attack on two rows", amplitude, { 1, 3 }, attack, amplitude, IDs::amp_attack, 0.2, { 1, 3 } },
        { "attack on one row", amplitude, { 3 }, attack, amplitude, IDs::amp_attack, 0.2, { 3 } },
        { "attack with a samples row", samples, { 3 }, attack, amplitude, IDs::amp_attack, 0.2, {} },
        { "attack with nothing", amplitude, {}, attack, amplitude, IDs::amp_attack, 0.2, {} },
        { "cutoff on three rows", filter, { 0, 2, 4 }, [] (Controller& c) { c.setSelectedFilterCutoff (99.0); },
          filter, IDs::filter_cutoff, 99.0, { 0, 2, 4 } },
        { "loop length on one row", samples, { 2 }, [] (Controller& c) { c.setSelectedLoopLength (777); },
          samples, IDs::loop_length, 777, { 2 } },
        { "pitch envelope with a filter row", filter, { 1 }, [] (Controller& c) { c.setSelectedPitchEnvAmount (5.0); },
          pitch, IDs::pitch_env_amount, 5.0, {} },
        // the gain's list is a number: 2 amplitude, 1 samples, nothing else
        { "amplitude gain", amplitude, { 1 }, [] (Controller& c) { c.setSelectedGain (2, -6.0); },
          amplitude, IDs::gain, -6.0, { 1 } },
        { "samples gain", samples, { 0, 1 }, [] (Controller& c) { c.setSelectedGain (1, -6.0); },
          samples, IDs::gain, -6.0, { 0, 1 } },
        { "gain with a pitch row", pitch, { 1 }, [] (Controller& c) { c.setSelectedGain (2, -6.0); },
          amplitude, IDs::gain, -6.0, {} },
        { "gain of list 3", amplitude, { 1 }, [] (Controller& c) { c.setSelectedGain (3, -6.0); },
          amplitude, IDs::gain, -6.0, {} },
        // selected or all: several, one, none, another list
        { "tune on two rows", samples, { 0, 2 }, tune, samples, IDs::tune, 2.0, { 0, 2 } },
        { "tune with one row", samples, { 2 }, tune, samples, IDs::tune, 2.0, all },
        { "tune with nothing", samples, {}, tune, samples, IDs::tune, 2.0, all },
        { "tune with pitch rows", pitch, { 0, 1 }, tune, samples, IDs::tune, 2.0, all },
        { "rule on two rows", amplitude, { 0, 1 }, rule, amplitude, IDs::follow_rule, 3, { 0, 1 } },
        { "rule with one row", amplitude, { 0 }, rule, amplitude, IDs::follow_rule, 3, all },
        { "pitch on two rows", pitch, { 3, 4 }, [] (Controller& c) { c.setPitchForSelectedOrAll (72.0); },
          pitch, IDs::pitch, 72.0, { 3, 4 } },
        { "colour with effects rows elsewhere", effects, { 0, 1 },
          [] (Controller& c) { c.setColourForSelectedOrAll (4, filter); }, filter, IDs::colour, "4", all },
        // play mode: several selected, else the given row, else the single selected row
        { "play mode on a row", samples, {}, [] (Controller& c) { c.setSelectedPlayMode (7, 4); },
          samples, IDs::play_mode, 7, { 4 } },
        { "play mode on no row", samples, {}, [] (Controller& c) { c.setSelectedPlayMode (7, -1); },
          samples, IDs::play_mode, 7, {} },
        { "play mode on the selected row", samples, { 2 }, [] (Controller& c) { c.setSelectedPlayMode (7, -1); },
          samples, IDs::play_mode, 7, { 2 } },
        { "play mode on a row beside the selected one", samples, { 2 },
          [] (Controller& c) { c.setSelectedPlayMode (7, 4); }, samples, IDs::play_mode, 7, { 4 } },
        { "play mode on two selected rows", samples, { 1, 2 }, [] (Controller& c) { c.setSelectedPlayMode (7, 4); },
          samples, IDs::play_mode, 7, { 1, 2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new rig for each case, because the edits are permanent: values left by one case would
        // be counted as hits in the next.
        vxmtest::ControllerRig fresh;
        auto& ctl = fresh.controller;

        addFiveRowsTo (ctl);
        // Each case starts from an empty selection, whatever adding the rows left behind.
        ctl.clearSelection();
        for (int row : c.selected)
            ctl.selectRow (row, c.selectedList, false);

        c.edit (ctl);

        // Searches the edited list, which in several cases is not the list holding the selection.
        EXPECT_EQ (vxmtest::rowsWith (ctl.getListState (c.editedList), c.property, c.value), c.expected);
    }
}

TEST_F (ControllerEditTest, ARuleWrittenToSeveralRowsBringsItsDefaults)
{
    // Rule 3 written to rows 0 and 1 also gives them a random range from the first row id to the
    // last: 50 to 50 + 51 * 4 = 254.
    addFiveRowsEach();
    select (amplitude, { 0, 1 });

    controller.setFollowRuleForSelectedOrAll (3, amplitude);
    auto& state = controller.getAmplitudeListState();

    EXPECT_EQ (state.getRandomRange (0), std::make_pair (50, 254));
    EXPECT_EQ (state.getRandomRange (1), std::make_pair (50, 254));
    // Row 2 was not selected. The raw property is checked because a getter could hide its absence
    // behind a default.
    EXPECT_FALSE (state.getState().getChild (2).hasProperty (IDs::random_start));

    // The range is given in row ids, not positions: 101 and 152 are rows 1 and 2.
    controller.setRandomRangeForSelectedOrAll ({ 101, 152 }, amplitude);
    EXPECT_EQ (state.getRandomRange (1), std::make_pair (101, 152));

    // Written to the two selected rows only. Row 2 never got a choice and reads 0, although 152 is
    // its own id.
    controller.setStepChoiceForSelectedOrAll (152, amplitude);
    EXPECT_EQ (state.getStepChoice (0), 152);
    EXPECT_EQ (state.getStepChoice (2), 0);
}

TEST_F (ControllerEditTest, OneRowGettersWithoutARowGiveTheirFixedValues)
{
    // Row 0 gets distinctive values first, so that a getter asked for row -1 can be told apart
    // from one that reads row 0.
    addFiveRowsEach();
    controller.setPitch (0, 64.0);
    controller.getFilterListState().setCutoff (0, 30.0);
    controller.setBpm (0, 99.0);
    controller.setGain (0, 2, -3.0);
    controller.setGain (0, 1, -9.0);
    controller.setPan (0, 0.5);
    controller.setDelaySend (0, 40.0);
    controller.setReverbSend (0, 50.0);
    controller.setPlateSend (0, 60.0);
    controller.setFreeTime (0, 250.0);
    controller.setSampleTune (0, -5.0);

    // Row -1 stands for "no row". The cutoff, tempo and free time given for it (1270, 145 and 50)
    // differ from what row 0 holds, so they cannot have been read from there.
    EXPECT_EQ (controller.getFilterCutoff (-1), 1270.0);
    EXPECT_EQ (controller.getFilterCutoff (0), 30.0);
    EXPECT_EQ (controller.getBpm (-1), 145.0);
    EXPECT_EQ (controller.getBpm (0), 99.0);
    EXPECT_EQ (controller.getFreeTime (-1), 50.0);
    EXPECT_EQ (controller.getFreeTime (0), 250.0);
    // Without a row the pitch reads 64.0, which is also the value row 0 was given above.
    EXPECT_EQ (controller.getPitch (-1), 64.0);
    EXPECT_EQ (controller.getSampleTune (-1), 0.0);
    EXPECT_EQ (controller.getSampleTune (0), -5.0);
    EXPECT_EQ (controller.getGain (-1, 2), 0.0);
    // The second argument picks the list, 2 for amplitude and 1 for samples, so the same row
    // position holds two independent gains. Another number, such as 3 below, reads as 0.0.
    EXPECT_EQ (controller.getGain (0, 2), -3.0);
    EXPECT_EQ (controller.getGain (0, 1), -9.0);
    EXPECT_EQ (controller.getGain (0, 3), 0.0);
    EXPECT_EQ (controller.getPan (-1), 0.0);
    EXPECT_EQ (controller.getPan (0), 0.5);
    EXPECT_EQ (controller.getFilterType (-1), 0);
    EXPECT_EQ (controller.getDelaySend (-1), 0.0);
    EXPECT_EQ (controller.getDelaySend (0), 40.0);
    EXPECT_EQ (controller.getReverbSend (0), 50.0);
    EXPECT_EQ (controller.getPlateSend (0), 60.0);

    // setGain with a list other than 1 or 2 writes nowhere.
    controller.setGain (1, 4, -20.0);
    // Both lists are searched as a whole, so a write to the wrong row would show up too.
    EXPECT_TRUE (vxmtest::rowsWith (controller.getAmplitudeListState(), IDs::gain, -20.0).empty());
    EXPECT_TRUE (vxmtest::rowsWith (controller.getSampleListState(), IDs::gain, -20.0).empty());
}

TEST_F (ControllerEditTest, SelectionQueriesReadTheFirstSelectedRowOfTheGivenList)
{
    addFiveRowsEach();
    auto& pitchState = controller.getPitchListState();
    auto& sampleState = controller.getSampleListState();

    // Rows 0 and 2 of the pitch list agree on rule and choice, while the same rows of the samples
    // list have rules 5 and 1. This lets one selection give opposite answers depending on the list
    // asked about.
    pitchState.setFollowRule (0, 2);
    pitchState.setFollowRule (2, 2);
    pitchState.setStepChoice (0, 152);
    pitchState.setStepChoice (2, 152);
    sampleState.setFollowRule (0, 5);
    sampleState.setStepRepeat (0, 4);
    sampleState.setFollowRule (2, 1);

    select (pitch, { 0, 2 });
    EXPECT_EQ (controller.getSelectedFollowRule (pitch), 2);
    EXPECT_TRUE (controller.selectedShareFollowRule (pitch));
    // The answer is one-based: id 152 is at position 2 and gives 3. That leaves 0 free for a
    // choice that names no row.
    EXPECT_EQ (controller.getSelectedStepChoice (pitch), 3); // row id 152 is position 2
    EXPECT_TRUE (controller.selectedShareStepChoice (pitch));

    // The same positions read as samples rows whatever list they were picked in.
    EXPECT_FALSE (controller.selectedShareFollowRule (samples));
    // Row 0 is the first selected position, so its rule 5 is returned and row 2's rule 1 is
    // ignored.
    EXPECT_EQ (controller.getSelectedFollowRule (samples), 5);
    EXPECT_EQ (controller.getSelectedStepRepeat (samples), 4);

    // No row has the id 9999. Sharing compares the stored ids, so 152 against 9999 is already a
    // difference, whether or not the id can be found.
    pitchState.setStepChoice (2, 9999);
    EXPECT_FALSE (controller.selectedShareStepChoice (pitch));
    select (pitch, { 2 });
    EXPECT_EQ (controller.getSelectedStepChoice (pitch), 0); // names no row

    pitchState.setRandomChoices (1, { 50, 101 });
    pitchState.setRandomChoices (3, { 50, 101 });
    select (pitch, { 1, 3 });
    EXPECT_EQ (controller.getSelectedRandomChoices (pitch), (std::set<int> { 50, 101 }));
    EXPECT_TRUE (controller.selectedShareRandomChoices (pitch));
    // A subset is not enough to share: { 50, 101 } and { 50 } count as different.
    pitchState.setRandomChoices (3, { 50 });
    EXPECT_FALSE (controller.selectedShareRandomChoices (pitch));

    sampleState.setLength (1, 8);
    sampleState.setLength (3, 8);
    sampleState.setPlayMode (1, 2);
    sampleState.setPlayMode (3, 3);
    // Written as 3, 1 but picked as 1, 3, since the helper takes a sorted set. The first selected
    // row is therefore row 1, whose play mode is 2.
    select (samples, { 3, 1 });
    EXPECT_EQ (controller.getSelectedLength(), 8);
    EXPECT_TRUE (controller.selectedShareLength());
    EXPECT_EQ (controller.getSelectedPlayMode(), 2);
    EXPECT_FALSE (controller.selectedSharePlayMode());

    // With nothing selected the queries give neutral answers instead of reading past the set.
    controller.clearSelection();
    EXPECT_TRUE (controller.getSelectedRandomChoices (pitch).empty());
    EXPECT_EQ (controller.getSelectedFollowRule (pitch), 0);
    EXPECT_EQ (controller.getSelectedStepChoice (pitch), 0);
    EXPECT_EQ (controller.getSelectedLength(), 0);
    // With no rows there is nothing to disagree, so sharing is true for an empty selection.
    EXPECT_TRUE (controller.selectedShareFollowRule (pitch));
}

TEST_F (ControllerEditTest, SelectedRowRecordsNeedExactlyOneRowOfTheirList)
{
    addFiveRowsEach();
    // Row 2 of three lists gets a value unlike the neutral one, so reading that row without the
    // right selection would be noticed.
    controller.getAmplitudeListState().setPan (2, -0.5);
    controller.getPitchListState().setPitch (2, 48.0);
    controller.getFilterListState().setCutoff (2, 100.0);

    select (amplitude, { 2 });
    EXPECT_EQ (controller.getSelectedAmplitudeRow().pan, -0.5);
    // Position 2 is selected, but in the amplitude list. The pitch record stays neutral at 60.0
    // and does not pick up the 48.0 stored at that position.
    EXPECT_EQ (controller.getSelectedPitchRow().pitch, 60.0); // another list: the neutral record

    select (pitch, { 2 });
    EXPECT_EQ (controller.getSelectedPitchRow().pitch, 48.0);

    // Two rows of the right list are one too many: the cutoff is the neutral 70.0, not the 100.0
    // of row 2, the first of them.
    select (filter, { 2, 3 });
    const auto neutral = controller.getSelectedFilterRow();
    EXPECT_EQ (neutral.cutoff, 70.0);
    EXPECT_EQ (neutral.sustain, 1.0);
    EXPECT_TRUE (neutral.fixedLength);

    select (filter, { 2 });
    EXPECT_EQ (controller.getSelectedFilterRow().cutoff, 100.0);

    // The selection is now a filter row, so the amplitude record is back to neutral and no longer
    // shows row 2's pan of -0.5.
    const auto amp = controller.getSelectedAmplitudeRow();
    EXPECT_EQ (amp.gain, 1.0);
    EXPECT_EQ (amp.pan, 0.0);
}

TEST_F (ControllerEditTest, PastedChoicesKeepOnlyRowsTheListHas)
{
    addFiveRowsEach();
    auto& pitchState = controller.getPitchListState();
    auto& ampState = controller.getAmplitudeListState();

    // An amplitude list with the ids 50 and 152 only.
    while (ampState.getNumRows() > 3)
        ampState.removeRow (3);
    // The loop leaves the ids 50, 101 and 152; taking out the middle row makes 101 an id that the
    // pitch list has and this list lacks.
    ampState.removeRow (1);
    ASSERT_EQ (ampState.getRowId (0), 50);
    ASSERT_EQ (ampState.getRowId (1), 152);

    EXPECT_FALSE (controller.hasCopiedRandomChoices());
    pitchState.setRandomChoices (0, { 50, 101, 152 });
    controller.copyRandomChoices (0, pitch);
    EXPECT_TRUE (controller.hasCopiedRandomChoices());

    // With false the row argument is the target. The copied ids 50, 101 and 152 are filtered by
    // the ids of the list pasted into, which gives "50,152", stored as comma-separated text.
    controller.pasteRandomChoices (1, false, amplitude);
    EXPECT_EQ (ampState.getState().getChild (1)[IDs::random_choices].toString(), "50,152");
    // Row 0 was not the target and must not even gain the property.
    EXPECT_FALSE (ampState.getState().getChild (0).hasProperty (IDs::random_choices));

    // The clipboard now holds the reduced set: pasted back, 101 is gone.
    controller.pasteRandomChoices (4, false, pitch);
    EXPECT_EQ (pitchState.getRandomChoices (4), (std::set<int> { 50, 152 }));

    // To the selected rows or the whole list.
    select (pitch, { 1, 2 });
    // With true the row argument does not count: row 0 is passed, yet rows 1 and 2 are written.
    // Row 4 is in the expected set from the paste before, and row 0 is not, since it still holds
    // all three ids it was copied from.
    controller.pasteRandomChoices (0, true, pitch);
    EXPECT_EQ (vxmtest::rowsWith (pitchState, IDs::random_choices, "50,152"), (std::set<int> { 1, 2, 4 }));

    // Without a selection the same call reaches every row of the list, here both amplitude rows.
    controller.clearSelection();
    controller.pasteRandomChoices (0, true, amplitude);
    EXPECT_EQ (vxmtest::rowsWith (ampState, IDs::random_choices, "50,152"), (std::set<int> { 0, 1 }));

    // Nothing left: an empty list of choices is still written.
    ampState.removeRow (1);
    ampState.removeRow (0);
    ampState.addRow (-1);
    ampState.addRow (-1);
    ASSERT_EQ (ampState.getRowId (1), 101);
    controller.pasteRandomChoices (1, false, amplitude);
    EXPECT_TRUE (controller.hasCopiedRandomChoices());
    EXPECT_TRUE (ampState.getState().getChild (1).hasProperty (IDs::random_choices));
    EXPECT_EQ (ampState.getState().getChild (1)[IDs::random_choices].toString(), "50");
}

TEST_F (ControllerEditTest, AnEmptiedClipboardWritesAnEmptyChoiceList)
{
    addFiveRowsEach();
    // Neither id belongs to a row, since five rows end at 254, so the paste filters out
    // everything.
    controller.getPitchListState().setRandomChoices (0, { 9000, 9051 });
    controller.copyRandomChoices (0, pitch);
    // The target starts with a choice, so an empty string afterwards shows that the paste
    // overwrote it and did not just skip an empty set.
    controller.getAmplitudeListState().setRandomChoices (2, { 50 });

    controller.pasteRandomChoices (2, false, amplitude);

    // The filtered set replaces the clipboard, so a paste that keeps nothing also leaves nothing
    // to paste again.
    EXPECT_FALSE (controller.hasCopiedRandomChoices());
    EXPECT_EQ (controller.getAmplitudeListState().getState().getChild (2)[IDs::random_choices].toString(), "");
}

TEST_F (ControllerEditTest, RowColoursComeFromTheSkinByTheirNumber)
{
    addFiveRowsEach();
    const auto& layout = rig.host.layout;

    // Numbers 0 to 8 each have a key of their own. The last two entries lie just outside that
    // range, on either side, and must fall back to the default colour.
    const std::pair<int, const char*> table[] = {
        { 0, "ColourRowDefault" }, { 1, "ColourRowRed" },    { 2, "ColourRowOrange" },
        { 3, "ColourRowYellow" },  { 4, "ColourRowGreen" },  { 5, "ColourRowBlue" },
        { 6, "ColourRowIndigo" },  { 7, "ColourRowViolet" }, { 8, "ColourRowWhite" },
        { 9, "ColourRowDefault" }, { -1, "ColourRowDefault" },
    };

    for (const auto& [number, key] : table)
    {
        SCOPED_TRACE (key);
        // The same row is recoloured each time, so every lookup also has to replace the colour of
        // the one before.
        controller.setRowColour (1, effects, number);
        EXPECT_EQ (controller.getRowColour (1, effects), layout.getColour (key));
    }

    // The default layout gives each colour its own value, so the lookups above are real.
    EXPECT_NE (layout.getColour ("ColourRowRed"), layout.getColour ("ColourRowDefault"));

    // A row without the property is drawn in the default colour.
    controller.getEffectListState().getState().getChild (3).removeProperty (IDs::colour, nullptr);
    EXPECT_EQ (controller.getRowColour (3, effects), layout.getColour ("ColourRowDefault"));
}

TEST_F (ControllerEditTest, RowsAreAddedAndRemovedWithinTheirLimits)
{
    vxmtest::ControllerRig fresh;
    auto& ctl = fresh.controller;
    ctl.getFilterListState().addRow (-1);
    ctl.getSampleListState().addFiles ({ juce::File ("/nonexistent/only.wav") });

    // The only filter row is kept, while the only sample row can be removed: the samples list is
    // the one that may become empty.
    ctl.removeFilterRow (0);
    EXPECT_EQ (ctl.getFilterListState().getNumRows(), 1);

    ctl.removeSampleRow (0);
    EXPECT_EQ (ctl.getSampleListState().getNumRows(), 0);

    // Runs the same steps on four lists through member function pointers. The braced list works
    // because the four add functions share one type, and so do the remove functions.
    for (auto [add, remove, list] :
         { std::tuple { &Controller::addAmplitudeRow, &Controller::removeAmplitudeRow, amplitude },
           std::tuple { &Controller::addPitchRow, &Controller::removePitchRow, pitch },
           std::tuple { &Controller::addFilterRow, &Controller::removeFilterRow, filter },
           std::tuple { &Controller::addEffectRow, &Controller::removeEffectRow, effects } })
    {
        auto& state = ctl.getListState (list);
        (ctl.*add) (-1);
        (ctl.*add) (-1);
        // Counted and not assumed, because the filter list already has a row from the top of the
        // test.
        const int before = state.getNumRows();
        const int lastId = state.getRowId (before - 1);

        // Selects a row so that the insertion has something to clear. A row put in at the top
        // moves the others down by one, and a selection kept by position would then point at a
        // different row.
        ctl.selectRow (0, list, true);
        (ctl.*add) (0);
        EXPECT_TRUE (ctl.getSelection().empty());
        EXPECT_EQ (state.getNumRows(), before + 1);
        EXPECT_EQ (state.getRowId (0), state.getNewRowId() - 50); // the newest id, at the top

        (ctl.*remove) (state.getNumRows() - 1);
        // The insertion at the top moved the row with lastId to the new last position, which is
        // the one removed. Its id must no longer be found.
        EXPECT_EQ (state.getIndexForRowId (lastId), -1);

        while (state.getNumRows() > 1)
            (ctl.*remove) (0);

        (ctl.*remove) (0);
        // One more removal at a single row changes nothing: these lists never drop below one row
        // through the Controller.
        EXPECT_EQ (state.getNumRows(), 1);
    }

    ctl.addModulationDestination();
    ctl.addModulationDestination();
    EXPECT_EQ (ctl.getModulationState().getNumDestinations(), 2);
}

// Projects of 2,000 and 40,000 rows installed as the state loader installs
// them (each list replaced, then its row index rebuilt), over a list with
// selected rows. How the time grows with the rows is vexmore_bench's
// SampleListInstall.
TEST_F (ControllerEditTest, ALargeDocumentLoadsWhole)
{
    // Builds, installs and checks one document of the given size in a rig of its own, so the two
    // sizes do not affect each other.
    const auto install = [] (int numRows)
    {
        vxmtest::ControllerRig fresh;
        addFiveRowsTo (fresh.controller);
        // Two selected rows, whose positions also exist in the new document. The selection has to
        // be dropped because the rows were replaced, not because the positions ran out.
        fresh.controller.selectRow (1, samples, false);
        fresh.controller.selectRow (3, samples, false);

        juce::ValueTree document (IDs::SampleList);
        for (int row = 0; row < numRows; ++row)
            document.appendChild (juce::ValueTree (IDs::Row, { { IDs::row_id, 50 + 51 * row },
                                                                { IDs::filename, "/nonexistent/row.wav" } }),
                                  nullptr);

        auto& list = fresh.controller.getSampleListState();
        // The order matters: the index is built from the rows present at that moment, so
        // rebuilding it before the replacement would index the old rows.
        list.replaceState (document);
        list.rebuildRowIndex();

        EXPECT_EQ (list.getNumRows(), numRows);
        // Looks up the very last id: with 2,000 rows that is 50 + 51 * 1999 = 101999, expected at
        // position 1999.
        EXPECT_EQ (list.getIndexForRowId (50 + 51 * (numRows - 1)), numRows - 1);
        // The rows that were selected are gone.
        EXPECT_TRUE (fresh.controller.getSelection().empty());
    };

    for (const int numRows : { 2000, 40000 })
    {
        SCOPED_TRACE (numRows);
        install (numRows);
    }
}

TEST (ControllerSnapTest, PositionsSnapToTheNearestGridLine)
{
    // Positions are fractions of the sample's length, both going in and coming out; frames and
    // rate only serve to turn a beat into such a fraction.
    struct Case
    {
        const char* name;
        int grid;
        juce::int64 frames;
        double rate;
        double position;
        double bpm;
        double expected;
    };

    // 88200 frames at 44.1 kHz is 2 s: at 120 BPM a beat is 0.25 of it and a bar all of it.
    const Case cases[] = {
        { "beats", 1, 88200, 44100.0, 0.3, 120.0, 0.25 },
        { "half a beat rounds up", 1, 88200, 44100.0, 0.375, 120.0, 0.5 },
        { "quarter beats", 2, 88200, 44100.0, 0.3, 120.0, 0.3125 },
        { "bar, down", 0, 88200, 44100.0, 0.3, 120.0, 0.0 },
        { "bar, up", 0, 88200, 44100.0, 0.6, 120.0, 1.0 },
        { "a line past the end stays inside", 1, 88200, 44100.0, 0.95, 80.0, 1.0 },
        { "no grid drawn yet", SampleEditorServices::noGrid, 88200, 44100.0, 0.3, 120.0, 0.3 },
        { "a grid that does not exist", 3, 88200, 44100.0, 0.3, 120.0, 0.3 },
        { "a stray grid value", 1 << 30, 88200, 44100.0, 0.3, 120.0, 0.3 },
        { "no tempo", 1, 88200, 44100.0, 0.3, 0.0, 0.3 },
        { "no rate", 1, 88200, 0.0, 0.3, 120.0, 0.3 },
        { "no frames", 1, 0, 44100.0, 0.3, 120.0, 0.3 },
        { "before the start", 1, 88200, 44100.0, -0.2, 120.0, -0.2 },
        { "after the end", 1, 88200, 44100.0, 1.2, 120.0, 1.2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The 4 is the number of beats in a bar: at 120 BPM four beats of 0.5 s fill the whole 2 s
        // sample.
        const auto snapped = Controller::snapToGrid (c.grid, c.frames, c.rate, 4, c.position, c.bpm);
        EXPECT_FALSE (std::isnan (snapped));
        EXPECT_DOUBLE_EQ (snapped, c.expected);
    }

    // A NaN position comes back as NaN. It needs a check of its own, because NaN compares unequal
    // even to itself.
    EXPECT_TRUE (std::isnan (Controller::snapToGrid (1, 88200, 44100.0, 4, std::nan (""), 120.0)));
}

TEST_F (ControllerEditTest, MarkersAreStoredAsFramesOfTheLoadedSample)
{
    const int row = addLoadedSample ("thousand.wav", 1000, 44100.0);

    // Positions are limited to 0 to 1 before they become frames. Each marker is limited on its own
    // and not against the other, so a start of 1000 with an end of 0 is stored as asked.
    controller.setSampleStart (row, 1.3);
    controller.setSampleEnd (row, -0.2);
    EXPECT_EQ (startOf (row), 1000);
    EXPECT_EQ (endOf (row), 0);

    controller.setSampleStart (row, 0.25);
    // 0.7505 of 1000 frames is 750.5; the half frame is dropped and not rounded up.
    controller.setSampleEnd (row, 0.7505);
    EXPECT_EQ (startOf (row), 250);
    EXPECT_EQ (endOf (row), 750); // truncated

    // A row whose sample is not there has no frames: every position stores 0.
    controller.getSampleListState().addFiles ({ folder.file ("missing.wav") });
    controller.setSampleEnd (row + 1, 0.5);
    EXPECT_EQ (endOf (row + 1), 0);
}

TEST_F (ControllerEditTest, SnappedMarkersUseTheRegisteredEditorsGrid)
{
    const int row = addLoadedSample ("two-seconds.wav", 88200, 44100.0);
    controller.setBpm (row, 120.0);
    controller.selectRow (row, samples, true);

    // The two outcomes for a position of 0.3 in 88200 frames: snapped to the first beat at 0.25,
    // or stored as given.
    const juce::int64 frameFor025 = 22050, frameFor03 = 26460;

    // Without an editor, snap is ignored.
    controller.setSelectedSampleStart (true, 0.3);
    EXPECT_EQ (startOf (row), frameFor03);

    {
        // Scoped on purpose: the editor is destroyed while still registered, which the checks
        // after the block depend on.
        GridEditor editor (SampleEditorServices::gridBeats);
        controller.setSampleEditor (&editor);

        controller.setSelectedSampleStart (true, 0.3);
        EXPECT_EQ (startOf (row), frameFor025);
        EXPECT_EQ (editor.markerUpdates, 1);

        // Without snapping the position is stored as given and the editor is not called, so the
        // count stays at 1.
        controller.setSelectedSampleEnd (false, 0.3);
        EXPECT_EQ (endOf (row), frameFor03);
        EXPECT_EQ (editor.markerUpdates, 1);

        // Tempo sync off: the row's tempo still sets the grid.
        controller.setSelectedBpmEnabled (false);
        controller.setSelectedSampleEnd (true, 0.6);
        EXPECT_EQ (endOf (row), 44100);
        EXPECT_EQ (editor.markerUpdates, 2);
    }

    // The editor is gone: the Controller no longer reaches it and stores the position as it is.
    EXPECT_EQ (controller.getSampleEditor(), nullptr);
    controller.setSelectedSampleStart (true, 0.3);
    EXPECT_EQ (startOf (row), frameFor03);

    // An editor that has not drawn a grid yet leaves the marker where it was put.
    GridEditor undrawn (SampleEditorServices::noGrid);
    controller.setSampleEditor (&undrawn);
    controller.setSelectedSampleStart (true, 0.3);
    EXPECT_EQ (startOf (row), frameFor03);
    // The editor is still told about the move, although its missing grid left the position alone.
    EXPECT_EQ (undrawn.markerUpdates, 1);

    // Only a single selected samples row takes a marker.
    controller.addSamples ({ folder.file ("two-seconds.wav") });
    controller.selectRow (row + 1, samples, false);
    // A start of 0.5 would be frame 44100; the first row keeping 26460 shows that it was not
    // moved.
    controller.setSelectedSampleStart (false, 0.5);
    EXPECT_EQ (startOf (row), frameFor03);
}

TEST_F (ControllerEditTest, MarkerMovesBroadcastOnTheController)
{
    const int row = addLoadedSample ("second.wav", 44100, 44100.0);
    controller.setBpm (row, 120.0);
    GridEditor editor (SampleEditorServices::gridBeats);
    controller.setSampleEditor (&editor);

    // Two counters, because a marker move is announced twice: by the Controller and by the samples
    // list that stores it.
    vxmtest::BroadcastCounter controllerBroadcasts, rowBroadcasts;
    controller.addChangeListener (&controllerBroadcasts);
    controller.getSampleListState().addChangeListener (&rowBroadcasts);

    struct Case
    {
        const char* what;
        std::function<void()> move;
    };
    // The first two moves name their row; the last two act on the selection made below. The
    // snapped end goes from 0.8 to 1.0, since a beat is half of this one-second sample, which
    // still differs from the 0.9 stored before it.
    const Case moves[] = {
        { "start", [&] { controller.setSampleStart (row, 0.1); } },
        { "end", [&] { controller.setSampleEnd (row, 0.9); } },
        { "selected start", [&] { controller.setSelectedSampleStart (false, 0.2); } },
        { "selected end, snapped", [&] { controller.setSelectedSampleEnd (true, 0.8); } },
    };

    controller.selectRow (row, samples, true);
    // Discards what the setup and the selection broadcast, so that the first move is counted
    // alone.
    controllerBroadcasts.take();

    for (const auto& c : moves)
    {
        SCOPED_TRACE (c.what);
        rowBroadcasts.take();
        c.move();
        EXPECT_EQ (controllerBroadcasts.take(), 1);
        EXPECT_EQ (rowBroadcasts.take(), 1);
    }

    // A marker the editor cannot place (no single selected row) moves nothing and says nothing.
    controller.clearSelection();
    // Clearing the selection may broadcast by itself; that must not be counted against the refused
    // move.
    controllerBroadcasts.take();
    controller.setSelectedSampleStart (false, 0.5);
    EXPECT_EQ (controllerBroadcasts.take(), 0);
    EXPECT_EQ (rowBroadcasts.take(), 0);

    // The counters are locals and die before the fixture's Controller, so they have to be
    // unregistered first.
    controller.getSampleListState().removeChangeListener (&rowBroadcasts);
    controller.removeChangeListener (&controllerBroadcasts);
}

TEST_F (ControllerEditTest, TempoIsEstimatedFromTheSampleLength)
{
    struct Case
    {
        const char* name;
        int frames;
        double rate;
        double expected;
    };

    // The estimate starts as 60 divided by the length in seconds, and is doubled or halved until
    // it fits. 1.5 s gives 40, then 80; 0.1 s gives 600, 300, then 150. From the cases, 60 is
    // still too low and 240 too high. One frame starts at 60 * 44100 = 2646000 and is halved 14
    // times, to about 161.5.
    const Case cases[] = {
        { "1.5 s doubles once", 66150, 44100.0, 80.0 },
        { "0.1 s halves twice", 4800, 48000.0, 150.0 },
        { "0.25 s halves once", 11025, 44100.0, 120.0 },
        { "1 s is 60, doubled", 22050, 22050.0, 120.0 },
        { "0.5 s is 120 as it is", 22050, 44100.0, 120.0 },
        { "one frame halves until it fits", 1, 44100.0, 2646000.0 / 16384.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The case name doubles as the file name, so each case needs a name of its own. The rows
        // pile up in one Controller, and the returned position is the newest.
        const int row = addLoadedSample (juce::String (c.name).replaceCharacter (' ', '-') + ".wav", c.frames, c.rate);
        controller.detectBpm (row);
        EXPECT_DOUBLE_EQ (controller.getBpm (row), c.expected);
    }
}

TEST_F (ControllerEditTest, TempoEstimationLeavesSamplesWithoutLengthAlone)
{
    // A sample of no frames would have an infinite tempo; halving it would
    // never end. Such a file is refused as holding no audio, and its row
    // gets no tempo either.
    const int empty = addLoadedSample ("empty.wav", 0, 44100.0);
    // The refused file still has an entry in the cache, only never marked ready. The pointer is
    // asserted first because the next line dereferences it.
    const auto data = rig.cache->getAudioData (controller.getSampleListState().getSampleId (empty));
    ASSERT_NE (data, nullptr);
    ASSERT_FALSE (data->ready.load());

    controller.detectBpm (empty);
    // Checks for the property and not through getBpm, so a tempo that was written cannot be
    // mistaken for a default.
    EXPECT_FALSE (controller.getSampleListState().getState().getChild (empty).hasProperty (IDs::bpm));

    // Not loaded (the file is missing) and never requested: nothing either.
    controller.addSamples ({ folder.file ("missing.wav") });
    ASSERT_TRUE (rig.waitForSamples());
    controller.getSampleListState().addFiles ({ folder.file ("never-requested.wav") });

    // The missing file is the row after the empty one, the never requested file the row after
    // that.
    for (int row : { empty + 1, empty + 2 })
    {
        controller.detectBpm (row);
        EXPECT_FALSE (controller.getSampleListState().getState().getChild (row).hasProperty (IDs::bpm));
    }
}

TEST_F (ControllerEditTest, TheSelectedSampleRowCarriesItsSampleAndStepLength)
{
    // 96000 frames at 48 kHz: a two-second sample whose rate differs from the 44.1 kHz host below,
    // so a step length left in host frames would show.
    const int row = addLoadedSample ("forty-eight.wav", 96000, 48000.0);

    // Nothing selected: the neutral record.
    auto none = controller.getSelectedSampleRow();
    EXPECT_EQ (none.sampleId, 0);
    EXPECT_EQ (none.gain, 1.0);
    EXPECT_EQ (none.loopLength, 10);
    EXPECT_EQ (none.speed, 1.0);
    EXPECT_EQ (none.stretchDiv, 50.0);
    EXPECT_FALSE (none.loadError);

    controller.selectRow (row, samples, true);
    controller.getSampleListState().setLength (row, 16);

    struct Case
    {
        const char* name;
        double hostRate;
        double tickLength;
        int length;
        int expectedStepFrames;
    };

    // One tick of 1378.125 host frames at 44.1 kHz is 1/32 s, or 1500 frames of this sample. 16
    // ticks give 24000. Two billion ticks would give 3e12, which is held at the largest int. A
    // length of 0 or a host rate of 0 gives 0.
    const Case cases[] = {
        { "a 1/4 step at 120 BPM", 44100.0, 1378.125, 16, 24000 },
        { "a free step", 44100.0, 1378.125, 0, 0 },
        { "host not prepared", 0.0, 1378.125, 16, 0 },
        { "a huge length stays an int", 44100.0, 1378.125, 2000000000, std::numeric_limits<int>::max() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.host.hostSampleRate = c.hostRate;
        rig.host.tickLength = c.tickLength;
        controller.getSampleListState().setLength (row, c.length);

        const auto record = controller.getSelectedSampleRow();
        EXPECT_EQ (record.stepLengthFrames, c.expectedStepFrames);
        EXPECT_EQ (record.sampleLengthFrames, 96000);
        // No end marker has been set yet, so the end is the sample's full length.
        EXPECT_EQ (record.sampleEnd, 96000);
        EXPECT_EQ (record.sampleId, controller.getSampleListState().getSampleId (row));
    }

    controller.setSampleEnd (row, 0.5);
    // Half of 96000: the record carries the marker in frames, like the stored property.
    EXPECT_EQ (controller.getSelectedSampleRow().sampleEnd, 48000);

    // A row the cache has never heard of reads as a sample of no frames.
    rig.host.hostSampleRate = 44100.0;
    controller.getSampleListState().addFiles ({ folder.file ("never-requested.wav") });
    controller.selectRow (row + 1, samples, true);
    const auto unknown = controller.getSelectedSampleRow();
    EXPECT_EQ (unknown.sampleLengthFrames, 0);
    EXPECT_EQ (unknown.sampleEnd, 0);
    EXPECT_EQ (unknown.stepLengthFrames, 0);
}
