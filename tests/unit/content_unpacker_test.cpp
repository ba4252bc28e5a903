#include "ui/shell/ContentUnpacker.h"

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
        content.getChildFile (".contentVersion").create();
        content.getChildFile (".contentVersion").replaceWithText ("7\n");
        content.getChildFile ("Samples").createDirectory();
        content.getChildFile ("Samples/Silence.wav").replaceWithText ("old silence");
        content.getChildFile ("Samples/My own.wav").replaceWithText ("the user's sample");
        before = vxmtest::folderContents (content);
    }

    void TearDown() override { root.deleteRecursively(); }

    juce::Result unpack (const std::string& bytes, ContentUnpacker::Options options = {})
    {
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
    options.onEntry = [&] (int index, int count) { entries.emplace_back (index, count); };

    const auto result = unpack (vxmtest::makeZip (vxmtest::packOfVersion (8)), options);

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (content.getChildFile (".contentVersion").loadFileAsString(), "8\n");
    EXPECT_EQ (content.getChildFile ("Samples/Silence.wav").loadFileAsString(), "RIFF-silence");
    EXPECT_EQ (content.getChildFile ("Samples/Kick.wav").loadFileAsString(), "RIFF-kick");
    EXPECT_EQ (content.getChildFile ("Presets/Drums/Kit.xml").loadFileAsString(), "<vexmore/>");
    EXPECT_EQ (content.getChildFile ("Samples/My own.wav").loadFileAsString(), "the user's sample");

    const std::vector<std::pair<int, int>> expected { { 0, 4 }, { 1, 4 }, { 2, 4 }, { 3, 4 } };
    EXPECT_EQ (entries, expected);

    // No staging or backup folder stays behind.
    EXPECT_EQ (content.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
}

TEST_F (InstalledPack, DeflatedPacksAndFolderEntriesUnpack)
{
    auto items = vxmtest::packOfVersion (9);
    items.push_back ({ "Skins/Dark/", "" });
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
    juce::int64 sizeCap = ContentUnpacker::defaultSizeCap;
};

std::string withEntry (ZipItem item)
{
    auto items = vxmtest::packOfVersion (8);
    items.insert (items.begin() + 2, std::move (item));
    return vxmtest::makeZip (items);
}

std::string truncatedPack()
{
    const auto whole = vxmtest::makeZip (vxmtest::packOfVersion (8));
    return whole.substr (0, whole.size() / 2);
}

TEST_F (InstalledPack, RefusedArchivesLeaveTheFolderAsItWas)
{
    auto noVersion = vxmtest::packOfVersion (8);
    noVersion.erase (noVersion.begin());

    const Refusal cases[] = {
        { "a body that is no zip", "<html>502 Bad Gateway</html>", "no factory content" },
        { "a truncated archive", truncatedPack(), "no factory content" },
        { "an empty archive", vxmtest::makeZip ({}), "no factory content" },
        { "a climbing path", withEntry ({ "../escaped.wav", "x" }), "outside the content folder" },
        { "a climbing path deeper down", withEntry ({ "Samples/../../escaped.wav", "x" }), "outside the content folder" },
        { "a backslash climb", withEntry ({ "Samples\\..\\..\\escaped.wav", "x" }), "outside the content folder" },
        { "an absolute path", withEntry ({ "/tmp/escaped.wav", "x" }), "outside the content folder" },
        { "a home path", withEntry ({ "~/escaped.wav", "x" }), "outside the content folder" },
        { "a drive path", withEntry ({ "C:/escaped.wav", "x" }), "outside the content folder" },
        { "a symbolic link", withEntry ({ "Samples/link.wav", "/etc/passwd", 0120777 }), "symbolic link" },
        { "an entry over the cap", withEntry ({ "Samples/Huge.wav", "tiny", 0100644, 3LL << 30 }), "size limit" },
        { "entries over a small cap", vxmtest::makeZip (vxmtest::packOfVersion (8)), "size limit", 20 },
        { "no version file", vxmtest::makeZip (noVersion), ".contentVersion" },
        { "an entry longer than it says", withEntry ({ "Samples/Liar.wav", "ten bytes!", 0100644, 4 }), "damaged" },
        { "an entry shorter than it says", withEntry ({ "Samples/Short.wav", "four", 0100644, 10 }), "damaged" },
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
        EXPECT_FALSE (root.getChildFile ("escaped.wav").exists());
        EXPECT_FALSE (juce::File ("/tmp/escaped.wav").exists());
    }
}

TEST_F (InstalledPack, StoppingMidwayLeavesTheFolderAsItWas)
{
    ContentUnpacker::Options options;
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
    content.getChildFile ("Samples/Kick.wav/keep.txt").replaceWithText ("mine");
    before = vxmtest::folderContents (content);

    const auto result = unpack (vxmtest::makeZip (vxmtest::packOfVersion (8)));

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (vxmtest::folderContents (content), before);
}

TEST_F (InstalledPack, AMissingContentFolderIsMadeButNotLeftBehindOnFailure)
{
    content.deleteRecursively();

    EXPECT_TRUE (unpack ("no zip").failed());
    EXPECT_FALSE (content.exists());

    EXPECT_TRUE (unpack (vxmtest::makeZip (vxmtest::packOfVersion (3))).wasOk());
    EXPECT_EQ (content.getChildFile (".contentVersion").loadFileAsString(), "3\n");
}
} // namespace
