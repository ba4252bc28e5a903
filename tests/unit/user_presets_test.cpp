// The user preset list as the presets bar reads it from a real processor.

#include "plugin/PluginProcessor.h"
#include "tests/common/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
[[maybe_unused]] auto* const messageLoop = ::testing::AddGlobalTestEnvironment (new vxmtest::MessageLoopEnvironment);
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

    processor.refreshUserPresets();
    ASSERT_EQ (processor.getNumUserPresets(), 2);
    EXPECT_EQ (processor.getUserPresetName (0), "Bass line");
    EXPECT_EQ (processor.getUserPresetName (1), "Warm pad");
    EXPECT_EQ (processor.getUserPresetFile (0), folder.getChildFile ("Bass line.xml"));
    EXPECT_EQ (processor.getUserPresetFile (1), folder.getChildFile ("Warm pad.xml"));

    // Out of the list: no name and no file; one gone since the list was read cannot be found.
    for (int index : { -1, 2, 100 })
    {
        EXPECT_EQ (processor.getUserPresetName (index), juce::String()) << index;
        EXPECT_EQ (processor.getUserPresetFile (index), juce::File()) << index;
    }
    folder.getChildFile ("Warm pad.xml").deleteFile();
    EXPECT_FALSE (processor.loadListedPreset (processor.getUserPresetFile (1)));
    EXPECT_EQ (processor.getLastLoadProblem(), "The preset file could not be found.");
    EXPECT_FALSE (processor.loadListedPreset (processor.getUserPresetFile (5)));
    EXPECT_EQ (processor.getLastLoadProblem(), "The preset file could not be found.");
    EXPECT_EQ (processor.getNumUserPresets(), 2) << "the list changes only when read again";

    processor.refreshUserPresets();
    EXPECT_EQ (processor.getNumUserPresets(), 1);
}
