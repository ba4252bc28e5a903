#include "FontData.h"
#include "qlw/utility/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

namespace
{
struct Weight
{
    const char* name;
    const juce::Font& (*font)();
    const char* data;
    int size;
    int weightClass;
};

const Weight weights[] {
    { "regular", qlw::Fonts::regular, qlw::FontData::Regular_ttf, qlw::FontData::Regular_ttfSize, 400 },
    { "semiBold", qlw::Fonts::semiBold, qlw::FontData::SemiBold_ttf, qlw::FontData::SemiBold_ttfSize, 600 },
    { "bold", qlw::Fonts::bold, qlw::FontData::Bold_ttf, qlw::FontData::Bold_ttfSize, 700 },
    { "extraBold", qlw::Fonts::extraBold, qlw::FontData::ExtraBold_ttf, qlw::FontData::ExtraBold_ttfSize, 800 },
};

int readBigEndian (const juce::uint8* p, int bytes)
{
    int value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

// usWeightClass from the font file's OS/2 table, or -1.
int weightClassOf (const char* data, int size)
{
    auto* bytes = reinterpret_cast<const juce::uint8*> (data);
    if (size < 12)
        return -1;

    const auto numTables = readBigEndian (bytes + 4, 2);
    for (int i = 0; i < numTables && 12 + 16 * (i + 1) <= size; ++i)
    {
        auto* record = bytes + 12 + 16 * i;
        if (std::memcmp (record, "OS/2", 4) == 0)
        {
            const auto offset = readBigEndian (record + 8, 4);
            return offset + 6 <= size ? readBigEndian (bytes + offset + 4, 2) : -1;
        }
    }

    return -1;
}

// Number of pixels the text inks, drawn in white on transparent.
int inkedPixels (const juce::Font& font, const juce::String& text)
{
    juce::Image image (juce::Image::ARGB, 400, 60, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font.withHeight (32.0f));
        g.drawSingleLineText (text, 4, 44);
    }

    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 127)
                ++count;

    return count;
}
} // namespace

TEST (Fonts, EmbeddedFilesAreTheFourWeightsOfOneTrueTypeFamily)
{
    for (auto& w : weights)
    {
        SCOPED_TRACE (w.name);
        ASSERT_GT (w.size, 12);
        EXPECT_EQ (readBigEndian (reinterpret_cast<const juce::uint8*> (w.data), 4), 0x00010000); // TrueType outlines
        EXPECT_EQ (weightClassOf (w.data, w.size), w.weightClass);
    }
}

TEST (Fonts, EachWeightIsMadeOnceFromItsOwnFile)
{
    const auto family = qlw::Fonts::regular().getTypefaceName();
    EXPECT_TRUE (family.isNotEmpty());

    for (auto& w : weights)
    {
        SCOPED_TRACE (w.name);
        auto& font = w.font();
        EXPECT_EQ (&font, &w.font()); // the same object on every call
        EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);

        auto typeface = font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), family);
    }

    // Four different typefaces, not one font four times.
    for (size_t i = 0; i < std::size (weights); ++i)
        for (size_t j = i + 1; j < std::size (weights); ++j)
            EXPECT_NE (weights[i].font().getTypefacePtr(), weights[j].font().getTypefacePtr());
}

TEST (Fonts, EveryWeightRendersTextHeavierThanTheOneBefore)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::String text { "Vexmore 1.4.1 Step Sequence" };

    int previousInk = 0;
    float regularWidth = 0.0f;

    for (auto& w : weights)
    {
        SCOPED_TRACE (w.name);

        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (w.font(), text, 0.0f, 0.0f);
        ASSERT_EQ (glyphs.getNumGlyphs(), text.length());
        const auto width = glyphs.getBoundingBox (0, -1, true).getWidth();
        EXPECT_GT (width, 50.0f);

        if (regularWidth == 0.0f)
            regularWidth = width;
        else
            EXPECT_GT (width, regularWidth);

        const auto ink = inkedPixels (w.font(), text);
        EXPECT_GT (ink, previousInk);
        previousInk = ink;
    }
}

TEST (Fonts, DrawExactlyWhatJucesOwnLoaderDraws)
{
    // The kit reads its fonts itself (JUCE's loader first scans every installed
    // font): outlines, advances and kerning must come out the same. Compared as
    // outlines and glyph positions, not as drawn text, which JUCE's glyph cache
    // would serve from whichever typeface of the name drew first.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::String text;
    for (juce::juce_wchar c = 32; c < 127; ++c)
        text += juce::String::charToString (c);
    text += juce::String::fromUTF8 (" AVA To Wa LT yo \xc2\xb0\xc2\xb5\xc3\xa9");

    for (auto& w : weights)
    {
        SCOPED_TRACE (w.name);
        const juce::Font juces (juce::Typeface::createSystemTypefaceFor (w.data, (size_t) w.size));
        auto ours = w.font().getTypefacePtr();
        auto theirs = juces.getTypefacePtr();
        ASSERT_EQ (ours->getName(), theirs->getName());
        EXPECT_EQ (ours->getStyle(), theirs->getStyle());
        EXPECT_EQ (ours->getAscent(), theirs->getAscent());
        EXPECT_EQ (ours->getDescent(), theirs->getDescent());

        int differentOutlines = 0;
        for (auto c : text)
        {
            juce::Path a, b;
            ours->getOutlineForGlyph ((int) c, a);
            theirs->getOutlineForGlyph ((int) c, b);
            differentOutlines += a == b ? 0 : 1;
        }
        EXPECT_EQ (differentOutlines, 0);

        juce::Array<int> ourGlyphs, theirGlyphs;
        juce::Array<float> ourOffsets, theirOffsets;
        ours->getGlyphPositions (text, ourGlyphs, ourOffsets);
        theirs->getGlyphPositions (text, theirGlyphs, theirOffsets);
        EXPECT_EQ (ourGlyphs, theirGlyphs);
        EXPECT_EQ (ourOffsets, theirOffsets); // advances and kerning
    }
}

// Every text takes its size from the kit's makers: its height at full size
// times the scale it is drawn at, and never under the readable minimum, in
// each weight. Under a scaling transform the font is as tall once drawn.
TEST (Fonts, TheMakersScaleEveryTextAndKeepTheReadableMinimum)
{
    struct Case
    {
        float height, scale, pixels;
    };
    const auto inf = std::numeric_limits<float>::infinity();
    const Case cases[] {
        { 13.0f, 1.0f, 13.0f },   { 13.0f, 0.666f, 8.658f }, { 13.0f, 0.5f, 8.0f }, // the macro names
        { 7.5f, 1.0f, 8.0f },     { 8.0f, 0.5f, 8.0f },     { 20.0f, 0.5f, 10.0f },
        { 0.0f, 1.0f, 8.0f },     { -3.0f, 1.0f, 8.0f },    { 12.0f, 0.0f, 8.0f },
        { std::nanf (""), 1.0f, 8.0f }, { inf, 1.0f, 8.0f },
    };
    using Maker = juce::Font (*) (float, float);
    const std::pair<Maker, const juce::Font& (*)()> makers[] {
        { qlw::Fonts::regular, qlw::Fonts::regular },   { qlw::Fonts::semiBold, qlw::Fonts::semiBold },
        { qlw::Fonts::bold, qlw::Fonts::bold },         { qlw::Fonts::extraBold, qlw::Fonts::extraBold },
    };

    for (const auto& c : cases)
        for (const auto& [maker, face] : makers)
        {
            SCOPED_TRACE (juce::String (c.height) + " at " + juce::String (c.scale));
            const auto font = maker (c.height, c.scale);
            EXPECT_NEAR (font.getHeight(), c.pixels, 1.0e-4f);
            EXPECT_EQ (font.getTypefacePtr(), face().getTypefacePtr());
            EXPECT_NEAR (qlw::Fonts::sized (face(), c.height, c.scale).getHeight(), c.pixels, 1.0e-4f);
        }

    // The panel's labels are drawn in the panel picture's units, a quarter of a pixel each at 0.5.
    for (const auto& [height, perUnit] : { std::pair { 30.0f, 0.25f }, std::pair { 40.0f, 0.5f }, std::pair { 36.0f, 1.0f } })
    {
        const auto font = qlw::Fonts::inUnits (qlw::Fonts::regular (height, perUnit), perUnit);
        EXPECT_NEAR (font.getHeight() * perUnit, juce::jmax (qlw::Fonts::minimumHeight, height * perUnit), 1.0e-4f)
            << height << " units at " << perUnit;
    }
}

// A text sized anywhere but in the makers would miss the readable minimum at
// the small UI sizes, as the macro names and the play modes once did: no
// source of the editor or the kit sizes a font itself.
TEST (Fonts, NoEditorSourceSizesAFontItself)
{
    const juce::File root (VEXMORE_SOURCE_DIR);
    const std::pair<const char*, std::regex> ways[] {
        { "withHeight", std::regex (R"(\.withHeight\s*\()") },
        { "setHeight on a font", std::regex (R"([Ff]ont\w*\s*\.\s*setHeight\s*\()") },
        { "a juce::Font of a height", std::regex (R"(juce::Font\s*\(\s*(\(float\)|[-0-9.]|(qlw::)?Fonts::readableHeight))") },
        { "setFont with a height", std::regex (R"(setFont\s*\(\s*(\(float\)|[-0-9.]|(qlw::)?Fonts::readableHeight))") },
    };

    int sources = 0;
    for (const char* folder : { "ui", "qlw", "plugin" })
        for (const auto& file : root.getChildFile (folder).findChildFiles (juce::File::findFiles, true, "*.cpp;*.h"))
        {
            if (file == root.getChildFile ("qlw/utility/Fonts.cpp"))
                continue;
            ++sources;
            juce::StringArray lines;
            lines.addLines (file.loadFileAsString());
            for (int i = 0; i < lines.size(); ++i)
            {
                // Every way names "Height" or "Font": the other lines need no
                // regular expression, which costs most of this test otherwise.
                if (! lines[i].contains ("Height") && ! lines[i].contains ("Font"))
                    continue;
                for (const auto& [way, pattern] : ways)
                    EXPECT_FALSE (std::regex_search (lines[i].toStdString(), pattern))
                        << file.getRelativePathFrom (root) << ":" << i + 1 << " sizes a font by " << way << ": " << lines[i];
            }
        }
    EXPECT_GT (sources, 100) << "the sources were not found under " << root.getFullPathName();
}
