// The user preset list as the presets bar reads it from a real processor.

#include "plugin/PluginProcessor.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/NamesNotText.h"
#include "ui/shell/PresetCatalogue.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

namespace
{
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);
} // namespace

TEST (UserPresets, ListsTheXmlFilesOfTheUserFolderAndReadsThemByIndex)
{
    VexmoreAudioProcessor processor;
    auto folder = processor.getUserPresetsFolder();
    ASSERT_TRUE (folder.isDirectory());
    folder.deleteRecursively();
    folder.createDirectory();

    folder.getChildFile ("Warm pad.xml").replaceWithText ("<vexmore name=\"pad\"/>");
    folder.getChildFile ("Bass line.xml").replaceWithText ("<vexmore name=\"bass\"/>");
    folder.getChildFile ("readme.txt").replaceWithText ("not a preset");
    folder.getChildFile ("Nested").getChildFile ("Deep.xml").create();
    // Saved by another program with its extension in capitals.
    folder.getChildFile ("Loud.XML").replaceWithText (vxm::PresetCatalogue::getInitPresetText());

    processor.refreshUserPresets();
    ASSERT_EQ (processor.getNumUserPresets(), 3);
    EXPECT_EQ (processor.getUserPresetName (0), "Bass line");
    EXPECT_EQ (processor.getUserPresetName (1), "Loud");
    EXPECT_EQ (processor.getUserPresetName (2), "Warm pad");
    EXPECT_EQ (processor.getUserPresetFile (0), folder.getChildFile ("Bass line.xml"));
    EXPECT_EQ (processor.getUserPresetFile (1), folder.getChildFile ("Loud.XML"));
    EXPECT_EQ (processor.getUserPresetFile (2), folder.getChildFile ("Warm pad.xml"));
    EXPECT_TRUE (processor.loadListedPreset (processor.getUserPresetFile (1))) << processor.getLastLoadProblem();

    // Out of the list: no name and no file; one gone since the list was read cannot be found.
    for (int index : { -1, 3, 100 })
    {
        EXPECT_EQ (processor.getUserPresetName (index), juce::String()) << index;
        EXPECT_EQ (processor.getUserPresetFile (index), juce::File()) << index;
    }
    folder.getChildFile ("Warm pad.xml").deleteFile();
    EXPECT_FALSE (processor.loadListedPreset (processor.getUserPresetFile (2)));
    EXPECT_EQ (processor.getLastLoadProblem(), "The preset file could not be found.");
    EXPECT_FALSE (processor.loadListedPreset (processor.getUserPresetFile (5)));
    EXPECT_EQ (processor.getLastLoadProblem(), "The preset file could not be found.");
    EXPECT_EQ (processor.getNumUserPresets(), 3) << "the list changes only when read again";

    processor.refreshUserPresets();
    EXPECT_EQ (processor.getNumUserPresets(), 2);
}

TEST (UserPresets, ListsWhatTheFolderHoldsInFileOrderAsJucesIteratorWould)
{
    VexmoreAudioProcessor processor;
    const auto folder = processor.getUserPresetsFolder();
    folder.deleteRecursively();
    folder.createDirectory();

    // Names that only sort right with their extension ("a b" < "a-b" < "a"),
    // by case, outside ASCII, hidden; the extension in any case; and entries
    // that are no preset files.
    for (const auto* name : { "b.xml", "B.xml", "a.xml", "a-b.xml", "a b.xml", "\xc3\x84 pad.xml", "\xc3\xa9t\xc3\xa9.XML",
                              "Upper.Xml", ".hidden.xml", ".xml", "x.xml.bak", "readme.txt" })
        folder.getChildFile (juce::String::fromUTF8 (name)).replaceWithText ("<vexmore/>");
    ASSERT_TRUE (folder.getChildFile ("Folder.xml").createDirectory());
    ASSERT_EQ (0, symlink (folder.getChildFile ("b.xml").getFullPathName().toRawUTF8(),
                           folder.getChildFile ("alias.xml").getFullPathName().toRawUTF8()));
    ASSERT_EQ (0, symlink (folder.getChildFile ("Folder.xml").getFullPathName().toRawUTF8(),
                           folder.getChildFile ("folder link.xml").getFullPathName().toRawUTF8()));
    ASSERT_EQ (0, symlink ("/nowhere/gone.xml", folder.getChildFile ("gone.xml").getFullPathName().toRawUTF8()));

    juce::StringArray expected;
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.xml");
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFullPathName() < b.getFullPathName(); });
    for (const auto& file : files)
        expected.add (file.getFileNameWithoutExtension());

    processor.refreshUserPresets();
    EXPECT_EQ (expected.joinIntoString ("|"), processor.getUserPresetNames().joinIntoString ("|"));
    EXPECT_EQ (12, processor.getNumUserPresets()) << processor.getUserPresetNames().joinIntoString ("|");

    // Each is opened by the name it is listed under, its extension's case and all.
    ASSERT_EQ (files.size(), processor.getNumUserPresets());
    for (int i = 0; i < files.size(); ++i)
        EXPECT_EQ (files[i], processor.getUserPresetFile (i)) << files[i].getFileName();

    const auto names = processor.getUserPresetNames();
    EXPECT_LT (names.indexOf ("B"), names.indexOf ("a"));
    EXPECT_LT (names.indexOf ("a b"), names.indexOf ("a-b"));
    EXPECT_LT (names.indexOf ("a-b"), names.indexOf ("a"));
    for (const auto* left : { "Folder", "folder link", "x.xml", "readme" })
        EXPECT_FALSE (names.contains (left)) << left;
}

TEST (UserPresets, EveryChangeToTheFolderIsSeenAtTheNextListing)
{
    VexmoreAudioProcessor processor;
    const auto folder = processor.getUserPresetsFolder();
    folder.deleteRecursively();
    folder.createDirectory();
    const auto names = [&processor]
    {
        processor.refreshUserPresets();
        return processor.getUserPresetNames().joinIntoString ("|");
    };

    // Changes that follow each other within a tick of the file system's clock.
    EXPECT_EQ (juce::String (""), names());
    folder.getChildFile ("One.xml").replaceWithText ("<vexmore/>");
    EXPECT_EQ (juce::String ("One"), names());
    folder.getChildFile ("One.xml").moveFileTo (folder.getChildFile ("Two.xml"));
    EXPECT_EQ (juce::String ("Two"), names());
    folder.getChildFile ("Two.xml").deleteFile();
    EXPECT_EQ (juce::String (""), names());

    // A folder left alone is not read again while it stays as it is, and is
    // as soon as a preset is saved into it.
    folder.getChildFile ("Old.xml").replaceWithText ("<vexmore/>");
    juce::Thread::sleep (3500);
    EXPECT_EQ (juce::String ("Old"), names());
    EXPECT_EQ (juce::String ("Old"), names());
    folder.getChildFile ("New.xml").replaceWithText ("<vexmore/>");
    EXPECT_EQ (juce::String ("New|Old"), names());

    // Another folder in its place.
    folder.deleteRecursively();
    folder.createDirectory();
    folder.getChildFile ("Fresh.xml").replaceWithText ("<vexmore/>");
    EXPECT_EQ (juce::String ("Fresh"), names());
}

TEST (UserPresets, NamesThatAreNotUtf8AreLeftOut)
{
    // A musician could not pick such a name and have it opened again, and
    // JUCE's own search of the folder overran its copy of an overlong zero.
    VexmoreAudioProcessor processor;
    const vxmtest::FolderOfNames presets (processor.getUserPresetsFolder());
    for (const auto& [shape, name] : vxmtest::namesNotText())
        ASSERT_TRUE (vxmtest::makeFileNamed (presets.folder, name + ".xml", "<vexmore/>")) << shape;
    ASSERT_TRUE (vxmtest::makeFileNamed (presets.folder, "plain.xml", "<vexmore/>"));

    processor.refreshUserPresets();
    EXPECT_EQ (processor.getUserPresetNames(), juce::StringArray ({ "plain" }));
    EXPECT_EQ (processor.getUserPresetFile (0), presets.folder.getChildFile ("plain.xml"));
}
