// The factory preset catalogue: what the scan finds and in which order, which
// files it refuses, and how the processor loads the file a preset names.

#include "plugin/PluginProcessor.h"
#include "plugin/VexmoreShared.h"
#include "engine/SampleCache.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/NamesNotText.h"
#include "tests/common/SampleFiles.h"
#include "ui/shell/PresetCatalogue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
// Every list element is present but holds no row, so a test that needs rows has to write its own
// text.
const juce::String minimalPreset { R"(<?xml version="1.0" encoding="UTF-8"?><vexmore><SampleList follow_rule="0"/>)"
                                   R"(<Modulation/><PitchList follow_rule="0"/><FilterList follow_rule="0"/>)"
                                   R"(<EffectList follow_rule="0"/><AmplitudeList follow_rule="0"/></vexmore>)" };

/** The home folder, and so the content folder below it, moved to `folder` while this lives. */
struct HomeMoved
{
    // The environment belongs to the whole process, so this has to be constructed before anything
    // that asks for the home or content folder, and it should outlive the objects that use it.
    explicit HomeMoved (const juce::File& folder)
    {
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~HomeMoved() { ::setenv ("HOME", saved.toRawUTF8(), 1); }

    // Member initialisers run before the constructor's body, so this holds the old value by the
    // time setenv replaces it.
    const juce::String saved { ::getenv ("HOME") };
};

class PresetCatalogueTest : public ::testing::Test
{
protected:
    // The content folder sits one level below the temporary root, which leaves room beside it for
    // files that are outside the content folder but still belong to the test.
    PresetCatalogueTest()
    {
        content = root.getFile().getChildFile ("content");
        content.createDirectory();
    }

    // Writes to Presets/category/fileName and makes the folders on the way. The catalogue does not
    // notice by itself: a test calls scanFactoryPresets after its last change.
    juce::File addPreset (const juce::String& category, const juce::String& fileName,
                          const juce::String& text = minimalPreset)
    {
        auto file = content.getChildFile ("Presets").getChildFile (category).getChildFile (fileName);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    // symlink takes the target first and does not need it to exist, which the dangling case relies
    // on. A failed ASSERT returns from this helper alone, and the test carries on, marked as
    // failed.
    static void link (const juce::File& target, const juce::File& linkFile)
    {
        linkFile.getParentDirectory().createDirectory();
        ASSERT_EQ (0, ::symlink (target.getFullPathName().toRawUTF8(), linkFile.getFullPathName().toRawUTF8()));
    }

    // juce::TemporaryFile picks an unused path without creating anything; creating the content
    // folder is what turns that path into a folder.
    juce::TemporaryFile root;
    juce::File content;
    vxm::PresetCatalogue catalogue;
};

TEST_F (PresetCatalogueTest, CategoriesAndPresetsComeInFileOrderWithoutReadingThem)
{
    addPreset ("Pads", "a.xml");
    addPreset ("Pads", "B.xml");
    addPreset ("Pads", "notes.txt");
    addPreset ("Drums", "Kick.xml", "not even XML");
    content.getChildFile ("Presets").getChildFile ("Empty").createDirectory();

    catalogue.scanFactoryPresets (content);

    // Full paths compare case-sensitively: upper case sorts first.
    EXPECT_EQ (juce::StringArray ({ "Drums", "Empty", "Pads" }), catalogue.getFactoryCategories());
    EXPECT_EQ (juce::StringArray ({ "Kick" }), catalogue.getFactoryPresetNames (0));
    EXPECT_TRUE (catalogue.getFactoryPresetNames (1).isEmpty());
    // "B" is 0x42 and "a" is 0x61, so B.xml comes first. notes.txt is left out for its extension,
    // and the count of 3 below is Kick, B and a.
    EXPECT_EQ (juce::StringArray ({ "B", "a" }), catalogue.getFactoryPresetNames (2));
    EXPECT_EQ (3, catalogue.getFactoryPresetCount());
    EXPECT_TRUE (catalogue.getFactoryPresetNames (3).isEmpty());

    // Nothing is read until a preset is chosen: the processor reads the file then.
    EXPECT_EQ (content.getChildFile ("Presets/Drums/Kick.xml"), catalogue.getFactoryPresetFile (0, 0));
    EXPECT_EQ (content.getChildFile ("Presets/Pads/a.xml"), catalogue.getFactoryPresetFile (2, 1));
    // In turn: past the only preset of Drums, any index in the empty category, past the last
    // category, and a negative category. Each gives an empty juce::File.
    for (const auto& [category, index] : { std::pair { 0, 1 }, { 1, 0 }, { 3, 0 }, { -1, 0 } })
        EXPECT_EQ (juce::File(), catalogue.getFactoryPresetFile (category, index)) << category << " " << index;
}

TEST_F (PresetCatalogueTest, APresetNestedTooDeepToParseSafelyIsRefusedWithItsReason)
{
    // Packs come from outside: 50,000 levels would overflow the parser's stack.
    const auto deep = juce::String::repeatedString ("<a>", 50000) + juce::String::repeatedString ("</a>", 50000);

    addPreset ("Deep", "Abyss.xml", "<vexmore><SampleList>" + deep + "</SampleList></vexmore>");
    catalogue.scanFactoryPresets (content);
    // The scan lists the preset because it goes by the file name; the refusal comes later, when
    // the processor reads the text.
    EXPECT_EQ (juce::StringArray ({ "Abyss" }), catalogue.getFactoryPresetNames (0));

    // Declared before the processor so that JUCE is initialised when the processor is built and is
    // shut down after it is destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    VexmoreAudioProcessor processor;
    EXPECT_FALSE (processor.loadListedPreset (catalogue.getFactoryPresetFile (0, 0)));
    EXPECT_EQ (processor.getLastLoadProblem(), "The preset is nested far deeper than any preset, and was not read.");
}

TEST_F (PresetCatalogueTest, MissingPresetsFolderGivesAnEmptyCatalogueAndRescanForgets)
{
    addPreset ("Pads", "a.xml");
    catalogue.scanFactoryPresets (content);
    // Asserted so that the zero after the second scan is known to come from forgetting, not from a
    // first scan that found nothing.
    ASSERT_EQ (1, catalogue.getFactoryPresetCount());

    content.getChildFile ("Presets").deleteRecursively();
    catalogue.scanFactoryPresets (content);
    EXPECT_EQ (0, catalogue.getFactoryPresetCount());
    EXPECT_TRUE (catalogue.getFactoryCategories().isEmpty());
}

TEST_F (PresetCatalogueTest, OnlyRegularFilesInsideTheContentFolderAreListed)
{
    auto outside = root.getFile().getChildFile ("elsewhere");
    outside.createDirectory();
    auto secret = outside.getChildFile ("secret.xml");
    secret.replaceWithText (minimalPreset);
    outside.getChildFile ("Stolen").createDirectory();
    outside.getChildFile ("Stolen").getChildFile ("x.xml").replaceWithText (minimalPreset);

    auto inside = addPreset ("Pads", "Real.xml");
    const auto pads = content.getChildFile ("Presets").getChildFile ("Pads");
    link (secret, pads.getChildFile ("Escape.xml"));
    link (inside, pads.getChildFile ("Alias.xml"));
    link (outside.getChildFile ("Stolen"), content.getChildFile ("Presets").getChildFile ("Stolen"));
    // The target does not exist, so this link leads to no file; the next line gives a folder the
    // extension of a preset. Neither may be listed.
    link (pads.getChildFile ("missing.xml"), pads.getChildFile ("Dangling.xml"));
    pads.getChildFile ("Folder.xml").createDirectory();

    catalogue.scanFactoryPresets (content);

    EXPECT_EQ (juce::StringArray ({ "Pads" }), catalogue.getFactoryCategories());
    // Alias is a link too, but its target lies inside the content folder, so it stays. Escape
    // leads outside and is dropped.
    EXPECT_EQ (juce::StringArray ({ "Alias", "Real" }), catalogue.getFactoryPresetNames (0));

    // A presets folder that is itself a link out of the content folder lists nothing.
    content.getChildFile ("Presets").deleteRecursively();
    // The folder linked to holds Stolen/x.xml, laid out like a category with a preset, so the
    // count would be 1 if the link were followed.
    link (outside, content.getChildFile ("Presets"));
    catalogue.scanFactoryPresets (content);
    EXPECT_EQ (0, catalogue.getFactoryPresetCount());
}

TEST_F (PresetCatalogueTest, NamesThatAreNotUtf8AreLeftOut)
{
    // A content pack's names are not ours: JUCE's own search of a folder
    // overran its copy of an overlong zero, in a category's name or a preset's.
    const vxmtest::FolderOfNames presets (content.getChildFile ("Presets"));
    addPreset ("Pads", "a.xml");
    const auto pads = presets.folder.getChildFile ("Pads");
    // Each bad name is tried as a preset in a good category and as a category. The latter also
    // gets a well-named preset, so it is a category with something to offer. Creation is asserted,
    // since a missing file would make the test pass for nothing.
    for (const auto& [shape, name] : vxmtest::namesNotText())
    {
        ASSERT_TRUE (vxmtest::makeFileNamed (pads, name + ".xml", minimalPreset.toStdString())) << shape;
        ASSERT_TRUE (vxmtest::makeFolderNamed (presets.folder, name)) << shape;
        ASSERT_TRUE (vxmtest::makeFileNamed (vxmtest::fileWithName (presets.folder, name), "b.xml", minimalPreset.toStdString())) << shape;
    }

    catalogue.scanFactoryPresets (content);
    EXPECT_EQ (juce::StringArray ({ "Pads" }), catalogue.getFactoryCategories());
    EXPECT_EQ (juce::StringArray ({ "a" }), catalogue.getFactoryPresetNames (0));
    EXPECT_EQ (1, catalogue.getFactoryPresetCount());
}

TEST_F (PresetCatalogueTest, InitPresetLoadsAsAnEmptyDocument)
{
    juce::ScopedJuceInitialiser_GUI gui;
    VexmoreAudioProcessor processor;
    EXPECT_TRUE (processor.loadPresetText (vxm::PresetCatalogue::getInitPresetText(), true));
    EXPECT_EQ (0, processor.getController().getSampleListState().getNumRows());
    EXPECT_FALSE (vxm::PresetCatalogue::getInitPresetText().containsChar ('\n'));
}

TEST_F (PresetCatalogueTest, PresetUnderAFolderNamedWithXmlCharactersLoadsWithItsSample)
{
    // The sample folder is filled in after parsing, so a path that holds
    // characters that mean something in XML reads as it is.
    const HomeMoved home (root.getFile().getChildFile ("Drums & Bass <\"live\">"));
    juce::ScopedJuceInitialiser_GUI gui;
    // The fixture's content folder is replaced by the one below the moved home, so addPreset
    // writes where {{sample_folder}} will point. This has to follow HomeMoved.
    content = vxm::getContentFolder();
    const auto sample = content.getChildFile ("Samples").getChildFile ("Kit").getChildFile ("hit.wav");
    sample.getParentDirectory().createDirectory();
    ASSERT_TRUE (vxmtest::writeSampleFile (sample, vxmtest::SampleFormat::wav16, vxmtest::makeNoise (1, 4410), 44100.0));

    addPreset ("Kits", "Hit.xml",
               R"(<?xml version="1.0" encoding="UTF-8"?><vexmore><SampleList follow_rule="0">)"
               R"(<Row row_id="50" filename="{{sample_folder}}/Kit/hit.wav"/></SampleList>)"
               R"(<Modulation/><PitchList follow_rule="0"/><FilterList follow_rule="0"/>)"
               R"(<EffectList follow_rule="0"/><AmplitudeList follow_rule="0"/></vexmore>)");
    catalogue.scanFactoryPresets (content);

    VexmoreAudioProcessor processor;
    ASSERT_TRUE (processor.loadListedPreset (catalogue.getFactoryPresetFile (0, 0))) << processor.getLastLoadProblem();

    auto& samples = processor.getController().getSampleListState();
    ASSERT_EQ (1, samples.getNumRows());
    // The stored name is the plain path: the placeholder is gone, and the &, < and quotes of the
    // folder name are neither escaped nor lost.
    EXPECT_EQ (sample.getFullPathName(), samples.getState().getChild (0)[vxm::IDs::filename].toString());

    juce::SharedResourcePointer<vxm::SampleCache> cache;
    // The sample may still be loading when the preset has loaded, so this is polled. The order
    // matters: the pointer is tested first, then the ready flag, and the buffer is read after
    // both.
    const auto loaded = [&]
    {
        const auto data = cache->getAudioData (samples.getSampleId (0));
        return data != nullptr && data->ready.load() && data->buffer.getNumSamples() == 4410;
    };
    EXPECT_TRUE (vxmtest::waitFor (loaded));
    // The default of false makes a row without the property count as loaded without an error.
    EXPECT_FALSE (samples.getState().getChild (0).getProperty (vxm::IDs::load_error, false));
}
} // namespace
