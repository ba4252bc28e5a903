// Samples through the Controller: dropping files on a document, the load
// requests, the load-error marks the sample cache's failures give, and the
// snapshot undo never counting those marks as a step of the user's.

#include "model/ContentFolder.h"
#include "tests/common/ControllerFixture.h"
#include "tests/common/SampleFiles.h"

#include <gtest/gtest.h>

using namespace vxm;
using vxmtest::SampleFormat;

namespace
{
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

struct ControllerSamplesTest : public ::testing::Test
{
    juce::File writeSample (const juce::String& name, SampleFormat format, int channels = 1, int frames = 2000)
    {
        const auto file = folder.file (name);
        EXPECT_TRUE (vxmtest::writeSampleFile (file, format, vxmtest::makeTones (channels, frames, 44100.0), 44100.0));
        return file;
    }

    juce::File writeBytes (const juce::String& name, const juce::String& text)
    {
        const auto file = folder.file (name);
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    std::set<int> rowsWithLoadError (Controller& ctl)
    {
        std::set<int> rows;
        auto& state = ctl.getSampleListState();

        for (int i = 0; i < state.getNumRows(); ++i)
            if (state.getLoadError (i))
                rows.insert (i);

        return rows;
    }

    vxmtest::ScratchFolder folder;
    vxmtest::ControllerRig rig;
    Controller& controller = rig.controller;
};

std::vector<ListStateBase*> allLists (Controller& c)
{
    return { &c.getSampleListState(), &c.getAmplitudeListState(), &c.getFilterListState(),
             &c.getPitchListState(), &c.getEffectListState() };
}
} // namespace

TEST_F (ControllerSamplesTest, ThreeFilesOnAnEmptyDocumentMakeAPlayableDocument)
{
    const juce::Array<juce::File> files { writeSample ("kick.wav", SampleFormat::wav16),
                                          writeSample ("snare.flac", SampleFormat::flac16),
                                          writeSample ("hat.aiff", SampleFormat::aiff16) };

    controller.addSamples (files);

    auto& state = controller.getSampleListState();
    ASSERT_EQ (state.getNumRows(), 3);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (state.getRowId (i), 50 + 51 * i);
        EXPECT_EQ (state.getFilePath (i), files[i].getFullPathName());
        // Requested at once: the entry exists before the data.
        EXPECT_TRUE (rig.cache->contains (state.getSampleId (i))) << i;
    }

    for (auto* list : allLists (controller))
    {
        if (list != &state)
        {
            ASSERT_EQ (list->getNumRows(), 1);
            EXPECT_EQ (list->getRowId (0), 50);
        }

        // Every list starts at the first sample's row.
        EXPECT_EQ (list->getFollowRule (-1), 2);
        EXPECT_EQ (list->getStepChoice (-1), 50);
    }

    ASSERT_TRUE (rig.waitForSamples());

    for (int i = 0; i < 3; ++i)
    {
        const auto data = rig.cache->getAudioData (state.getSampleId (i));
        ASSERT_NE (data, nullptr);
        EXPECT_TRUE (data->ready.load());
        EXPECT_EQ (data->buffer.getNumSamples(), 2000);
    }

    EXPECT_TRUE (rowsWithLoadError (controller).empty());
}

TEST_F (ControllerSamplesTest, OnlyAnEmptySamplesListSetsUpTheOtherLists)
{
    // The amplitude list already has rows: it gets none, but still starts at id 50.
    auto& amp = controller.getAmplitudeListState();
    amp.addRow (-1);
    amp.addRow (-1);
    amp.removeRow (0);
    ASSERT_EQ (amp.getRowId (0), 101);

    controller.addSamples ({ writeSample ("one.wav", SampleFormat::wav16) });
    EXPECT_EQ (amp.getNumRows(), 1);
    EXPECT_EQ (amp.getFollowRule (-1), 2);
    EXPECT_EQ (amp.getStepChoice (-1), 50);
    EXPECT_EQ (controller.getPitchListState().getNumRows(), 1);

    // A second drop changes no list rule.
    for (auto* list : allLists (controller))
    {
        list->setFollowRule (-1, 5);
        list->setStepChoice (-1, 7);
    }

    controller.addSamples ({ writeSample ("two.wav", SampleFormat::wav16) });

    for (auto* list : allLists (controller))
    {
        EXPECT_EQ (list->getFollowRule (-1), 5);
        EXPECT_EQ (list->getStepChoice (-1), 7);
    }

    EXPECT_EQ (controller.getSampleListState().getNumRows(), 2);
    EXPECT_EQ (controller.getPitchListState().getNumRows(), 1);

    // Nothing dropped: nothing changes, not even on an empty document.
    vxmtest::ControllerRig empty;
    empty.controller.addSamples ({});
    for (auto* list : allLists (empty.controller))
    {
        EXPECT_EQ (list->getNumRows(), 0);
        EXPECT_EQ (list->getFollowRule (-1), 0);
    }
}

TEST_F (ControllerSamplesTest, AFolderOfSamplesMarksExactlyTheUnreadableOnes)
{
    struct Entry
    {
        juce::String name;
        bool readable;
    };

    std::vector<Entry> entries;

    const auto add = [&] (const juce::File& file, bool readable) { entries.push_back ({ file.getFileName(), readable }); };

    add (writeSample ("mono16.wav", SampleFormat::wav16, 1), true);
    add (writeSample ("stereo24.wav", SampleFormat::wav24, 2), true);
    add (writeSample ("float.wav", SampleFormat::wavFloat, 2), true);
    add (writeSample ("stereo.aiff", SampleFormat::aiff16, 2), true);
    add (writeSample ("mono.flac", SampleFormat::flac24, 1), true);
    add (writeSample ("stereo.ogg", SampleFormat::oggVorbis, 2, 44100), true);
    add (writeSample ("long.wav", SampleFormat::wav16, 2, 40000), true);
    add (writeSample ("empty.wav", SampleFormat::wav16, 1, 0), false); // no audio: the row says so
    add (writeBytes ("corrupt.wav", "RIFF this is not a wave file at all"), false);
    add (writeBytes ("notes.flac", "a text file with a sample's name"), false);

    // A readable WAV under a name none of the readers takes.
    const auto renamed = writeSample ("really-a-wave.mp3", SampleFormat::wav16);
    add (renamed, false);

    juce::Array<juce::File> files;
    for (const auto& file : folder.getFolder().findChildFiles (juce::File::findFiles, false))
        files.add (file);
    files.sort();

    // And a file that is not there.
    files.add (folder.file ("gone.wav"));
    entries.push_back ({ "gone.wav", false });

    controller.addSamples (files);
    ASSERT_TRUE (rig.waitForSamples());

    auto& state = controller.getSampleListState();
    ASSERT_EQ (state.getNumRows(), files.size());

    for (int i = 0; i < state.getNumRows(); ++i)
    {
        const auto name = juce::File (state.getFilePath (i)).getFileName();
        const auto entry = std::find_if (entries.begin(), entries.end(), [&] (const Entry& e) { return e.name == name; });
        ASSERT_NE (entry, entries.end()) << name;
        EXPECT_EQ (state.getLoadError (i), ! entry->readable) << name;
    }
}

TEST_F (ControllerSamplesTest, AFixedFileLoadsWhenItsRowsAskAgain)
{
    const auto file = folder.file ("late.wav");
    controller.addSamples ({ file });
    ASSERT_TRUE (rig.waitForSamples());
    ASSERT_TRUE (controller.getSampleListState().getLoadError (0));

    // The file turns up; a state naming it asks for it again.
    writeSample ("late.wav", SampleFormat::wav16);
    controller.requestSamples (controller.getSampleListState().getState());
    ASSERT_TRUE (rig.waitForSamples());

    // The mark goes with the cache's broadcast once its queue has run dry, a
    // moment after the file is in.
    EXPECT_TRUE (vxmtest::waitFor ([this] { return ! controller.getSampleListState().getLoadError (0); }));
    const auto data = rig.cache->getAudioData (controller.getSampleListState().getSampleId (0));
    ASSERT_NE (data, nullptr);
    EXPECT_TRUE (data->ready.load());
}

TEST_F (ControllerSamplesTest, ARowLoadsTheFileItsPathNamesHoweverItIsSpelt)
{
    // Each spelling names a file of its own, so no row finds its data
    // through another row's request.
    ASSERT_TRUE (folder.file ("kit").createDirectory());
    for (auto* name : { "a.wav", "b.wav", "c.wav", "d.wav" })
        writeSample (juce::String ("kit/") + name, SampleFormat::wav16);
    const auto kit = folder.file ("kit").getFullPathName();
    const auto rest = vxm::getSilenceSample();
    ASSERT_FALSE (rest.exists()) << "without the factory pack a rest plays silence";
    const auto content = rest.getParentDirectory().getParentDirectory().getFullPathName();

    struct Case { juce::String spelt; int frames; }; // no frames: the row's sample is missing
    const Case cases[] {
        { kit + "//a.wav", 2000 },
        { kit + "/./b.wav", 2000 },
        { kit + "/gone/../c.wav", 2000 },
        { kit + "/d.wav/", 2000 },
        { kit + "/./missing.wav", 0 },
        { content + "//Samples/./Silence.wav", SampleCache::silenceLength },
        { content + "/Samples/Silence.wav/", SampleCache::silenceLength },
        // Only the factory folder's file of that name is a rest.
        { kit + "//Silence.wav", 0 },
    };

    auto& state = controller.getSampleListState();
    juce::Array<juce::File> placeholders;
    for (int i = 0; i < (int) std::size (cases); ++i)
        placeholders.add (folder.file ("placeholder" + juce::String (i) + ".wav"));
    state.addFiles (placeholders);
    std::set<int> missing;
    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        // As a hand-edited or older document holds it, not as juce::File spells it.
        state.getState().getChild (i).setProperty (IDs::filename, cases[i].spelt, nullptr);
        if (cases[i].frames == 0)
            missing.insert (i);
    }

    controller.requestSamples (state.getState());
    ASSERT_TRUE (rig.waitForSamples());
    EXPECT_TRUE (vxmtest::waitFor ([&] { return rowsWithLoadError (controller) == missing; }));

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].spelt);
        if (cases[i].frames == 0)
            continue;

        const auto data = rig.cache->getAudioData (state.getSampleId (i));
        ASSERT_NE (data, nullptr);
        ASSERT_TRUE (data->ready.load());
        EXPECT_EQ (data->buffer.getNumSamples(), cases[i].frames);
    }
}

TEST_F (ControllerSamplesTest, InstancesShareTheCacheAndItsFailures)
{
    const auto missing = folder.file ("shared-missing.wav");
    vxmtest::ControllerRig other;

    // The other instance has a row on the same path but never asked for it.
    other.controller.getSampleListState().addFiles ({ missing, writeSample ("fine.wav", SampleFormat::wav16) });

    controller.addSamples ({ missing });
    ASSERT_TRUE (rig.waitForSamples());

    EXPECT_TRUE (controller.getSampleListState().getLoadError (0));
    EXPECT_TRUE (other.controller.getSampleListState().getLoadError (0));
    EXPECT_FALSE (other.controller.getSampleListState().getLoadError (1));
}

TEST_F (ControllerSamplesTest, LoadErrorMarksAreNoUndoSteps)
{
    auto& undo = controller.getUndo();
    auto& state = controller.getSampleListState();

    controller.addSamples ({ writeSample ("good.wav", SampleFormat::wav16), folder.file ("absent.wav") });
    undo.timerCallback(); // the first snapshot: taken before the cache has reported

    ASSERT_TRUE (rig.waitForSamples());
    ASSERT_TRUE (state.getLoadError (1));

    // The mark changed the document, but it is not the user's doing.
    undo.timerCallback();
    EXPECT_FALSE (controller.canUndo());
    EXPECT_TRUE (controller.getStateAsText().contains ("load_error"));
    EXPECT_FALSE (controller.getSnapshotText().contains ("load_error"));

    // A real edit is a step; undoing it brings the marks back and adds no new step.
    state.setTune (0, 3.0);
    undo.timerCallback();
    ASSERT_TRUE (controller.canUndo());

    controller.undo();
    EXPECT_EQ (rig.host.restores, 1);
    EXPECT_EQ (state.getTune (0), 0.0);

    ASSERT_TRUE (rig.waitForSamples()); // the reload asked for the files again
    EXPECT_TRUE (state.getLoadError (1));
    EXPECT_FALSE (state.getLoadError (0));
    undo.timerCallback();
    EXPECT_FALSE (controller.canUndo());
}

TEST (ControllerSnapshotTextTest, MarksLeaveNoTraceInTheLayout)
{
    // Rows long enough that the writer wraps their attributes over several lines.
    const auto makeDocument = [] (bool marked)
    {
        juce::ValueTree list (IDs::SampleList);

        for (int i = 0; i < 3; ++i)
        {
            juce::ValueTree row (IDs::Row);
            row.setProperty (IDs::row_id, 50 + 51 * i, nullptr);
            row.setProperty (IDs::filename, "/a/rather/long/folder/name/for/samples/file" + juce::String (i) + ".wav", nullptr);
            row.setProperty (IDs::length, 4, nullptr);

            if (marked && i != 1)
                row.setProperty (IDs::load_error, true, nullptr);

            row.setProperty (IDs::tune, 1.5, nullptr);
            row.setProperty (IDs::stretch_div, 50.0, nullptr);
            list.appendChild (row, nullptr);
        }

        juce::XmlElement root ("vexmore");
        root.addChildElement (list.createXml().release());
        return root.toString();
    };

    const auto plain = makeDocument (false);
    const auto marked = makeDocument (true);
    ASSERT_NE (plain, marked);

    EXPECT_EQ (Controller::removeLoadErrorMarks (marked), Controller::removeLoadErrorMarks (plain));
    EXPECT_FALSE (Controller::removeLoadErrorMarks (marked).contains ("load_error"));

    // A file name that merely contains the word is kept.
    juce::XmlElement named ("vexmore");
    named.createNewChildElement ("Row")->setAttribute ("filename", "/x/load_error=\"1\".wav");
    EXPECT_TRUE (Controller::removeLoadErrorMarks (named.toString()).contains ("load_error"));

    // Text that is not a document is left as it is.
    EXPECT_EQ (Controller::removeLoadErrorMarks ("not xml load_error=\"1\""), "not xml load_error=\"1\"");
}
