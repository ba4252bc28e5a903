// Whole-file writes and copies through a hidden temporary: what they leave
// when they work, when they fail, and when a copy meets its own source.

#include "qlw/utility/AtomicFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using qlw::AtomicFile;

struct AtomicFileTest : ::testing::Test
{
    AtomicFileTest() { folder.createDirectory(); }
    ~AtomicFileTest() override { folder.deleteRecursively(); }

    juce::StringArray names() const
    {
        juce::StringArray found;
        for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            found.add (file.getFileName());
        found.sort (false);
        return found;
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("atomic");
};

TEST_F (AtomicFileTest, AWriteReplacesTheFileKeepsItsPermissionsAndLeavesNothingElse)
{
    const auto file = folder.getChildFile ("Beat.xml");
    ASSERT_TRUE (AtomicFile::writeText (file, "first").wasOk());
    ::chmod (file.getFullPathName().toRawUTF8(), 0604);

    ASSERT_TRUE (AtomicFile::writeText (file, "second, longer").wasOk());
    EXPECT_EQ (file.loadFileAsString(), "second, longer");

    struct stat info;
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0604u);
    EXPECT_EQ (names(), juce::StringArray ({ "Beat.xml" }));
}

TEST_F (AtomicFileTest, ACopyThatCannotBeMadeLeavesTheDestinationAndNoTemporary)
{
    const auto destination = folder.getChildFile ("kick.wav");
    destination.replaceWithText ("the earlier copy");
    const auto fifo = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const struct
    {
        const char* what;
        juce::File source;
    } cases[] { { "a missing source", folder.getChildFile ("gone.wav") },
                { "a named pipe, which must not hang the copy", fifo },
                { "a folder", folder } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_TRUE (AtomicFile::copy (c.source, destination).failed());
        EXPECT_EQ (destination.loadFileAsString(), "the earlier copy");
        EXPECT_EQ (names(), juce::StringArray ({ "kick.wav", "pipe.wav" }));
    }
}

TEST_F (AtomicFileTest, ACopyOntoItselfOrThroughALinkKeepsTheSample)
{
    // An exported bundle opened and exported again under its own name copies
    // each sample onto itself.
    const auto sample = folder.getChildFile ("kick.wav");
    sample.replaceWithText ("the only copy");
    const auto link = folder.getChildFile ("link.wav");
    ASSERT_TRUE (sample.createSymbolicLink (link, true));

    EXPECT_TRUE (AtomicFile::copy (sample, sample).wasOk());
    EXPECT_TRUE (AtomicFile::copy (link, sample).wasOk());
    EXPECT_EQ (sample.loadFileAsString(), "the only copy");
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (names(), juce::StringArray ({ "kick.wav", "link.wav" }));
}

TEST_F (AtomicFileTest, AWriteIntoAMissingFolderFailsAndTemporariesAreNamedToBeSkipped)
{
    EXPECT_TRUE (AtomicFile::writeText (folder.getChildFile ("nowhere/Beat.xml"), "x").failed());

    EXPECT_TRUE (AtomicFile::isTemporaryName (".Beat.xml.k2j9x0aa.tmp"));
    EXPECT_FALSE (AtomicFile::isTemporaryName ("Beat.xml"));
    EXPECT_FALSE (AtomicFile::isTemporaryName ("notes.tmp")) << "a user's own file is no temporary of ours";
}
} // namespace
