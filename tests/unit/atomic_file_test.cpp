// Whole-file writes and copies through a hidden temporary: what they leave
// when they work, when they fail, when a copy meets its own source, and which
// temporaries left by others the next write removes.

#include "qlw/utility/AtomicFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using qlw::AtomicFile;

// googletest builds one of these for each test, so the folder is made just before a test body and
// deleted after it, also when an assertion ends the body early. The tests compare the complete
// list of names in the folder, which works only while nothing else writes there.
struct AtomicFileTest : ::testing::Test
{
    AtomicFileTest() { folder.createDirectory(); }
    ~AtomicFileTest() override { folder.deleteRecursively(); }

    // Hidden names are included, as the temporaries start with a dot and would otherwise go
    // unseen. The system lists a folder in no fixed order, so the names are sorted, with case
    // counting, to compare with a literal list.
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

    // This write meets an existing file with the unusual mode 0604, which neither a common umask
    // nor a private temporary (0600) would give by chance, so finding it afterwards means it was
    // carried over.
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
    // Nothing opens the other end of the pipe, so a plain blocking open for reading would wait for
    // ever, and the test with it.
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
    // Here the two paths differ but lead to one file. A copy that emptied the destination before
    // reading the source would lose the sample, which the next check would show.
    EXPECT_TRUE (AtomicFile::copy (link, sample).wasOk());
    EXPECT_EQ (sample.loadFileAsString(), "the only copy");
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (names(), juce::StringArray ({ "kick.wav", "link.wav" }));
}

TEST_F (AtomicFileTest, AWriteIntoAMissingFolderFailsAndTemporariesAreNamedToBeSkipped)
{
    EXPECT_TRUE (AtomicFile::writeText (folder.getChildFile ("nowhere/Beat.xml"), "x").failed());

    // The accepted shape here is a leading dot, the final name, an eight-character tag and .tmp;
    // ending in .tmp is not enough.
    EXPECT_TRUE (AtomicFile::isTemporaryName (".Beat.xml.k2j9x0aa.tmp"));
    EXPECT_FALSE (AtomicFile::isTemporaryName ("Beat.xml"));
    EXPECT_FALSE (AtomicFile::isTemporaryName ("notes.tmp")) << "a user's own file is no temporary of ours";
}

// A process id that is surely gone: a child that has ended and been reaped.
pid_t pidOfAnEndedProcess()
{
    // Reaping matters: an ended child that nobody has waited for still occupies its id, so a
    // lookup would find it.
    const auto pid = ::fork();
    if (pid == 0)
        ::_exit (0);

    int status = 0;
    ::waitpid (pid, &status, 0);
    return pid;
}

TEST_F (AtomicFileTest, AWriteRemovesOnlyTheTemporariesOfOursThatNoLiveWriterHolds)
{
    // The scope (boot, machine, process namespace) this process writes under,
    // read from a temporary made here.
    const auto made = AtomicFile::createTemporary (folder.getChildFile ("probe"));
    ASSERT_TRUE (made.existsAsFile());
    ASSERT_TRUE (AtomicFile::isTemporaryName (made.getFileName()));
    // With a name such as .probe.k2j9x0aa-41-9c3e.tmp, dropping .tmp and taking what follows the
    // last dot gives k2j9x0aa-41-9c3e, and what follows its last hyphen gives the scope 9c3e.
    const auto tag = made.getFileNameWithoutExtension().fromLastOccurrenceOf (".", false, false);
    const auto scope = tag.fromLastOccurrenceOf ("-", false, false);
    // The table below builds its names to this shape, so a change of the shape has to stop the
    // test here before the rows lose their meaning.
    ASSERT_EQ (tag, tag.substring (0, 8) + "-" + juce::String ((int) ::getpid()) + "-" + scope);
    // Left in place, it would carry the id of this live process, survive the sweep and upset the
    // final count.
    made.deleteFile();

    const auto ended = juce::String ((int) pidOfAnEndedProcess());
    const auto living = juce::String ((int) ::getppid());
    const auto own = juce::String ((int) ::getpid());
    const juce::String elsewhere ("0badf00d");
    ASSERT_NE (scope, elsewhere);

    enum Kind { file, folderNamedAsOurs, linkNamedAsOurs };
    const struct
    {
        juce::String name;
        bool old;
        Kind kind;
        bool removed;
    } cases[] {
        { ".Beat.xml.k2j9x0aa-" + ended + "-" + scope + ".tmp", false, file, true },   // its writer died
        { ".Beat.xml.k2j9x0ab-" + living + "-" + scope + ".tmp", false, file, false }, // its writer is at work
        { ".Beat.xml.k2j9x0ac-" + own + "-" + scope + ".tmp", false, file, false },    // a writer on another thread here
        { ".Beat.xml.k2j9x0ad-" + ended + "-" + elsewhere + ".tmp", false, file, false }, // an id of another machine says nothing
        { ".Beat.xml.k2j9x0ae-" + ended + "-" + elsewhere + ".tmp", true, file, true },
        { ".Beat.xml.k2j9x0af-" + living + "-" + scope + ".tmp", true, file, true },  // untouched longer than any write
        { ".Beat.xml.k2j9x0ag.tmp", false, file, false },                             // an older version's, maybe at work
        { ".Beat.xml.k2j9x0ah.tmp", true, file, true },                               // an older version's, long dead
        { "notes.tmp", true, file, false },
        { ".notes.tmp", true, file, false },
        { ".Beat.xml.K2J9X0AA.tmp", true, file, false },
        { ".Beat.xml.k2j9x0aa-" + ended + "-" + scope + ".tmp.keep", true, file, false },
        { ".Beat.xml.k2j9x0ai-" + ended + "-" + scope + ".tmp", true, folderNamedAsOurs, false },
        { ".Beat.xml.k2j9x0aj-" + ended + "-" + scope + ".tmp", true, linkNamedAsOurs, false },
    };

    const auto target = folder.getChildFile ("Target.wav");
    ASSERT_TRUE (target.replaceWithText ("linked to"));
    const auto longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::seconds ((double) AtomicFile::abandonedAfterSeconds + 120.0);

    for (const auto& c : cases)
    {
        const auto f = folder.getChildFile (c.name);
        switch (c.kind)
        {
            case file: ASSERT_TRUE (f.replaceWithText ("part of a write")); break;
            case folderNamedAsOurs: ASSERT_TRUE (f.createDirectory()); break;
            case linkNamedAsOurs: ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), f.getFullPathName().toRawUTF8()), 0); break;
        }

        // Setting the time through a link would reach its target, whose time is set separately
        // below.
        if (c.old && c.kind != linkNamedAsOurs)
            ASSERT_TRUE (f.setLastModificationTime (longAgo));
    }

    // A link's own time is its creation; its target's is what a careless sweep would read.
    ASSERT_TRUE (target.setLastModificationTime (longAgo));

    // An ordinary write into the folder sets off the sweep, so the entries and their times have to
    // be in place before it.
    ASSERT_TRUE (AtomicFile::writeText (folder.getChildFile ("Beat.xml"), "new").wasOk());

    const auto left = names();
    for (const auto& c : cases)
        EXPECT_EQ (left.contains (c.name), ! c.removed) << c.name;

    EXPECT_TRUE (left.contains ("Target.wav"));
    EXPECT_TRUE (left.contains ("Beat.xml"));
    // The total catches names the table does not know, such as a temporary left by the write
    // itself. Of the 14 rows 4 are removed and 10 stay; Target.wav and Beat.xml make it 12.
    EXPECT_EQ (left.size(), (int) std::count_if (std::begin (cases), std::end (cases), [] (const auto& c) { return ! c.removed; }) + 2);
}
} // namespace

