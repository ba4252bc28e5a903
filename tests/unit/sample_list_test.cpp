// The sample step table on a real processor: its columns and painted cells,
// the row menu (copy, remove, split, locate, colours), the "Use" menu, the
// locate flow with its repair of other missing rows, the Mode cells after a
// skin change, the repaint while files load, and pictures at three UI scales.

#include "plugin/VexmoreShared.h"
#include "plugin/WindowManagerAtoms.h"
#include "qlw/utility/Utf8Text.h"
#include "tests/common/NamesNotText.h"
#include "tests/common/SampleFiles.h"
#include "tests/common/ShellFixture.h"
#include "ui/lists/GainCell.h"
#include "ui/lists/SampleList.h"
#include "ui/sample/BPMCell.h"
#include "ui/sample/LengthDropdown.h"
#include "ui/sample/PlayModeDropdown.h"

#include <sys/stat.h>

#include <vector>

namespace
{
// The constant exists for the call made while it is initialised; nothing reads its value, hence
// maybe_unused.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using namespace vxmtest;
using vxm::SampleList;
using vxm::SelectionModel;

constexpr auto samplesList = SelectionModel::samples;
// At 48000 Hz this is a tenth of a second. It divides evenly by four, so the split test can expect
// slices of exactly 1200 frames.
constexpr int sampleFrames = 4800;

// Hands out a copy of whatever info holds at the time, so a test sets the transport by writing to
// that field before it renders.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

// Adds sample rows and a list on top of the shell fixture. Files load in the background and the
// rows hear of it by message, so a test that changes files waits for the cache and then runs the
// pending messages before it looks at the rows.
class SampleListTest : public ShellTest
{
protected:
    vxm::SampleListState& samples() { return controller().getSampleListState(); }

    /** A short noise file in the scratch folder. */
    juce::File writeSample (const juce::String& name, const ScratchFolder& where)
    {
        const auto file = where.file (name);
        EXPECT_TRUE (writeSampleFile (file, SampleFormat::wav16, makeNoise (1, sampleFrames), 48000.0)) << name;
        return file;
    }

    /** Rows for the files, then waits until every file has loaded or failed and the rows know. */
    void addRows (const juce::Array<juce::File>& files)
    {
        controller().addSamples (files);
        EXPECT_TRUE (waitFor ([this] { return ! cache->isLoading(); }));
        // The cache being idle is not enough: the load-error flags reach the rows through messages
        // that are still queued at this point.
        runPendingMessages();
    }

    // Clears the selection left by an earlier list, then sets the scale on the shell and on the
    // list before the bounds, which are 900 by 300 units times the scale. The list is given a raw
    // pointer to the controller, so it must be destroyed before the fixture is; tests keep it in a
    // local variable.
    std::unique_ptr<SampleList> makeList (float scale = 1.0f)
    {
        controller().clearSelection();
        setScale (scale);
        auto list = std::make_unique<SampleList> (&controller());
        list->setScale (scale);
        list->setBackgroundColour (layout->getColour ("ColourTableBG"));
        list->setBounds (0, 0, (int) (900 * scale), (int) (300 * scale));
        runPendingMessages();
        return list;
    }

    // Gives the middle of a row's height: at scale 1 with rows of 30 pixels, row 2 is hit 75
    // pixels below the header. The row need not exist, which lets a test aim below the last one.
    juce::Point<int> rowPoint (SampleList& list, int row, int x = 5)
    {
        auto& table = list.getTable();
        return { x, table.getHeaderHeight() + row * table.getRowHeight() + table.getRowHeight() / 2 };
    }

    // Takes the row first, while JUCE's getCellPosition takes the column first. The result is in
    // the table's coordinates, not the list's, and includes the scroll position because of the
    // last argument.
    juce::Rectangle<int> cellArea (SampleList& list, int row, int column)
    {
        auto& table = list.getTable();
        return table.getCellPosition (column, row, true);
    }

    // Reads the names in row order from the state, so one comparison checks order, copies and
    // removals together. The folder is dropped, so a change of folder alone does not show here.
    juce::StringArray fileNames()
    {
        juce::StringArray names;
        for (int i = 0; i < samples().getNumRows(); ++i)
            names.add (juce::File (samples().getFilePath (i)).getFileName());
        return names;
    }

    // Searches submenus too and gives the first item with that text, or null. The pointer refers
    // to an item inside the menu, so the caller must keep the menu in a variable for as long as it
    // uses the item.
    static const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
    {
        juce::PopupMenu::MenuItemIterator items (menu, true);
        while (items.next())
            if (items.getItem().text == text)
                return &items.getItem();
        return nullptr;
    }

    // Refers to the one cache shared by the whole process, so waiting on it here also waits for
    // files that were requested through the controller.
    juce::SharedResourcePointer<vxm::SampleCache> cache;
};

//==============================================================================
TEST_F (SampleListTest, ColumnsTitlesAndWidthsFollowTheUiScale)
{
    const char* titles[] = { "#", "Sample name", "Use", "BPM", "Length", "Insert", "Mode", "Gain", "Follow rule" };

    for (const float scale : uiScales)
    {
        auto list = makeList (scale);
        auto& header = list->getTable().getHeader();
        ASSERT_EQ (header.getNumColumns (true), 9);

        // The zero only holds the place of the name column, which is checked separately below. The
        // other widths add up to 40 + 40 + 5 * 70 + 190 = 620.
        const int fixed[] = { (int) (40 * scale), 0, (int) (40 * scale), (int) (70 * scale), (int) (70 * scale),
                              (int) (70 * scale), (int) (70 * scale), (int) (70 * scale), (int) (190 * scale) };
        // Column ids start at 1, since JUCE does not allow 0 as an id; the arrays start at 0,
        // hence the id - 1.
        for (int id = 1; id <= 9; ++id)
        {
            EXPECT_EQ (header.getColumnName (id), titles[id - 1]);
            if (id != SampleList::nameColumn)
                EXPECT_EQ (header.getColumnWidth (id), fixed[id - 1]) << id << " at " << scale;
        }
        // The name column takes what the others leave. At scale 1 that is 900 - 620 - 5 = 275
        // pixels; the 5 is not scaled.
        EXPECT_EQ (header.getColumnWidth (SampleList::nameColumn), (int) (list->getWidth() - 620 * scale - 5)) << scale;
        EXPECT_EQ (list->getTable().getRowHeight(), (int) (30 * scale));
    }
}

TEST_F (SampleListTest, CellsHoldTheRowsControlsBoundToTheirRows)
{
    ScratchFolder folder;
    addRows ({ writeSample ("a.wav", folder), writeSample ("b.wav", folder) });
    // Twelve length units are shown as 3/16, four units to a sixteenth. Row 1 is changed rather
    // than row 0, so a cell bound to the wrong row would show other values.
    samples().setLength (1, 12);
    samples().setPlayMode (1, 9);
    auto list = makeList();
    auto& table = list->getTable();

    // A cast gives null when the column holds another kind of component, so the assert below
    // covers both a missing cell and a wrong one before any pointer is used.
    auto* length = dynamic_cast<vxm::LengthDropdown*> (table.getCellComponent (SampleList::lengthColumn, 1));
    auto* mode = dynamic_cast<vxm::PlayModeDropdown*> (table.getCellComponent (SampleList::modeColumn, 1));
    auto* gain = dynamic_cast<vxm::GainCell*> (table.getCellComponent (SampleList::gainColumn, 1));
    auto* bpm = dynamic_cast<vxm::BPMCell*> (table.getCellComponent (SampleList::bpmColumn, 1));
    ASSERT_TRUE (length != nullptr && mode != nullptr && gain != nullptr && bpm != nullptr);
    EXPECT_EQ (length->getRowId(), 1);
    EXPECT_EQ (length->getShownText(), "3/16");
    EXPECT_EQ (mode->getRowId(), 1);
    EXPECT_EQ (mode->getPlayMode(), 9);
    EXPECT_EQ (bpm->getRowId(), 1);

    // Painted columns hold only the table's own placeholders.
    for (const int column : { SampleList::numberColumn, SampleList::nameColumn, SampleList::useColumn, SampleList::insertColumn })
    {
        auto* cell = table.getCellComponent (column, 0);
        EXPECT_TRUE (cell == nullptr || cell->getNumChildComponents() == 0) << column;
        EXPECT_EQ (dynamic_cast<vxm::PlayModeDropdown*> (cell), nullptr) << column;
    }

    // A gain drag on the cell writes the sample row, not an amplitude row.
    gain->getInput().setValue (-6.0f);
    // The cell works in float and the row stores a double; -6 is exact in both, so nothing is lost
    // in between.
    EXPECT_DOUBLE_EQ (samples().getGain (1), -6.0);
}

//==============================================================================
// Row menu

TEST_F (SampleListTest, RowMenuOffersLocateOnlyForAMissingFileAndNothingBelowTheRows)
{
    ScratchFolder folder;
    // The second file is named but not written, so its load fails and the row gets its error flag,
    // which is what brings up the locate entry.
    addRows ({ writeSample ("here.wav", folder), folder.file ("gone.wav") });
    ASSERT_TRUE (samples().getLoadError (1));
    auto list = makeList();

    EXPECT_EQ (menuTexts (list->buildRowMenu (0)), juce::StringArray ({ "Duplicate row", "Remove sample", "Split>", "Colours>" }));
    EXPECT_EQ (menuTexts (list->buildRowMenu (1)),
               juce::StringArray ({ "Duplicate row", "Remove sample", "Locate sample", "Split>", "Colours>" }));
    // Row -1 stands for no row and must give an empty menu rather than one whose entries act on
    // nothing.
    EXPECT_EQ (list->buildRowMenu (-1).getNumItems(), 0);

    const auto menu = list->buildRowMenu (0);
    // The ids run in step with the powers of two: 110 is two slices, 111 is four, up to 115 for
    // 64. Other tests pass these numbers straight to handleRowMenuResult.
    const int ids[] = { 110, 111, 112, 113, 114, 115 };
    const char* texts[] = { "Into 2", "Into 4", "Into 8", "Into 16", "Into 32", "Into 64" };
    for (int i = 0; i < 6; ++i)
    {
        const auto* item = findItem (menu, texts[i]);
        ASSERT_NE (item, nullptr) << texts[i];
        EXPECT_EQ (item->itemID, ids[i]);
        EXPECT_TRUE (item->isEnabled);
    }
    EXPECT_TRUE (everyItemCanBeChosen (menu));

    // A right click below the rows opens nothing.
    list->mouseUp (mouseEventAt (*list, rowPoint (*list, 4).toFloat(), rightButton()));
    // A menu may be opened by a queued message, so the queue is run before counting; otherwise the
    // count could be zero simply because it was taken too early.
    runPendingMessages();
    EXPECT_EQ (countOpenMenus(), 0);
}

TEST_F (SampleListTest, SplittingRowTwoOfFiveIntoFourSlicesTheWholeSample)
{
    ScratchFolder folder;
    juce::Array<juce::File> files;
    for (const auto* name : { "r0.wav", "r1.wav", "r2.wav", "r3.wav", "r4.wav" })
        files.add (writeSample (name, folder));
    addRows (files);
    auto list = makeList();

    // The row played only part of its file before: slices are of the whole file.
    controller().setSampleStart (2, 0.4);
    // With the row trimmed like this, slices cut from the played part would not begin at frame 0
    // or finish at frame 4800, so the bounds checked below tell the two behaviours apart.
    controller().setSampleEnd (2, 0.6);
    controller().setRowColour (2, samplesList, 3);
    samples().setPlayMode (2, 2);

    // Result 111 is "Into 4". The row becomes four rows in its own place, at 2 to 5, so five rows
    // turn into eight and the two after it move down by three.
    list->handleRowMenuResult (111, 2);

    EXPECT_EQ (fileNames(), juce::StringArray ({ "r0.wav", "r1.wav", "r2.wav", "r2.wav", "r2.wav", "r2.wav", "r3.wav", "r4.wav" }));
    std::set<int> rowIds;
    for (int j = 0; j < 4; ++j)
    {
        const auto row = samples().getState().getChild (2 + j);
        // Slices meet without gap or overlap, the end of one being the start of the next: 0 to
        // 1200, 1200 to 2400, 2400 to 3600 and 3600 to 4800.
        EXPECT_EQ ((int) row[vxm::IDs::sample_start], j * sampleFrames / 4) << j;
        EXPECT_EQ ((int) row[vxm::IDs::sample_end], (j + 1) * sampleFrames / 4) << j;
        EXPECT_EQ (samples().getPlayMode (2 + j), 2);
        EXPECT_EQ (controller().getRowColour (2 + j, samplesList), controller().getRowColour (2, samplesList));
        // A set drops duplicates, so its size equals the number of copies only when all the ids
        // differ.
        rowIds.insert (samples().getRowId (2 + j));
    }
    EXPECT_EQ (rowIds.size(), 4u) << "every copy has a row id of its own";
}

TEST_F (SampleListTest, SplitWaitsUntilTheSampleHasLoaded)
{
    ScratchFolder folder;
    addRows ({ writeSample ("here.wav", folder), folder.file ("gone.wav") });
    auto list = makeList();

    // Row 1 has no loaded sample, so there is no length to divide. Both the submenu entry and the
    // choices inside it must be disabled.
    const auto menu = list->buildRowMenu (1);
    const auto* split = findItem (menu, "Split");
    ASSERT_NE (split, nullptr);
    EXPECT_FALSE (split->isEnabled);
    EXPECT_FALSE (findItem (menu, "Into 4")->isEnabled);

    // A choice that arrives anyway leaves the row whole.
    const auto before = samples().getState().getChild (1).createCopy();
    list->handleRowMenuResult (111, 1);
    EXPECT_EQ (samples().getNumRows(), 2);
    // The earlier state was taken with createCopy because a ValueTree is a handle to shared data;
    // a plain copy of the handle would have changed together with the row and the comparison would
    // prove nothing.
    EXPECT_TRUE (samples().getState().getChild (1).isEquivalentTo (before));
}

TEST_F (SampleListTest, RowMenuCopiesRemovesAndColours)
{
    ScratchFolder folder;
    addRows ({ writeSample ("a.wav", folder), writeSample ("b.wav", folder), writeSample ("c.wav", folder) });
    auto list = makeList();

    // The copy lands next to its source and the later rows move down, so a.wav fills rows 0 and 1
    // from here on. The copy must not reuse the id of its source.
    list->handleRowMenuResult (SampleList::duplicateRowId, 0);
    EXPECT_EQ (fileNames(), juce::StringArray ({ "a.wav", "a.wav", "b.wav", "c.wav" }));
    EXPECT_NE (samples().getRowId (0), samples().getRowId (1));

    // Two other rows selected: they take the colour, the clicked one does not.
    controller().selectRow (2, samplesList, true);
    // The first call passes true and this one false, which leaves both rows selected rather than
    // just the last.
    controller().selectRow (3, samplesList, false);
    // Colour results are 200 plus the colour number. With a selection in place the row under the
    // pointer is not the target, so the call for row 0 colours rows 2 and 3.
    list->handleRowMenuResult (200 + 4, 0);
    EXPECT_EQ (controller().getRowColour (2, samplesList), controller().getRowColour (3, samplesList));
    EXPECT_NE (controller().getRowColour (0, samplesList), controller().getRowColour (2, samplesList));

    controller().clearSelection();
    // With nothing selected, the clicked row is the one that takes the colour.
    list->handleRowMenuResult (200 + 1, 0);
    EXPECT_NE (controller().getRowColour (0, samplesList), controller().getRowColour (1, samplesList));

    // Removes from the top until nothing is left. Every call has to take a row away for the loop
    // to finish. Afterwards the anchor must be -1, as any other value would point at a row that is
    // gone.
    while (samples().getNumRows() > 0)
        list->handleRowMenuResult (SampleList::removeSampleId, 0);
    EXPECT_EQ (list->getModel().getAnchorRow(), -1);
    EXPECT_EQ (list->getTable().getNumRows(), 0) << "the last row goes too";
}

TEST_F (SampleListTest, DoubleClickBelowTheRowsCopiesTheLastRow)
{
    auto list = makeList();
    // Built by hand because the click count near the end, 2, is what makes it a double click. It
    // goes straight to the model, so no window or real mouse is needed.
    const auto doubleClick = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 200.0f },
                                               leftButton(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, list.get(), list.get(),
                                               juce::Time::getCurrentTime(), { 5.0f, 200.0f },
                                               juce::Time::getCurrentTime(), 2, false);

    list->getModel().backgroundClicked (doubleClick);
    EXPECT_EQ (samples().getNumRows(), 0) << "an empty list stays empty";

    ScratchFolder folder;
    // The list already exists when the rows arrive, so the second call also shows that the model
    // works from the current rows and not from those it was made with.
    addRows ({ writeSample ("a.wav", folder), writeSample ("b.wav", folder) });
    list->getModel().backgroundClicked (doubleClick);
    EXPECT_EQ (fileNames(), juce::StringArray ({ "a.wav", "b.wav", "b.wav" }));
}

//==============================================================================
// Clicks and the "Use" menu

TEST_F (SampleListTest, ALeftClickOnUseSelectsTheRowAndMovesThePreview)
{
    ScratchFolder folder;
    addRows ({ writeSample ("a.wav", folder), writeSample ("b.wav", folder), writeSample ("c.wav", folder) });
    auto list = makeList();
    // Starts the preview away from the rows that are clicked, so that a step of 1 further down
    // must come from the click on row 1.
    controller().setSamplePreviewStep (0);

    // Without a display no menu window can be expected, so only that check is skipped and the rest
    // of the test still runs.
    const bool display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
    if (display)
    {
        vxm::internWindowManagerAtoms();
        list->addToDesktop (0);
        list->setVisible (true);
    }

    auto& table = list->getTable();
    list->getModel().cellClicked (2, SampleList::useColumn, mouseEventAt (table, rowPoint (*list, 2).toFloat(), leftButton()));
    if (display)
        EXPECT_TRUE (waitFor ([] { return countOpenMenus() == 1; })) << "the Use menu opens";
    // Closes the Use menu and lets its closing be processed, so that the count after the next
    // click begins from zero.
    juce::PopupMenu::dismissAllActiveMenus();
    runPendingMessages();

    // Another column selects without a menu.
    list->getModel().cellClicked (1, SampleList::insertColumn, mouseEventAt (table, rowPoint (*list, 1).toFloat(), leftButton()));
    runPendingMessages();
    EXPECT_EQ (countOpenMenus(), 0);
    EXPECT_TRUE (controller().isRowSelected (1, samplesList));
    EXPECT_EQ (controller().getSamplePreviewStep(), 1);
    controller().selectRow (2, samplesList, true);
    controller().setSamplePreviewStep (2);
    // Also reached when the list was not put on the desktop, in which case JUCE does nothing.
    list->removeFromDesktop();

    EXPECT_TRUE (controller().isRowSelected (2, samplesList));
    EXPECT_EQ (controller().getSamplePreviewStep(), 2);
    EXPECT_EQ (menuTexts (SampleList::buildUseMenu()), juce::StringArray ({ "Enable and estimate", "Enable", "Disable" }));
}

TEST_F (SampleListTest, UseMenuEnablesAndEstimatesOnlyWhatItCan)
{
    ScratchFolder folder;
    // 0.5 s of sound is one beat at 120 BPM; a missing file has no length.
    const auto beat = folder.file ("beat.wav");
    ASSERT_TRUE (writeSampleFile (beat, SampleFormat::wav16, makeNoise (1, 24000), 48000.0));
    addRows ({ beat, folder.file ("gone.wav") });
    auto list = makeList();

    struct Case
    {
        int row, choice;
        bool enabled;
        double bpm;
    };
    // The cases run in order on the same rows and build on each other. Disabling keeps the 120
    // that was estimated; row 1 cannot be estimated, so it is enabled with the default of 145; and
    // the final choice of 0, a menu closed without choosing, leaves the row enabled by the case
    // before it.
    for (const auto& c : { Case { 0, SampleList::estimateTempoId, true, 120.0 }, Case { 0, SampleList::disableTempoId, false, 120.0 },
                           Case { 1, SampleList::estimateTempoId, true, 145.0 }, Case { 1, SampleList::disableTempoId, false, 145.0 },
                           Case { 1, SampleList::enableTempoId, true, 145.0 }, Case { 1, 0, true, 145.0 } })
    {
        list->handleUseMenuResult (c.choice, c.row);
        EXPECT_EQ (samples().getBpmEnabled (c.row), c.enabled) << c.row << " " << c.choice;
        // The tempo is computed from the length of the sound, so it is compared with a small
        // tolerance.
        EXPECT_NEAR (samples().getBpm (c.row), c.bpm, 1e-6) << c.row << " " << c.choice;
    }
}

//==============================================================================
// Locating missing files

TEST_F (SampleListTest, LocateRepointsTheRowsRepairsNeighboursAndRefusesAPipe)
{
    // One folder is where the rows point and the other is where the files turn up. Rows 0 and 1
    // share a path and must move together, other.wav can be repaired from the second folder,
    // piped.wav exists there only as a pipe, and elsewhere.wav is in neither.
    ScratchFolder old, found;
    const auto kept = writeSample ("kept.wav", old);
    addRows ({ old.file ("lost.wav"), old.file ("lost.wav"), old.file ("other.wav"), kept, old.file ("piped.wav"),
               old.file ("elsewhere.wav") });
    for (const int row : { 0, 1, 2, 4, 5 })
        ASSERT_TRUE (samples().getLoadError (row)) << row;
    ASSERT_FALSE (samples().getLoadError (3));

    const auto located = writeSample ("located.wav", found);
    writeSample ("other.wav", found);
    // Puts a file of the same name in the new folder as a temptation: row 3 loads already, so it
    // must keep its old path.
    writeSample ("kept.wav", found);
    // A pipe exists under its name like a file, but opening one to read can block until somebody
    // writes to it. This one checks the search for other missing rows; the next checks a pipe
    // chosen directly.
    ASSERT_EQ (mkfifo (found.file ("piped.wav").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (mkfifo (found.file ("pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);

    auto list = makeList();
    const auto before = fileNames();

    // Neither a pipe nor nothing (a cancelled chooser) is taken.
    EXPECT_FALSE (list->locateChosen (old.file ("lost.wav"), found.file ("pipe.wav")));
    EXPECT_FALSE (list->locateChosen (old.file ("lost.wav"), juce::File()));
    EXPECT_EQ (fileNames(), before);

    EXPECT_TRUE (list->locateChosen (old.file ("lost.wav"), located));
    // Locating starts new loads, so the error flags are final only after the cache is idle and the
    // messages have run.
    EXPECT_TRUE (waitFor ([this] { return ! cache->isLoading(); }));
    runPendingMessages();

    // Listed in row order: both copies of the lost file and its neighbour move to the new folder,
    // while the last three keep the paths they had.
    const juce::String expected[] = { located.getFullPathName(), located.getFullPathName(), found.file ("other.wav").getFullPathName(),
                                      kept.getFullPathName(), old.file ("piped.wav").getFullPathName(),
                                      old.file ("elsewhere.wav").getFullPathName() };
    const bool stillMissing[] = { false, false, false, false, true, true };
    for (int row = 0; row < 6; ++row)
    {
        EXPECT_EQ (samples().getFilePath (row), expected[row]) << row;
        EXPECT_EQ (samples().getLoadError (row), stillMissing[row]) << row;
    }
}

TEST_F (SampleListTest, ALocatedFileNamedInBytesThatAreNotUtf8IsRefusedByItsRow)
{
    // JUCE's own file browser hands over the system's bytes as they are.
    ScratchFolder old, scratch;
    const FolderOfNames found (scratch.file ("found"));
    addRows ({ old.file ("lost.wav"), old.file ("beside.wav") });
    ASSERT_TRUE (samples().getLoadError (0) && samples().getLoadError (1));

    // In UTF-8 the byte E9 must be followed by continuation bytes. Here a full stop comes next, so
    // the name is valid for the file system but malformed as text.
    const std::string latin1 = "Caf\xe9";
    ASSERT_TRUE (moveToName (writeSample ("made.wav", scratch), found.folder, latin1 + ".wav"));
    // Lies beside the chosen file under the name that row 1 is missing, so a search of the folder
    // would have something to find.
    ASSERT_TRUE (moveToName (writeSample ("beside.wav", scratch), found.folder, "beside.wav"));
    const auto chosen = fileWithName (found.folder, latin1 + ".wav");

    auto list = makeList();
    // The result says that the choice was taken, not that the sample loaded; the failure shows up
    // later, in the row's flag and the cache's message.
    EXPECT_TRUE (list->locateChosen (old.file ("lost.wav"), chosen));
    EXPECT_TRUE (waitFor ([this] { return ! cache->isLoading(); }));
    runPendingMessages();

    // The row keeps the path as text, and says why it cannot be opened.
    EXPECT_EQ (samples().getFilePath (0), qlw::Utf8Text::wellFormed (chosen.getFullPathName()));
    EXPECT_TRUE (samples().getLoadError (0));
    EXPECT_EQ (cache->getFailureMessage (samples().getSampleId (0)), "The file's path is not UTF-8 text, so it cannot be opened.");

    // Nothing else is looked for in a folder whose path is not text.
    EXPECT_EQ (samples().getFilePath (1), old.file ("beside.wav").getFullPathName());
    EXPECT_TRUE (samples().getLoadError (1));
}

TEST_F (SampleListTest, ALocatedFileLoadsAndSounds)
{
    ScratchFolder old, found;
    addRows ({ old.file ("lost.wav") });
    ASSERT_TRUE (samples().getLoadError (0));

    constexpr int blockSize = 256;
    processor->prepareToPlay (48000.0, blockSize);
    TestPlayHead playHead;
    playHead.info.setIsPlaying (true);
    playHead.info.setBpm (120.0);
    processor->setPlayHead (&playHead);

    // Plays one note for eight blocks, 2048 frames or about 43 ms, and gives the mean level of the
    // left channel. The events are cleared after each block so that the note starts once. The note
    // off goes into a ninth block that is not measured, which lets the next call begin with a new
    // note.
    const auto render = [&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        double sum = 0.0;
        for (int block = 0; block < 8; ++block)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
            midi.clear();
            sum += buffer.getRMSLevel (0, 0, blockSize);
        }
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        processor->processBlock (buffer, midi);
        return sum / 8.0;
    };

    EXPECT_LT (render(), 1e-4) << "a missing file is silent";

    auto list = makeList();
    const auto located = found.file ("found.wav");
    // One second of noise, much longer than the stretch that is rendered, so the level does not
    // drop because the sample ran out.
    ASSERT_TRUE (writeSampleFile (located, SampleFormat::wav16, makeNoise (1, 48000), 48000.0));
    ASSERT_TRUE (list->locateChosen (old.file ("lost.wav"), located));
    EXPECT_TRUE (waitFor ([this] { return ! cache->isLoading(); }));
    runPendingMessages();

    EXPECT_FALSE (samples().getLoadError (0));
    EXPECT_GT (render(), 0.01);
    // The processor holds a pointer to a play head that lives on this function's stack, so it has
    // to be let go before the function returns.
    processor->setPlayHead (nullptr);
    processor->releaseResources();
}

TEST_F (SampleListTest, AFilePutBackWhereItWasLoadsWithoutARestart)
{
    ScratchFolder folder;
    const auto file = folder.file ("back.wav");
    addRows ({ file });
    ASSERT_TRUE (samples().getLoadError (0));

    auto list = makeList();
    writeSample ("back.wav", folder);
    // Old and new are the same file, so neither the path nor the sample id made from it changes.
    // The load must be tried again although the row itself looks the same as before.
    ASSERT_TRUE (list->locateChosen (file, file));
    EXPECT_TRUE (waitFor ([this] { return ! cache->isLoading(); }));
    runPendingMessages();

    EXPECT_FALSE (samples().getLoadError (0));
    EXPECT_TRUE (list->isSampleReady (0));
}

TEST_F (SampleListTest, TheChooserStartsBesideTheMissingFileWhileItsFolderExists)
{
    ScratchFolder folder, added;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto beside = folder.file ("gone.wav");
    const auto folderGone = folder.file ("moved away/gone.wav");
    addRows ({ beside });
    auto list = makeList();

    // The start folder is chosen in three steps: the missing file's own folder if it exists, then
    // the last sample folder if that exists, then the home folder. Nothing has been remembered
    // yet, so the second file goes straight to home.
    EXPECT_EQ (list->getLocateStartFolder (beside), folder.getFolder());
    EXPECT_EQ (list->getLocateStartFolder (folderGone), home);
    controller().setLastSampleFolder (added.getFolder());
    EXPECT_EQ (list->getLocateStartFolder (beside), folder.getFolder());
    EXPECT_EQ (list->getLocateStartFolder (folderGone), added.getFolder());
    // With no file at all there is no folder to try first, so the remembered one is used.
    EXPECT_EQ (list->getLocateStartFolder ({}), added.getFolder());

    // A remembered folder that does not exist is passed over as well, which leads back to home.
    controller().setLastSampleFolder (added.file ("no such folder"));
    EXPECT_EQ (list->getLocateStartFolder (folderGone), home);
}

//==============================================================================
// Skin changes, loading and pictures

TEST_F (SampleListTest, AfterASkinChangeEveryModeCellIsNewOnce)
{
    ScratchFolder folder;
    addRows ({ writeSample ("a.wav", folder), writeSample ("b.wav", folder), writeSample ("c.wav", folder) });
    auto list = makeList();
    auto& table = list->getTable();

    // Cells are told apart by a mark, not by address: a new cell may take the old one's memory.
    const juce::Identifier mark ("seenBefore");
    const auto markCells = [&] (int column, int rows)
    {
        for (int row = 0; row < rows; ++row)
            table.getCellComponent (column, row)->getProperties().set (mark, true);
    };
    const auto marked = [&] (int column, int rows)
    {
        std::vector<bool> found;
        for (int row = 0; row < rows; ++row)
            found.push_back (table.getCellComponent (column, row)->getProperties().contains (mark));
        return found;
    };

    markCells (SampleList::modeColumn, 3);
    markCells (SampleList::lengthColumn, 3);
    // Setting the background is how the list learns of a skin change. The colour is the one it
    // already has, so the Mode cells must be rebuilt even when the value does not differ.
    list->setBackgroundColour (layout->getColour ("ColourTableBG"));
    EXPECT_EQ (marked (SampleList::modeColumn, 3), std::vector<bool> (3, false));
    EXPECT_EQ (marked (SampleList::lengthColumn, 3), std::vector<bool> (3, true)) << "the other cells are reused";

    // Later refreshes keep the Mode cells, so an open mode menu stays open,
    // also when the last row is out of sight while the skin changes.
    list->setSize (list->getWidth(), table.getHeaderHeight() + table.getRowHeight() * 2);
    // The list is now two rows high, so the third row has no visible cell when the next skin
    // change comes. A rebuild still owed to that row must not be carried into later refreshes of
    // the other two.
    runPendingMessages();
    list->setBackgroundColour (layout->getColour ("ColourTableBG"));
    // Marks the cells made by the second skin change. The length edit and updateContent that
    // follow are ordinary refreshes, and the marks must survive both.
    markCells (SampleList::modeColumn, 2);
    samples().setLength (0, 4);
    runPendingMessages();
    table.updateContent();
    EXPECT_EQ (marked (SampleList::modeColumn, 2), std::vector<bool> (2, true));
}

TEST_F (SampleListTest, RepaintsWhileLoadingOnlyWhileOnScreen)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display";
    vxm::internWindowManagerAtoms();

    ScratchFolder folder;
    juce::Array<juce::File> files;
    for (int i = 0; i < 4; ++i)
    {
        const auto file = folder.file ("long" + juce::String (i) + ".wav");
        // Two seconds of noise per file, with a different last argument each time.
        ASSERT_TRUE (writeSampleFile (file, SampleFormat::wav16, makeNoise (1, 48000 * 2, (juce::uint32) i + 1), 48000.0));
        files.add (file);
    }

    auto list = makeList();
    list->addToDesktop (0);
    list->setVisible (true);

    // The files stay loading until the list has been seen following them.
    cache->holdLoader (true);
    // Releases the loader on every way out of the test, including a failed assertion; the cache is
    // shared, so a held loader could stall whatever uses it next. After the explicit release
    // below, this merely repeats it.
    const juce::ScopeGuard letTheLoaderGo { [this] { cache->holdLoader (false); } };
    controller().addSamples (files);
    EXPECT_TRUE (waitFor ([&] { return list->isRepaintingWhileLoading(); }));

    list->setVisible (false);
    EXPECT_FALSE (list->isRepaintingWhileLoading()) << "a hidden list does not repaint";
    // A change to a row refreshes the list while files are still loading, and that refresh must
    // not start the repaint again for a hidden list.
    controller().getSampleListState().setLength (0, 4);
    runPendingMessages();
    EXPECT_FALSE (list->isRepaintingWhileLoading());

    list->setVisible (true);
    EXPECT_TRUE (list->isRepaintingWhileLoading()) << "shown again while the files load";

    // Both conditions are awaited together, because the list notices that the cache is idle a
    // little after it happens.
    cache->holdLoader (false);
    EXPECT_TRUE (waitFor ([&] { return ! cache->isLoading() && ! list->isRepaintingWhileLoading(); }))
        << "the timer stops once the cache is idle";
    list->removeFromDesktop();
}

TEST_F (SampleListTest, SnapshotsWithAFailedSampleInRed)
{
    ScratchFolder folder;
    addRows ({ writeSample ("Kick Deep.wav", folder), folder.file ("Missing Snare.wav"), writeSample ("Hat Open.wav", folder),
               writeSample ("Vocal Chop With A Rather Long Name.wav", folder) });
    // Gives the rows differing contents so that the picture shows tempo, insert, mode and length
    // cells in more than their default state.
    samples().setBpmEnabled (2, true);
    samples().setInsertType (2, 3);
    samples().setPlayMode (2, 10);
    samples().setLength (3, 16);

    const juce::Colour red (0xFFDE1919);
    const auto white = layout->getColour ("ColourWhite");

    for (const float scale : uiScales)
    {
        auto list = makeList (scale);
        controller().selectRow (2, samplesList, true);
        // The pointer is placed on row 0 and the selection on row 2, which keeps the two kinds of
        // highlight apart for the checks below.
        list->getModel().setHoverRow (0);
        runPendingMessages();
        const auto image = snapshotComponent (*list, "sample_list_" + juce::String (scale, 3));

        // Thin strokes of small text blend with the row: any clearly red pixel counts.
        const auto hasRedText = [&image, red] (juce::Rectangle<int> area)
        {
            // The red of the chosen colour is 222, so a pixel counts when its red is above 111 and
            // more than 80 above its green. White and grey text fail the second test because their
            // red and green are equal.
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (const auto p = image.getPixelAt (x, y); p.getRed() > red.getRed() / 2 && p.getRed() > p.getGreen() + 80)
                        return true;
            return false;
        };
        const auto failedName = cellArea (*list, 1, SampleList::nameColumn);
        EXPECT_TRUE (hasRedText (failedName)) << scale;
        EXPECT_FALSE (hasRedText (cellArea (*list, 0, SampleList::nameColumn))) << scale;
        // Shows that the first row's name was painted at all; without this, an empty cell would
        // also pass the check for no red.
        EXPECT_GT (countBrightPixels (image, cellArea (*list, 0, SampleList::nameColumn)), 10) << scale;

        // The selected row's number stays white on the dark orange.
        EXPECT_TRUE (areaHasColour (image, cellArea (*list, 2, SampleList::numberColumn).reduced (2), white, 40)) << scale;

        // Even rows light up more under the pointer than odd ones.
        const auto base = controller().getRowColour (0, samplesList);
        // Samples two pixels in from the cell's top left corner, where the row's own colour is
        // expected rather than text.
        const auto probe = [&] (int row) { return image.getPixelAt (cellArea (*list, row, SampleList::useColumn).getX() + 2,
                                                                     cellArea (*list, row, SampleList::useColumn).getY() + 2); };
        const auto hovered = probe (0);
        // Row 0 is even and under the pointer, so it should be the base colour brightened by 0.15;
        // row 3 is not and should show the base itself. The tolerance of 2 allows for rounding.
        const auto expected = vxm::StepListModel::brightenRow (base, 0.15f);
        EXPECT_NEAR (hovered.getRed(), expected.getRed(), 2) << scale;
        EXPECT_NEAR (probe (3).getRed(), base.getRed(), 2) << scale;
    }
}

// The name of a missing sample is the one warning on the row: it keeps its red
// where the row allows, and reads at 3:1 or better on every row colour, lit by
// the pointer or not, and at 4.5:1 on the plain and grey rows most lists use.
// The colours come from the row colour menu, so every member is covered.
TEST_F (SampleListTest, AMissingSamplesNameReadsOnEveryRowColour)
{
    ScratchFolder folder;
    // Neither file is written. Two rows are used so that an even and an odd one are both covered,
    // since they are lit differently under the pointer.
    addRows ({ folder.file ("Missing Kick.wav"), folder.file ("Missing Snare.wav") });
    ASSERT_TRUE (waitFor ([&] { return samples().getLoadError (0) && samples().getLoadError (1); }));

    constexpr int defaultColour = 0, greyColour = 8;
    for (const float scale : uiScales)
    {
        auto list = makeList (scale);
        for (int colour = 0; colour <= 8; ++colour)
        {
            for (int row : { 0, 1 })
                controller().setRowColour (row, samplesList, colour);

            // Here -1 means the pointer is on no row. The other two values light each row in turn,
            // so every row is seen both lit and plain.
            for (int hover : { -1, 0, 1 })
            {
                list->getModel().setHoverRow (hover);
                runPendingMessages();
                const auto image = list->createComponentSnapshot (list->getLocalBounds(), true, 1.0f);
                // One picture per colour and scale is enough, and the file name does not mention
                // the hover row, so later passes would overwrite it.
                if (hover == -1)
                    writeSnapshot (image, "sample_list_missing_colour" + juce::String (colour) + "_" + juce::String (scale, 3));

                for (int row : { 0, 1 })
                {
                    const auto where = "colour " + juce::String (colour) + ", row " + juce::String (row) + ", hover "
                                       + juce::String (hover) + " at " + juce::String (scale);
                    // The cell area is in the table's coordinates and the picture in the list's,
                    // so it is converted before pixels are read.
                    const auto name = list->getLocalArea (&list->getTable(), cellArea (*list, row, SampleList::nameColumn));
                    const auto ratio = textContrastIn (image, name);
                    EXPECT_GE (ratio, 3.0) << where;
                    // The stricter limit leaves out the row under the pointer, whose brighter
                    // background has to meet 3:1 only.
                    if ((colour == defaultColour || colour == greyColour) && hover != row)
                        EXPECT_GE (ratio, 4.5) << where;

                    // Its most visible pixel is still a red, not a white.
                    const auto background = image.getPixelAt (name.getRight() - 3, name.getCentreY());
                    // Starts from the background, whose contrast with itself is the lowest
                    // possible, so any pixel that stands out replaces it and the strongest one
                    // remains.
                    juce::Colour ink = background;
                    for (int y = name.getY(); y < name.getBottom(); ++y)
                        for (int x = name.getX(); x < name.getRight(); ++x)
                            if (const auto p = image.getPixelAt (x, y); qlw::contrastRatio (p, background) > qlw::contrastRatio (ink, background))
                                ink = p;
                    // For white or grey the difference between red and green is zero, so requiring
                    // more than 30 rules out a name that became readable by losing its colour.
                    EXPECT_GT ((int) ink.getRed(), (int) ink.getGreen() + 30) << where << " " << ink.toDisplayString (false);
                }
            }
        }
    }
}

} // namespace
