/*
 * Checks the files compiled into the program against the resource folders in the source tree. A
 * shared table pairs the lookup functions and name lists of each generated namespace with its
 * folder and wildcard. The first test walks that table and compares it with the disk, which makes
 * it the one test here that needs the source tree at run time. Two more tests index the table
 * through the enum, using hand-written names that must or must not resolve. The remaining tests
 * decode the embedded picture, text and icons, so that wrong content is noticed as well as wrong
 * names.
 */
#include "BinaryData.h"
#include "FontData.h"
#include "Images.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// One generated resource namespace and the source folder it is built from.
struct ResourceSet
{
    const char* namespaceName;
    const char* folder;
    // Wildcard for the folder search; a file that doesn't match it is left out of the expected
    // list.
    const char* pattern;
    const char* (*getNamedResource) (const char*, int&);
    const char* (*getOriginalFilename) (const char*);
    // Runs parallel to fileNames: index i in both describes the same resource, and count is the
    // length of both.
    const char** names;
    const char** fileNames;
    int count;
};

// Indexes into resourceSets().
enum Set { binaryData, images, fontData };

const std::vector<ResourceSet>& resourceSets()
{
    // The order of the entries must follow the Set enum, because the tests cast its values
    // straight to an index. A new set needs an enumerator at the same position.
    static const std::vector<ResourceSet> sets {
        { "BinaryData", "BinaryData", "*", BinaryData::getNamedResource, BinaryData::getNamedResourceOriginalFilename,
          BinaryData::namedResourceList, BinaryData::originalFilenames, BinaryData::namedResourceListSize },
        { "Images", "Images", "*.svg", Images::getNamedResource, Images::getNamedResourceOriginalFilename,
          Images::namedResourceList, Images::originalFilenames, Images::namedResourceListSize },
        { "qlw::FontData", "FontData", "*.ttf", qlw::FontData::getNamedResource,
          qlw::FontData::getNamedResourceOriginalFilename, qlw::FontData::namedResourceList,
          qlw::FontData::originalFilenames, qlw::FontData::namedResourceListSize },
    };
    return sets;
}

juce::File sourceFolder (const ResourceSet& s)
{
    return juce::File (VEXMORE_SOURCE_DIR).getChildFile ("resources").getChildFile (s.folder);
}

juce::MemoryBlock lookUp (const ResourceSet& s, const char* name)
{
    // The block owns a copy of the bytes. A failed lookup turns into an empty block, so comparing
    // it with a file that has content fails the test instead of reading through a null pointer.
    int size = -1;
    auto* data = s.getNamedResource (name, size);
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock {};
}
} // namespace

TEST (EmbeddedResources, EveryFileOfEachFolderIsEmbeddedByteForByte)
{
    for (auto& s : resourceSets())
    {
        SCOPED_TRACE (s.namespaceName);
        auto folder = sourceFolder (s);
        ASSERT_TRUE (folder.isDirectory()) << folder.getFullPathName();

        juce::StringArray expected;
        // The search stays in the top folder. Dot files are skipped because "*" would otherwise
        // count something like .gitignore as a resource.
        for (auto& f : folder.findChildFiles (juce::File::findFiles, false, s.pattern))
            if (! f.getFileName().startsWithChar ('.'))
                expected.add (f.getFileName());

        // Catches a file on disk that wasn't embedded. The loop below starts from the embedded
        // names, so by itself it would notice just the opposite case.
        ASSERT_EQ (s.count, expected.size());

        for (int i = 0; i < s.count; ++i)
        {
            SCOPED_TRACE (s.names[i]);
            EXPECT_TRUE (expected.contains (s.fileNames[i]));
            // The lookup function and the parallel array are separate routes to the file name and
            // have to agree.
            EXPECT_STREQ (s.getOriginalFilename (s.names[i]), s.fileNames[i]);

            juce::MemoryBlock onDisk;
            ASSERT_TRUE (folder.getChildFile (s.fileNames[i]).loadFileAsData (onDisk));
            EXPECT_EQ (lookUp (s, s.names[i]), onDisk);

            // The lists are in alphabetical order of the resource names.
            if (i > 0)
                EXPECT_LT (std::strcmp (s.names[i - 1], s.names[i]), 0);
        }
    }
}

TEST (EmbeddedResources, NamesTheRestOfThePluginUses)
{
    struct Case
    {
        Set set;
        const char* name;
        const char* fileName;
        const char* constant;
        int constantSize;
    };

    // Spells out how file names become identifiers: the dot turns into an underscore and a hyphen
    // is dropped, so play-icon.svg is playicon_svg.
    const Case cases[] {
        { binaryData, "layout_data", "layout.data", BinaryData::layout_data, BinaryData::layout_dataSize },
        { binaryData, "about_txt", "about.txt", BinaryData::about_txt, BinaryData::about_txtSize },
        { binaryData, "about_png", "about.png", BinaryData::about_png, BinaryData::about_pngSize },
        { images, "forward_svg", "forward.svg", Images::forward_svg, Images::forward_svgSize },
        { images, "reverse_svg", "reverse.svg", Images::reverse_svg, Images::reverse_svgSize },
        { images, "loop_svg", "loop.svg", Images::loop_svg, Images::loop_svgSize },
        { images, "pingpong_svg", "pingpong.svg", Images::pingpong_svg, Images::pingpong_svgSize },
        { images, "playicon_svg", "play-icon.svg", Images::playicon_svg, Images::playicon_svgSize },
        { images, "waveform_svg", "waveform.svg", Images::waveform_svg, Images::waveform_svgSize },
        { fontData, "Regular_ttf", "Regular.ttf", qlw::FontData::Regular_ttf, qlw::FontData::Regular_ttfSize },
        { fontData, "SemiBold_ttf", "SemiBold.ttf", qlw::FontData::SemiBold_ttf, qlw::FontData::SemiBold_ttfSize },
        { fontData, "Bold_ttf", "Bold.ttf", qlw::FontData::Bold_ttf, qlw::FontData::Bold_ttfSize },
        { fontData, "ExtraBold_ttf", "ExtraBold.ttf", qlw::FontData::ExtraBold_ttf, qlw::FontData::ExtraBold_ttfSize },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& s = resourceSets()[(size_t) c.set];
        // Starts at a value no resource can have, so the size checks also prove that the lookup
        // wrote it.
        int size = -1;
        // Compares addresses, not text: a lookup by name must return the very array that the
        // constant names.
        EXPECT_EQ (s.getNamedResource (c.name, size), c.constant);
        EXPECT_EQ (size, c.constantSize);
        EXPECT_GT (size, 0);
        EXPECT_STREQ (s.getOriginalFilename (c.name), c.fileName);
    }
}

TEST (EmbeddedResources, UnknownNamesGiveNothing)
{
    struct Case
    {
        Set set;
        const char* name;
    };

    const Case cases[] {
        { binaryData, "layout.data" },   // the file name, not the resource name
        { binaryData, "Layout_data" },   // names are case-sensitive
        { binaryData, "layout_data " },
        { binaryData, "" },
        { binaryData, nullptr },
        { binaryData, "waveform_svg" },  // lives in Images
        { images, "about_png" },         // lives in BinaryData
        { images, "play-icon.svg" },
        { fontData, "Regular" },
        { fontData, "layout_data" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name == nullptr ? "(null)" : c.name);
        auto& s = resourceSets()[(size_t) c.set];
        int size = -1;
        EXPECT_EQ (s.getNamedResource (c.name, size), nullptr);
        // Since size began at -1, a 0 here shows that a failed lookup resets it rather than
        // leaving it untouched.
        EXPECT_EQ (size, 0);

        // The null case is tried on the data lookup but not on the file name lookup.
        if (c.name != nullptr)
            EXPECT_EQ (s.getOriginalFilename (c.name), nullptr);
    }
}

TEST (EmbeddedResources, CreditsPictureIsA100By300Png)
{
    auto image = juce::ImageFileFormat::loadFrom (BinaryData::about_png, (size_t) BinaryData::about_pngSize);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 100);
    EXPECT_EQ (image.getHeight(), 300);
}

TEST (EmbeddedResources, CreditsTextCarriesBothPlaceholders)
{
    // The explicit byte count bounds the text, so the conversion doesn't depend on a terminator.
    const auto text = juce::String::fromUTF8 (BinaryData::about_txt, BinaryData::about_txtSize);
    auto lines = juce::StringArray::fromLines (text);

    ASSERT_FALSE (lines.isEmpty());
    EXPECT_TRUE (lines[0].contains ("{{versionString}}"));
    // Equal first and last positions mean at most one occurrence; with the check above, exactly
    // one.
    EXPECT_EQ (text.indexOf ("{{versionString}}"), text.lastIndexOf ("{{versionString}}"));

    // The VST notice is filled in on a line of its own, before the acknowledgements.
    const auto vstLine = lines.indexOf ("{{VST}}");
    // indexOf matches a whole line and gives -1 when there is none, so this rejects both a missing
    // placeholder and one on the first line.
    EXPECT_GT (vstLine, 0);
    EXPECT_EQ (text.indexOf ("{{VST}}"), text.lastIndexOf ("{{VST}}"));
    EXPECT_LT (vstLine, lines.size() - 1);
}

TEST (EmbeddedResources, IconsAreDrawableSvg)
{
    // Drawables are JUCE components, so the GUI side of JUCE must be running. Declared first, it
    // outlives every drawable made below.
    juce::ScopedJuceInitialiser_GUI gui;

    struct Case
    {
        const char* name;
        const char* data;
        int size;
        bool drawnInBlack; // recoloured where drawn
        // A width of 0 skips the view box checks for that icon.
        float viewWidth;
        float viewHeight;
    };

    const Case cases[] {
        { "forward", Images::forward_svg, Images::forward_svgSize, true, 0, 0 },
        { "reverse", Images::reverse_svg, Images::reverse_svgSize, true, 0, 0 },
        { "loop", Images::loop_svg, Images::loop_svgSize, true, 0, 0 },
        { "pingpong", Images::pingpong_svg, Images::pingpong_svgSize, true, 0, 0 },
        { "play icon", Images::playicon_svg, Images::playicon_svgSize, false, 124.0f, 124.0f },
        { "waveform", Images::waveform_svg, Images::waveform_svgSize, false, 176.7976f, 75.0011f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto drawable = juce::Drawable::createFromImageData (c.data, (size_t) c.size);
        ASSERT_NE (drawable, nullptr);

        const auto bounds = drawable->getDrawableBounds();
        EXPECT_GT (bounds.getWidth(), 0.0f);
        EXPECT_GT (bounds.getHeight(), 0.0f);

        // replaceColour returns true when it changed something, so this proves the icon really
        // contains the black that gets recoloured.
        if (c.drawnInBlack)
            EXPECT_TRUE (drawable->replaceColour (juce::Colours::black, juce::Colours::white));

        if (c.viewWidth > 0)
        {
            // The markup is parsed again because the drawable's bounds cover the drawn shapes, not
            // the declared view box.
            auto svg = juce::parseXML (juce::String::fromUTF8 (c.data, c.size));
            ASSERT_NE (svg, nullptr);
            auto viewBox = juce::StringArray::fromTokens (svg->getStringAttribute ("viewBox"), " ,", "");
            ASSERT_EQ (viewBox.size(), 4);
            // A viewBox lists x, y, width and height, so the size is in tokens 2 and 3.
            EXPECT_FLOAT_EQ (viewBox[2].getFloatValue(), c.viewWidth);
            EXPECT_FLOAT_EQ (viewBox[3].getFloatValue(), c.viewHeight);
            EXPECT_LE (bounds.getRight(), c.viewWidth + 0.01f);
            EXPECT_LE (bounds.getBottom(), c.viewHeight + 0.01f);
        }
    }
}
