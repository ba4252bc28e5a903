// Sample rows: what adding files writes, play-setting defaults against the
// editor record's, insert settings that survive switching the insert, file
// names and paths, and the load-error flags.

#include "model/SampleListState.h"
#include "plugin/VexmoreShared.h"

#include <gtest/gtest.h>

using namespace vxm;

namespace
{
// Each test gets a fresh fixture, so rows, ids and undo history start empty. The tree is reachable
// beside the list, which lets a test check what is stored and build rows by hand.
struct SampleListFixture : public ::testing::Test
{
    juce::UndoManager undoManager;
    juce::ValueTree tree { IDs::SampleList };
    // Declared last because it is built from the tree and the undo manager: members are
    // initialised in order of declaration and destroyed in reverse.
    SampleListState list { tree, &undoManager };

    // Goes through addFiles, so the rows carry the written defaults. The paths need not exist, as
    // these tests look only at text and properties.
    void addPaths (std::initializer_list<const char*> paths)
    {
        juce::Array<juce::File> files;
        for (auto* path : paths)
            files.add (juce::File (path));
        list.addFiles (files);
    }
};
} // namespace

TEST_F (SampleListFixture, AddedFilesGetIdsAndOnlyTheAdderDefaults)
{
    addPaths ({ "/samples/kick.wav", "/samples/snare.wav" });

    ASSERT_EQ (list.getNumRows(), 2);
    // Ids are not row numbers: a fresh list gives 50 to its first row and 101 to its second, and
    // getIndexForRowId maps 101 back to row 1.
    EXPECT_EQ (list.getRowId (0), 50);
    EXPECT_EQ (list.getRowId (1), 101);
    EXPECT_EQ (list.getIndexForRowId (101), 1);

    const auto row = tree.getChild (1);
    EXPECT_EQ (row.getProperty (IDs::filename).toString(), "/samples/snare.wav");

    // These are stored values, not getter fallbacks: the length is written as 4, whereas a row
    // without the property reads as 0.
    const std::pair<const juce::Identifier*, juce::var> written[] = {
        { &IDs::follow_rule, 0 }, { &IDs::length, 4 }, { &IDs::loop_enable, false }, { &IDs::loop_length, 1500 },
        { &IDs::loop_fade, 0.0 }, { &IDs::speed, 1.0 }, { &IDs::stretch_div, 50.0 }, { &IDs::colour, 0 },
    };

    for (const auto& [property, value] : written)
        EXPECT_EQ (row.getProperty (*property), value) << property->toString();

    // row_id, filename and the eight above; nothing else.
    EXPECT_EQ (row.getNumProperties(), 10);
}

TEST_F (SampleListFixture, GettersAndTheEditorRecordUseTheirOwnDefaults)
{
    // A row without properties sends both readers to their own fallbacks, which differ:
    // getLoopLength gives 1500 where the record gets 10, and getLength gives 0 where the record
    // gets 1.
    tree.appendChild (juce::ValueTree (IDs::Row), nullptr);

    EXPECT_EQ (list.getLength (0), 0);
    EXPECT_EQ (list.getLoopLength (0), 1500);
    EXPECT_EQ (list.getBpm (0), 145.0);
    EXPECT_EQ (list.getFreeTime (0), 50.0);
    EXPECT_FALSE (list.getLoopEnabled (0));
    EXPECT_EQ (list.getPlayMode (0), 0);
    EXPECT_EQ (list.getInsertType (0), 0);
    EXPECT_FALSE (list.getLoadError (0));

    SampleRowData data;
    data.sampleEnd = 44100; // the caller's sample length, kept for a row without an end
    data.stepLengthFrames = 777;
    list.getRowData (0, data);

    EXPECT_EQ (data.length, 1);
    EXPECT_EQ (data.loopLength, 10);
    EXPECT_EQ (data.sampleEnd, 44100);
    EXPECT_EQ (data.stepLengthFrames, 777);
    EXPECT_EQ (data.gain, 0.0);
    EXPECT_EQ (data.speed, 1.0);
    EXPECT_EQ (data.stretchDiv, 50.0);

    // Once the row has an end of its own, that replaces the 44100 the caller passed in.
    list.setSampleEnd (0, 300);
    list.getRowData (0, data);
    EXPECT_EQ (data.sampleEnd, 300);
}

TEST_F (SampleListFixture, SampleStartIsNeverNegativeButEndIsStoredAsGiven)
{
    addPaths ({ "/a.wav" });

    struct Case
    {
        juce::int64 start, storedStart, end;
    };

    // The cases share one row, so each must overwrite the last. The start is clamped (-5 is stored
    // as 0) while the end keeps -5, and five and six billion pass only if nothing on the way
    // narrows to 32 bits.
    for (const auto& c : { Case { -5, 0, -5 }, Case { 0, 0, 0 }, Case { 5'000'000'000LL, 5'000'000'000LL, 6'000'000'000LL } })
    {
        list.setSampleStart (0, c.start);
        list.setSampleEnd (0, c.end);

        SampleRowData data;
        list.getRowData (0, data);
        EXPECT_EQ (data.sampleStart, c.storedStart);
        EXPECT_EQ (data.sampleEnd, c.end);
    }
}

TEST_F (SampleListFixture, DisplayNameDropsFolderAndLastExtension)
{
    struct Case
    {
        const char* path;
        const char* name;
    };

    // Only the last extension goes, so kick.01.wav keeps its .01, and the dot in the folder x.y is
    // not taken for the start of one.
    const Case cases[] = {
        { "/samples/drums/kick.01.wav", "kick.01" },
        { "/samples/noise", "noise" },
        { "/samples/x.y/take", "take" },
        { "", "" },
    };

    for (const auto& c : cases)
    {
        // Clearing first keeps the row under test at index 0. It is built by hand so that the
        // empty path is stored without passing through juce::File.
        tree.removeAllChildren (nullptr);
        juce::ValueTree row (IDs::Row);
        row.setProperty (IDs::filename, c.path, nullptr);
        tree.appendChild (row, nullptr);

        EXPECT_EQ (list.getDisplayName (0), c.name) << c.path;
        EXPECT_EQ (list.getFilePath (0), c.path);
    }

    // One row is left from the loop, so index 3 is out of range and reads as an empty string.
    EXPECT_EQ (list.getDisplayName (3), "");
}

TEST_F (SampleListFixture, SampleIdIsTheHashOfTheFullPath)
{
    addPaths ({ "/samples/kick.wav" });

    EXPECT_EQ (list.getSampleId (0), juce::String ("/samples/kick.wav").hashCode());
    EXPECT_EQ (list.getSampleId (4), 0);
}

TEST_F (SampleListFixture, InsertSettingsDefaultsAndRoundTrip)
{
    addPaths ({ "/a.wav" });

    const auto phaser = list.getInsertPhaser (0);
    EXPECT_EQ (phaser.poles, 8);
    EXPECT_EQ (phaser.depth, 1.0f);
    EXPECT_EQ (phaser.fback, 0.6f);
    EXPECT_EQ (phaser.freqMin, 10.0f);
    EXPECT_EQ (phaser.freqMax, 90.0f);
    EXPECT_EQ (phaser.position, 0.0f);

    const auto filter = list.getInsertFilter (0);
    EXPECT_EQ (filter.type, 0);
    EXPECT_EQ (filter.freq, 70.0f);
    const auto delay = list.getInsertDelay (0);
    EXPECT_EQ (delay.time, 50.0f);
    EXPECT_EQ (delay.feedback, 0.6f);
    EXPECT_EQ (delay.mix, 0.5f);
    EXPECT_FALSE (delay.pingpong);
    const auto reverb = list.getInsertReverb (0);
    EXPECT_EQ (reverb.size, 0.5f);
    EXPECT_EQ (reverb.width, 0.7f);
    EXPECT_EQ (reverb.damp, 0.5f);
    EXPECT_EQ (reverb.mix, 0.4f);
    EXPECT_EQ (list.getInsertCrush (0).rate, 154.0f);

    list.setInsertPhaser (0, { 4, 0.25f, 0.1f, 20.0f, 80.0f, -0.5f });
    list.setInsertDelay (0, { 120.0f, 0.3f, 0.7f, true });
    list.setInsertReverb (0, { 0.9f, 0.2f, 0.3f, 0.6f });
    list.setInsertCrush (0, InsertCrushSettings (64.0f));

    const auto phaserBack = list.getInsertPhaser (0);
    EXPECT_EQ (phaserBack.poles, 4);
    EXPECT_EQ (phaserBack.fback, 0.1f);
    EXPECT_EQ (phaserBack.position, -0.5f);
    EXPECT_TRUE (list.getInsertDelay (0).pingpong);
    EXPECT_EQ (list.getInsertDelay (0).time, 120.0f);
    EXPECT_EQ (list.getInsertReverb (0).mix, 0.6f);
    EXPECT_EQ (list.getInsertCrush (0).rate, 64.0f);

    // Stored as doubles widened from the floats, so the float reads back exactly.
    EXPECT_EQ ((double) tree.getChild (0).getProperty (IDs::insert_phaser_fback), (double) 0.1f);
    EXPECT_TRUE (tree.getChild (0).getProperty (IDs::insert_phaser_poles).isInt());
}

TEST_F (SampleListFixture, SwitchingTheInsertKeepsTheOtherInsertsSettings)
{
    addPaths ({ "/a.wav" });
    list.setInsertType (0, 1);
    list.setInsertFilter (0, { 3, 95.5f, 0.4f, 0.8f });

    // Going to insert 2 and back must leave the filter properties alone; switching changes the
    // type and nothing that belongs to the filter.
    list.setInsertType (0, 2);
    list.setInsertType (0, 1);

    const auto filter = list.getInsertFilter (0);
    EXPECT_EQ (list.getInsertType (0), 1);
    EXPECT_EQ (filter.type, 3);
    EXPECT_EQ (filter.freq, 95.5f);
    EXPECT_EQ (filter.res, 0.4f);
    EXPECT_EQ (filter.drive, 0.8f);
}

TEST_F (SampleListFixture, ReplaceFilePathChangesExactlyTheMatchingRows)
{
    // The second path begins with the first, so a replacement by substring would damage it. Rows 0
    // and 2 share a path and must both change.
    addPaths ({ "/old/kick.wav", "/old/kick.wav.bak", "/old/kick.wav" });

    list.replaceFilePath ("/old/kick.wav", "/new/kick.wav");

    EXPECT_EQ (list.getFilePath (0), "/new/kick.wav");
    EXPECT_EQ (list.getFilePath (1), "/old/kick.wav.bak");
    EXPECT_EQ (list.getFilePath (2), "/new/kick.wav");
}

TEST_F (SampleListFixture, LoadErrorsFollowTheLatestReportOutsideTheUndoHistory)
{
    addPaths ({ "/s/a.wav", "/s/b.wav", "/s/a.wav", "/s/c.wav" });
    const int idA = list.getSampleId (0);
    const int idC = list.getSampleId (3);

    struct Case
    {
        std::set<int> failed;
        std::vector<bool> flagged;
    };

    // Each report replaces the one before: the second clears rows 0 and 2, keeps row 3, and its
    // 12345 flags no row; the empty set clears the rest. Rows 0 and 2 share a path, so idA stands
    // for both.
    const Case cases[] = {
        { { idA, idC }, { true, false, true, true } },
        { { idC, 12345 }, { false, false, false, true } },
        { {}, { false, false, false, false } },
    };

    // Adding the rows may have left undo steps; with the history emptied, canUndo at the end
    // answers for setLoadErrors alone.
    undoManager.clearUndoHistory();

    for (const auto& c : cases)
    {
        list.setLoadErrors (c.failed);

        for (int row = 0; row < 4; ++row)
        {
            EXPECT_EQ (list.getLoadError (row), c.flagged[(size_t) row]) << row;
            // A row that did not fail carries no flag at all, not a false one.
            EXPECT_EQ (tree.getChild (row).hasProperty (IDs::load_error), c.flagged[(size_t) row]);
        }
    }

    EXPECT_FALSE (undoManager.canUndo());
}
