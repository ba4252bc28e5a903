/*
 * Feeds crafted archives to the unpacker and checks that a good one is installed completely and a
 * bad one changes nothing. A test builds the archive bytes in memory, the fixture writes them to a
 * file beside the content folder and calls unpack(), and the result is compared with a snapshot of
 * the folder. The parent folder is listed as well, because staging and backups live there during
 * an install. Later tests cover rollback after a failed move, an install started while another
 * runs, and recovery from what a dead install left.
 */
#include "ui/content/ContentUnpacker.h"

#include "tests/common/ZipArchives.h"

#include <gtest/gtest.h>

namespace
{
using vxm::ContentUnpacker;
using vxmtest::ZipItem;

// A content folder with version 7 installed and a file of the user's own,
// and an archive file beside it.
struct InstalledPack : ::testing::Test
{
    void SetUp() override
    {
        root.deleteRecursively();
        // create() also makes the missing parent folders, so the content folder itself comes into
        // being here.
        content.getChildFile (".contentVersion").create();
        content.getChildFile (".contentVersion").replaceWithText ("7\n");
        content.getChildFile ("Samples").createDirectory();
        content.getChildFile ("Samples/Silence.wav").replaceWithText ("old silence");
        content.getChildFile ("Samples/My own.wav").replaceWithText ("the user's sample");
        // Tests that add files of their own have to take this snapshot again, or their additions
        // would count as changes.
        before = vxmtest::folderContents (content);
    }

    void TearDown() override { root.deleteRecursively(); }

    // Everything in the folder that holds the content folder, where the
    // unpacker keeps its working folders while it runs.
    juce::StringArray besideContent() const
    {
        // Two passes that do not overlap: first the visible names, then those starting with a dot.
        // The case-sensitive sort puts the dot names first, which lets a test find a working
        // folder at index 0.
        juce::StringArray names;
        for (const auto& file : root.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
            names.add (file.getFileName());
        for (const auto& file : root.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
            names.add (file.getFileName());
        names.sort (false);
        return names;
    }

    juce::Result unpack (const std::string& bytes, ContentUnpacker::Options options = {})
    {
        // Replaces the previous archive, so one test can unpack several in turn under the same
        // name.
        archive.replaceWithData (bytes.data(), bytes.size());
        return ContentUnpacker::unpack (archive, content, options);
    }

    juce::File root = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("unpacker");
    juce::File content = root.getChildFile ("content");
    juce::File archive = root.getChildFile ("pack.zip");
    std::map<juce::String, juce::MemoryBlock> before;
    bool stopNow = false;
};

TEST_F (InstalledPack, APackReplacesItsFilesKeepsOthersAndReportsEachEntry)
{
    std::vector<std::pair<int, int>> entries;
    ContentUnpacker::Options options;
    // The unpacker gives the entry's index, counted from 0, and the number of entries in the pack.
    options.onEntry = [&] (int index, int count) { entries.emplace_back (index, count); };

    const auto result = unpack (vxmtest::makeZip (vxmtest::packOfVersion (8)), options);

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (content.getChildFile (".contentVersion").loadFileAsString(), "8\n");
    EXPECT_EQ (content.getChildFile ("Samples/Silence.wav").loadFileAsString(), "RIFF-silence");
    EXPECT_EQ (content.getChildFile ("Samples/Kick.wav").loadFileAsString(), "RIFF-kick");
    EXPECT_EQ (content.getChildFile ("Presets/Drums/Kit.xml").loadFileAsString(), "<vexmore/>");
    // The pack has no such file, so an install that swapped the whole folder would lose it.
    EXPECT_EQ (content.getChildFile ("Samples/My own.wav").loadFileAsString(), "the user's sample");

    const std::vector<std::pair<int, int>> expected { { 0, 4 }, { 1, 4 }, { 2, 4 }, { 3, 4 } };
    EXPECT_EQ (entries, expected);

    // No staging or backup folder stays behind, in the content folder or beside it.
    EXPECT_EQ (content.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
    // The three children counted above are .contentVersion, Samples and Presets, the last one new
    // with this pack.
    EXPECT_EQ (besideContent(), juce::StringArray ({ "content", "pack.zip" }));
}

TEST_F (InstalledPack, DeflatedPacksAndFolderEntriesUnpack)
{
    auto items = vxmtest::packOfVersion (9);
    // A name ending in a slash is a folder entry and has no data.
    items.push_back ({ "Skins/Dark/", "" });
    // A long run of one letter deflates to very little, so the size check below shows that all of
    // it was inflated again.
    items.push_back ({ "Samples/Long.wav", std::string (300000, 'x') });

    const auto result = unpack (vxmtest::makeDeflatedZip (items));

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_TRUE (content.getChildFile ("Skins/Dark").isDirectory());
    EXPECT_EQ (content.getChildFile ("Samples/Long.wav").getSize(), 300000);
    EXPECT_EQ (content.getChildFile (".contentVersion").loadFileAsString(), "9\n");
}

struct Refusal
{
    const char* what;
    std::string archive;
    const char* message;
    // Overridden by the row that sets a cap of 20 bytes, which an ordinary small pack already
    // exceeds.
    juce::int64 sizeCap = ContentUnpacker::defaultSizeCap;
};

// Puts the odd entry in third place, behind two good ones and ahead of the rest, so a refusal
// cannot rest on the first or last entry alone.
std::string withEntry (ZipItem item)
{
    auto items = vxmtest::packOfVersion (8);
    items.insert (items.begin() + 2, std::move (item));
    return vxmtest::makeZip (items);
}

// 65,537 entries: the end record's 16-bit count reads 1, and JUCE lists one entry.
std::string wrappedCountPack()
{
    auto items = vxmtest::packOfVersion (8);
    // Counting starts at the entries already there, so the total is exactly 65,537, and 65,537
    // modulo 65,536 is 1.
    for (int i = (int) items.size(); i < 65537; ++i)
        items.push_back ({ "Samples/Many/" + std::to_string (i), "" });
    return vxmtest::makeZip (items);
}

// deepPath (2) gives "d/d/x.wav". With 33 levels the path is just 71 characters long, so its depth
// is what gets it refused. Five parts of 250 letters below Samples make 1,268 characters at a
// modest depth, so there the length does.
std::string deepPath (int levels, const std::string& part = "d")
{
    std::string path;
    for (int i = 0; i < levels; ++i)
        path += part + "/";
    return path + "x.wav";
}

std::string truncatedPack()
{
    const auto whole = vxmtest::makeZip (vxmtest::packOfVersion (8));
    // A zip's end record comes last, so the first half has lost it but still begins like a zip.
    // That separates "damaged" from "no factory content".
    return whole.substr (0, whole.size() / 2);
}

TEST_F (InstalledPack, RefusedArchivesLeaveTheFolderAsItWas)
{
    auto noVersion = vxmtest::packOfVersion (8);
    noVersion.erase (noVersion.begin());

    // Each row has one thing wrong, and the message fragment shows that it was refused for that
    // reason and not by another check. The NUL row passes its length by sizeof, less the
    // terminator, because a plain literal would end the name at the NUL. Where an entry misstates
    // its size, the real length differs in both directions: 10 bytes said to be 4, and 4 said to
    // be 10.
    const Refusal cases[] = {
        { "a body that is no zip", "<html>502 Bad Gateway</html>", "no factory content" },
        { "a truncated archive", truncatedPack(), "damaged" },
        { "an empty archive", vxmtest::makeZip ({}), "no factory content" },
        { "a climbing path", withEntry ({ "../escaped.wav", "x" }), "outside the content folder" },
        { "a climbing path deeper down", withEntry ({ "Samples/../../escaped.wav", "x" }), "outside the content folder" },
        { "a backslash climb", withEntry ({ "Samples\\..\\..\\escaped.wav", "x" }), "outside the content folder" },
        { "an absolute path", withEntry ({ "/tmp/escaped.wav", "x" }), "outside the content folder" },
        { "a home path", withEntry ({ "~/escaped.wav", "x" }), "outside the content folder" },
        { "a drive path", withEntry ({ "C:/escaped.wav", "x" }), "outside the content folder" },
        { "a symbolic link", withEntry ({ "Samples/link.wav", "/etc/passwd", 0120777 }), "symbolic link" },
        { "1,000 entries sharing one megabyte of deflated zeros", vxmtest::makeOverlappingZip (1000, 1 << 20),
          "The archive is damaged: two of its entries share " },
        { "two entries sharing one small file", vxmtest::makeOverlappingZip (2, 100), "two of its entries share 53 bytes" },
        { "an entry over the cap", withEntry ({ "Samples/Huge.wav", "tiny", 0100644, 3LL << 30, false, 0, 8 }), "size limit" },
        { "entries over a small cap", vxmtest::makeZip (vxmtest::packOfVersion (8)), "size limit", 20 },
        { "no version file", vxmtest::makeZip (noVersion), ".contentVersion" },
        { "an entry longer than it says", withEntry ({ "Samples/Liar.wav", "ten bytes!", 0100644, 4 }), "damaged" },
        { "an entry shorter than it says", withEntry ({ "Samples/Short.wav", "four", 0100644, 10 }), "damaged" },
        { "an entry whose checksum is wrong", withEntry ({ "Samples/Bad.wav", "RIFF-bad", 0100644, -1, true }), "damaged" },
        { "a compression JUCE would take for deflate", withEntry ({ "Samples/B.wav", "BZh9", 0100644, -1, false, 0, 12 }), "compression method" },
        { "an encrypted entry", withEntry ({ "Samples/Secret.wav", "xxxx", 0100644, -1, false, 1 }), "encrypted" },
        { "an end record short of the directory", vxmtest::makeZip (vxmtest::packOfVersion (8), { 2 }), "entry count" },
        { "an end record beyond the directory", vxmtest::makeZip (vxmtest::packOfVersion (8), { 9 }), "entry count" },
        { "an entry count that wrapped at 65,536", wrappedCountPack(), "entry count" },
        { "a part made only of dots", withEntry ({ "Samples/.../x.wav", "x" }), "only of dots" },
        { "a part that is one dot", withEntry ({ "Samples/./x.wav", "x" }), "only of dots" },
        { "a top part of three dots", withEntry ({ ".../x.wav", "x" }), "only of dots" },
        { "a name with a NUL", withEntry ({ std::string ("Samples/x\0.wav", sizeof ("Samples/x\0.wav") - 1), "x" }), "not plain text" },
        { "a name with a line break", withEntry ({ "Samples/x\n.wav", "x" }), "not plain text" },
        { "a name cut inside a UTF-8 sequence", withEntry ({ "Samples/x\xe2\x82", "x" }), "not plain text" },
        { "a name with an overlong slash", withEntry ({ "Samples/\xc0\xaf/x.wav", "x" }), "not plain text" },
        { "a name too long for the disk", withEntry ({ "Samples/" + std::string (256, 'n') + ".wav", "x" }), "too long" },
        { "a path deeper than any pack's", withEntry ({ deepPath (33), "x" }), "path that is too long" },
        { "a path deep enough to overflow a folder walk", withEntry ({ deepPath (30000), "x" }), "path that is too long" },
        { "a path longer than any pack's", withEntry ({ "Samples/" + deepPath (5, std::string (250, 'd')), "x" }), "path that is too long" },
        { "the backup folder's old name", withEntry ({ ".vexmore-replaced/Samples/Silence.wav", "x" }), "reserved" },
        { "the staging folder's old name", withEntry ({ ".vexmore-unpacking1/Samples/Kick.wav", "x" }), "reserved" },
        { "a working folder's name further down", withEntry ({ "Samples/.vexmore-unpacking/x.wav", "x" }), "reserved" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ContentUnpacker::Options options;
        options.sizeCap = c.sizeCap;

        const auto result = unpack (c.archive, options);

        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.message)) << result.getErrorMessage();
        EXPECT_EQ (vxmtest::folderContents (content), before);
        // The content folder can be intact while a staging folder is left next to it, so the
        // parent is checked too.
        EXPECT_EQ (besideContent(), juce::StringArray ({ "content", "pack.zip" }));
        EXPECT_FALSE (juce::File ("/tmp/escaped.wav").exists());
    }
}

TEST_F (InstalledPack, StoppingMidwayLeavesTheFolderAsItWas)
{
    ContentUnpacker::Options options;
    // The pack has four entries, so the stop is requested at the third, when work has begun but is
    // not complete.
    options.onEntry = [&] (int index, int) { stopNow = index >= 2; };
    options.shouldStop = [&] { return stopNow; };

    EXPECT_TRUE (unpack (vxmtest::makeZip (vxmtest::packOfVersion (8)), options).failed());
    EXPECT_EQ (vxmtest::folderContents (content), before);
}

TEST_F (InstalledPack, AMoveThatFailsPutsBackWhatItReplaced)
{
    // A folder where the pack has a file: the move of that file fails after
    // others were already replaced.
    content.getChildFile ("Samples/Kick.wav").createDirectory();
    // A file inside keeps the folder from being empty, so it cannot simply be replaced, and its
    // loss would show.
    content.getChildFile ("Samples/Kick.wav/keep.txt").replaceWithText ("mine");
    // The snapshot from SetUp does not know the folder just added.
    before = vxmtest::folderContents (content);

    const auto result = unpack (vxmtest::makeZip (vxmtest::packOfVersion (8)));

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (vxmtest::folderContents (content), before);
}

TEST_F (InstalledPack, ARolledBackInstallRestoresEveryReplacedFileByteForByteWhateverThePackHolds)
{
    // Bytes a text round trip would change, in a preset the user made.
    const char presetBytes[] = "<vexmore>\0\xff\r\n</vexmore>";
    // The explicit length keeps the NUL in the middle and leaves out the literal's own terminator.
    const std::string preset (presetBytes, sizeof (presetBytes) - 1);
    content.getChildFile ("Presets/User").createDirectory();
    // Written as raw bytes, as a text write could change the line ending or stop at the NUL.
    content.getChildFile ("Presets/User/Mine.xml").replaceWithData (preset.data(), preset.size());
    // Two of the packs below carry a plain file named Skins/Dark, which cannot take the place of
    // this folder.
    content.getChildFile ("Skins/Dark").createDirectory();
    content.getChildFile ("Skins/Dark/layout.data").replaceWithText ("the user's skin");
    before = vxmtest::folderContents (content);

    // Each pack replaces files and then fails on an entry the folder cannot take.
    const std::pair<const char*, std::vector<ZipItem>> packs[] = {
        { "backups named by the pack, then Samples as a file",
          { { "Presets/User/Mine.xml", "the pack's preset" },
            { ".vexmore-replaced/Presets/User/Mine.xml", "junk" },
            { "Samples/Silence.wav", "new silence" },
            { ".vexmore-replaced/Samples/Silence.wav", "junk" },
            { "Skins/Dark", "a file where a folder is" },
            { ".contentVersion", "8\n" } } },
        { "staging named by the pack",
          { { ".vexmore-unpacking/Presets/User/Mine.xml", "junk" },
            { "Presets/User/Mine.xml", "the pack's preset" },
            { ".vexmore-unpacking1/Samples/Silence.wav", "junk" },
            { "Samples", "a file where a folder is" },
            { ".contentVersion", "8\n" } } },
        { "replaced and new files, then a file over a folder",
          { { "Presets/User/Mine.xml", "the pack's preset" },
            { "Samples/Silence.wav", "new silence" },
            { "Samples/New/Kick.wav", "a new sample" },
            { "Skins/Dark", "a file where a folder is" },
            { ".contentVersion", "8\n" } } },
    };

    // The packs run one after another on the same folder, so each needs the one before to have
    // left it unchanged.
    for (const auto& [what, items] : packs)
    {
        SCOPED_TRACE (what);
        const auto result = unpack (vxmtest::makeZip (items));

        EXPECT_TRUE (result.failed());
        // Compares the bytes of the files, so a preset restored with a changed line ending would
        // fail here.
        EXPECT_EQ (vxmtest::folderContents (content), before);
        EXPECT_EQ (besideContent(), juce::StringArray ({ "content", "pack.zip" }));
    }
}

TEST_F (InstalledPack, AFailureSaysWhatHappened)
{
    const std::vector<ZipItem> versionAndKick { { ".contentVersion", "8\n" }, { "Samples/Kick.wav", std::string (4000, 'k') } };

    // The second entry's local header, its signature broken.
    auto brokenHeader = vxmtest::makeZip (versionAndKick);
    // The search starts at offset 4, past the first entry's signature at 0, and so finds the
    // second entry's. Adding 3 reaches the last of the four signature bytes.
    brokenHeader[brokenHeader.find ("PK\x03\x04", 4) + 3] = 'X';

    // A deflated entry with a byte of its data changed.
    auto brokenData = vxmtest::makeDeflatedZip (versionAndKick);
    // The first match is the name in the entry's local header. The name has 16 characters, so an
    // offset of 24 lands eight bytes beyond it, in the deflated data. The exclusive or with a
    // nonzero value always changes the byte.
    brokenData[brokenData.find ("Samples/Kick.wav") + 24] ^= 0x55;

    // These messages are compared whole, so a change of wording in the unpacker has to be made
    // here as well.
    const std::pair<std::string, const char*> cases[] = {
        { vxmtest::makeZip ({ { ".contentVersion", "8\n" }, { "Samples", "a file" } }),
          "The pack has a file where the content folder has a folder: Samples" },
        { vxmtest::makeZip ({ { ".contentVersion", "8\n" }, { "Samples/Silence.wav/", "" } }),
          "The pack has a folder where the content folder has a file: Samples/Silence.wav" },
        { vxmtest::makeZip ({ { ".contentVersion", "8\n" }, { "Samples/Kick.wav", "RIFF-kick", 0100644, -1, true } }),
          "The archive is damaged." },
        { brokenHeader, "The archive is damaged." },
        { brokenData, "The archive is damaged." },
    };

    for (const auto& [archiveBytes, message] : cases)
    {
        SCOPED_TRACE (message);
        const auto result = unpack (archiveBytes);
        EXPECT_EQ (result.getErrorMessage(), message);
        // Several cases have a valid version file as their first entry; the installed version must
        // still be 7 after each.
        EXPECT_EQ (vxmtest::folderContents (content), before);
    }
}

TEST_F (InstalledPack, ZIP64RecordsAreRefusedWithoutTouchingAnything)
{
    // Only a pack of more than 65,535 entries needs them; this one does not get that far.
    const auto result = unpack (vxmtest::makeZip (vxmtest::packOfVersion (8), { -1, true }));

    // Refused with a message of its own, so a user can tell an unsupported archive from a damaged
    // one.
    EXPECT_EQ (result.getErrorMessage(), "The archive uses 64-bit zip records, which this version cannot unpack.");
    EXPECT_EQ (vxmtest::folderContents (content), before);
}

TEST_F (InstalledPack, AMissingContentFolderIsMadeButNotLeftBehindOnFailure)
{
    // The archive is written beside the content folder, so deleting that folder does not affect
    // it.
    content.deleteRecursively();

    EXPECT_TRUE (unpack ("no zip").failed());
    // A failed first install must not leave an empty folder that looks like installed content.
    EXPECT_FALSE (content.exists());

    EXPECT_TRUE (unpack (vxmtest::makeZip (vxmtest::packOfVersion (3))).wasOk());
    EXPECT_EQ (content.getChildFile (".contentVersion").loadFileAsString(), "3\n");
}
} // namespace

namespace
{
TEST_F (InstalledPack, RecoveryLeavesARunningInstallAloneAndASecondInstallWaitsItsTurn)
{
    // The running install is still reading pack.zip, so the second one needs an archive of its
    // own.
    const auto other = root.getChildFile ("other.zip");
    const auto otherPack = vxmtest::makeZip (vxmtest::packOfVersion (9));
    other.replaceWithData (otherPack.data(), otherPack.size());

    // A Result cannot be made without a value. If the callback never ran, this one's empty message
    // would fail the check below.
    juce::Result second = juce::Result::ok();
    juce::StringArray workingFoldersWhileStaging;
    ContentUnpacker::Options options;
    // Runs inside the first unpack(), on the same thread. The second install therefore has to be
    // refused at once: waiting for the first to finish would never end.
    options.onEntry = [&] (int index, int)
    {
        // Acts on a single entry, so the second install is tried once, while the first is still
        // staging.
        if (index != 1)
            return;

        // Another editor opening, or another host, while this one stages.
        ContentUnpacker::recover (content);
        second = ContentUnpacker::unpack (other, content, {});
        // Listed after both calls, so it would show if either of them had removed the running
        // install's folder.
        workingFoldersWhileStaging = besideContent();
    };

    ASSERT_TRUE (unpack (vxmtest::makeZip (vxmtest::packOfVersion (8)), options).wasOk());
    EXPECT_EQ (second.getErrorMessage(), "Another installation of the factory content is running.");
    // The four are the staging folder, content, other.zip and pack.zip. Asserting the size first
    // also keeps the index below within the array.
    ASSERT_EQ (workingFoldersWhileStaging.size(), 4) << workingFoldersWhileStaging.joinIntoString (", ");
    EXPECT_TRUE (workingFoldersWhileStaging[0].startsWith (".vexmore-unpacking-")) << "the running install's staging was removed";
    // Version 8 and not 9: the first install finished its own pack after the refused attempt.
    EXPECT_EQ (content.getChildFile (".contentVersion").loadFileAsString(), "8\n");
    EXPECT_EQ (besideContent(), juce::StringArray ({ "content", "other.zip", "pack.zip" }));
}

TEST_F (InstalledPack, RecoveryRemovesDeadStagingsButKeepsAWorkingFolderWhoseJournalItCannotRead)
{
    // A staging that died before its commit, and one whose journal is damaged:
    // that one may hold originals, so nothing is guessed.
    const auto staged = root.getChildFile (".vexmore-unpacking-dead01/files/Samples/Kick.wav");
    // This one has no journal and no replaced folder, so nothing of the user's can be in it and it
    // may be deleted.
    staged.getParentDirectory().createDirectory();
    staged.replaceWithText ("half a kick");
    const auto damaged = root.getChildFile (".vexmore-unpacking-dead02");
    damaged.getChildFile ("replaced").createDirectory();
    damaged.getChildFile ("replaced/0").replaceWithText ("old silence");
    // The XML breaks off inside an attribute, so it cannot be parsed and does not say where
    // replaced/0 belongs.
    damaged.getChildFile ("journal").replaceWithText ("<ContentCommit><File path=");

    ContentUnpacker::recover (content);

    EXPECT_EQ (vxmtest::folderContents (content), before);
    // dead01 is gone and dead02 stays. There is no pack.zip, since this test never calls unpack().
    EXPECT_EQ (besideContent(), juce::StringArray ({ ".vexmore-unpacking-dead02", "content" }));
    // The kept folder must still hold the original itself, as it may be the last copy of the
    // replaced file.
    EXPECT_EQ (damaged.getChildFile ("replaced/0").loadFileAsString(), "old silence");
}
} // namespace
