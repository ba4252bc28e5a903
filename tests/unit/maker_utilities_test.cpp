/*
 * Checks three sets of helpers: converting a note to a playback ratio, parsing and matching
 * wildcard lists, and writing ValueTrees as text. The first two are compared with tables of
 * expected results. The tree writer is compared with JUCE's own XML output, character by
 * character, and its text is also parsed back into a tree. documentOfRows builds the sample tree
 * for two of the writer tests.
 */
#include "qlw/utility/NoteToRatio.h"
#include "qlw/utility/ValueTreeText.h"
#include "qlw/utility/Wildcards.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <limits>
#include <vector>

TEST (NoteToRatio, TwelveNotesPerOctaveAroundNote60)
{
    // Whole octaves are exact: a sample tuned to note 60 plays at its own speed.
    const struct { double note; double ratio; } exact[] {
        { 60.0, 1.0 }, { 72.0, 2.0 }, { 48.0, 0.5 }, { 84.0, 4.0 }, { 0.0, 1.0 / 32.0 }, { 120.0, 32.0 },
    };

    for (auto& c : exact)
        EXPECT_EQ (qlw::Utils::noteToRatio (c.note), c.ratio) << "note " << c.note;

    const struct { double note; double ratio; } between[] {
        { 61.0, std::pow (2.0, 1.0 / 12.0) },
        { 59.0, std::pow (2.0, -1.0 / 12.0) },
        { 67.0, 1.4983070768766815 }, // a fifth up
        { 60.5, std::pow (2.0, 1.0 / 24.0) },
    };

    // Fractions of an octave are irrational, so EXPECT_DOUBLE_EQ allows a few units in the last
    // place. Note 60.5 shows that notes need not be whole.
    for (auto& c : between)
        EXPECT_DOUBLE_EQ (qlw::Utils::noteToRatio (c.note), c.ratio) << "note " << c.note;
}

TEST (Wildcards, ParsesPatternLists)
{
    // Semicolons and commas both separate, spaces around a pattern are trimmed and empty entries
    // are dropped. So " *.wav , *.flac ;" gives two patterns, and a list of bare separators gives
    // none. Quotes stay part of the pattern they protect.
    const struct { const char* list; juce::StringArray patterns; } cases[] {
        { "*.wav;*.aif", { "*.wav", "*.aif" } },
        { "*.wav;*.aif;*.aiff;*.ogg;*.flac;*.mp3", { "*.wav", "*.aif", "*.aiff", "*.ogg", "*.flac", "*.mp3" } },
        { " *.wav , *.flac ;", { "*.wav", "*.flac" } },
        { "*.wav,,;*.ogg", { "*.wav", "*.ogg" } },
        { ";;", {} },
        { "", {} },
        { "  ", {} },
        { "take?.wav", { "take?.wav" } },
        // Quotes keep a separator inside one pattern.
        { "\"a;b\",*.c", { "\"a;b\"", "*.c" } },
    };

    for (auto& c : cases)
        EXPECT_EQ (qlw::Utils::parseWildcardList (c.list), c.patterns) << '"' << c.list << '"';
}

TEST (Wildcards, MatchesFileNamesAndPaths)
{
    const auto audio = qlw::Utils::parseWildcardList ("*.wav;*.aif;*.aiff;*.ogg;*.flac;*.mp3");
    // Whether KICK.WAV matches *.wav follows the platform's file system rule, so the expected
    // value is worked out at run time.
    const auto caseFolds = ! juce::File::areFileNamesCaseSensitive();

    // A pattern must cover the whole name, so kick.wav.txt fails; the dot is literal, so kickwav
    // fails too. The star may stand for nothing, as in .wav, or for a whole path with its folders.
    const struct { const char* name; bool matches; } cases[] {
        { "kick.wav", true },
        { "/home/me/loops/break 01.flac", true },
        { "pad.aiff", true },
        { "pad.aif", true },
        { "vocal.mp3", true },
        { ".wav", true },
        { "KICK.WAV", caseFolds },
        { "kick.wav.txt", false },
        { "kickwav", false },
        { "notes.txt", false },
        { "", false },
    };

    for (auto& c : cases)
        EXPECT_EQ (qlw::Utils::matchesAnyWildcard (audio, c.name), c.matches) << c.name;

    // A question mark stands for exactly one character: one in take1, two in take10, none in take.
    const juce::StringArray single { "take?.wav" };
    EXPECT_TRUE (qlw::Utils::matchesAnyWildcard (single, "take1.wav"));
    EXPECT_FALSE (qlw::Utils::matchesAnyWildcard (single, "take10.wav"));
    EXPECT_FALSE (qlw::Utils::matchesAnyWildcard (single, "take.wav"));
}

TEST (Wildcards, NoPatternsMatchNothing)
{
    for (auto* list : { ";;", "", " , " })
    {
        const auto none = qlw::Utils::parseWildcardList (list);
        ASSERT_TRUE (none.isEmpty());

        // An empty list must not be taken as "accept all", even for an empty name or a bare star.
        for (auto* name : { "kick.wav", "", "*", "anything" })
            EXPECT_FALSE (qlw::Utils::matchesAnyWildcard (none, name)) << '"' << list << "\" " << name;
    }
}

namespace
{
/** A document of rows: long rows wrap, a property holds binary data, some texts need escaping. */
juce::ValueTree documentOfRows (const juce::String& text)
{
    juce::ValueTree root ("vexmore");
    root.setProperty ("gain", 0.25, nullptr);
    root.setProperty ("name", text, nullptr);

    juce::ValueTree list ("PitchList");
    for (int i = 0; i < 3; ++i)
    {
        juce::ValueTree row ("Row");
        // Mixes whole and fractional doubles: in row 1, setting2 is 4.0 and setting3 is 5.5.
        // Twelve of them make a row long enough to wrap.
        for (int k = 0; k < 12; ++k)
            row.setProperty ("setting" + juce::String (k), k * 1.5 + i, nullptr);
        row.setProperty ("text", text + " & <\"quoted\">\n\ttabbed", nullptr);
        list.appendChild (row, nullptr);
    }

    root.appendChild (list, nullptr);
    root.appendChild (juce::ValueTree ("Empty"), nullptr);
    juce::MemoryBlock bytes ("\x01\x02\x03", 3);
    // Child 1 is the Empty tree, as the list was appended first. A ValueTree is a handle to shared
    // data, so setting the property on the returned copy changes the tree inside root.
    root.getChild (1).setProperty ("blob", bytes, nullptr);
    return root;
}
} // namespace

TEST (ValueTreeText, WritesAsciiDocumentsAsJucesWriterDoes)
{
    // The undo history and the host's mark compare texts: a document written
    // here must read as JUCE's writer lays it out, line wraps included.
    const auto tree = documentOfRows ("plain words, 1/2 (ok)");
    const auto later = juce::ValueTree ("Modulation").setProperty ("count", 2, nullptr);

    juce::XmlElement::TextFormat withHeader;
    // JUCE writes a custom header in place of the usual XML declaration, so this covers a
    // different first line.
    withHeader.customHeader = "<!-- a header -->";
    for (const auto& format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine(), withHeader })
    {
        auto expected = tree.createXml();
        // The extra tree is expected as one more child after the root's own, while tree itself
        // stays unchanged. addChildElement takes ownership of the raw pointer, hence release.
        expected->addChildElement (later.createXml().release());
        EXPECT_EQ (qlw::ValueTreeText::toString ({ tree, { later } }, format), expected->toString (format));

        juce::MemoryOutputStream stream;
        qlw::ValueTreeText::write ({ tree, { later } }, stream, format);
        EXPECT_EQ (stream.toUTF8(), expected->toString (format));
    }

    juce::MemoryBlock ours, juces;
    // The binary form must match the block that JUCE's AudioProcessor helper makes from the same
    // XML, so either can be read by the same code.
    qlw::ValueTreeText::toBinaryState ({ tree, {} }, ours);
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), juces);
    EXPECT_EQ (ours, juces);
}

TEST (ValueTreeText, WritesEveryKindOfNumberAsJucesWriterDoes)
{
    // Stored presets and the host's unsaved-edit check compare these texts
    // byte for byte: each number must read exactly as JUCE spells it.
    std::vector<juce::var> values {
        0.0, -0.0, 1.0, -3.0, 0.5, 0.1, 1.0 / 3.0, 2.0 / 3.0, 100.5, 999999.0, 999999.5, 1.0e6, 1.0e6 + 0.5,
        1.0e-5, 1.00001e-5, 9.99999e-6, 1.0e-4, 1.0e-3, 0.0999999, 123456.789, 1.0e15, 1.5e-7, 2.5e100, -4.0e-300,
        1.7976931348623157e308, 4.9e-324, 2147483647.0, -2147483648.0, 44100.0, 0.6660000085830688,
        1.0 + std::ldexp (1.0, -16), 3.0 + std::ldexp (1.0, -20), // ties at the last place written
        (double) 0.1f, (double) -20000.3f, std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        0, -1, 2147483647, (juce::int64) -9007199254740993LL, true, false, juce::String ("7.50"),
    };

    // The fixed seed makes the random values repeat, so a failure can be reproduced.
    juce::Random random (60);
    for (int i = 0; i < 3000; ++i)
    {
        // The end of the range is left out, so the exponent runs from -8 to 8. The three kinds
        // added below are doubles of varied size, floats widened to double, and 64-bit integers
        // divided by up to 2^79.
        const auto magnitude = std::pow (10.0, random.nextInt ({ -8, 9 }));
        values.push_back ((random.nextDouble() - 0.5) * magnitude);
        values.push_back ((double) (random.nextFloat() * 20000.0f - 10000.0f));
        values.push_back (std::ldexp ((double) random.nextInt64(), -random.nextInt (80)));
    }

    juce::ValueTree root ("vexmore");
    for (size_t i = 0; i < values.size(); ++i)
        root.appendChild (juce::ValueTree ("Row").setProperty ("value", values[i], nullptr), nullptr);

    for (const auto& format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine() })
    {
        const auto ours = juce::StringArray::fromLines (qlw::ValueTreeText::toString ({ root, {} }, format));
        const auto juces = juce::StringArray::fromLines (root.createXml()->toString (format));
        // Equal line counts come first, so the loop can pair the lines by index. Comparing line by
        // line makes a failure in the multi-line format point at one number.
        ASSERT_EQ (ours.size(), juces.size());
        for (int i = 0; i < ours.size(); ++i)
            EXPECT_EQ (ours[i], juces[i]);
    }
}

TEST (ValueTreeText, WritesTextOutsideAsciiAsUtf8AndReadsBackTheSame)
{
    struct Case
    {
        const char* what;
        juce::String text;
        const char* written; // as it must appear in the text
    };

    // An emoji is written as its UTF-8 bytes, not as the entity checked for below. A lone
    // surrogate has no valid UTF-8 form, so it has to be an entity: 0xd83d is 55357.
    const Case cases[] {
        { "emoji", juce::String::repeatedString (juce::String::fromUTF8 ("\xf0\x9f\x98\x80"), 1000), "\xf0\x9f\x98\x80" },
        { "another script", juce::String::fromUTF8 ("\xd0\xb6\xd1\x83\xd0\xba"), "\xd0\xb6\xd1\x83\xd0\xba" },
        { "a lone surrogate, as an entity brings it in", juce::String::charToString ((juce::juce_wchar) 0xd83d), "&#55357;" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto tree = documentOfRows (c.text);
        const auto text = qlw::ValueTreeText::toString ({ tree, {} });
        EXPECT_TRUE (text.contains (juce::String::fromUTF8 (c.written)));
        EXPECT_FALSE (text.contains ("&#128512;"));
        // Checks the raw bytes, since a stray surrogate written out directly would make the text
        // invalid UTF-8.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()));

        // Read back, it is the same document, and it is written the same again.
        auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);
        const auto readBack = juce::ValueTree::fromXml (*xml);
        // XML attributes hold text, so numbers come back as strings. The comparison is by value
        // and not by type, and writing the tree again must still give the same text.
        EXPECT_TRUE (readBack.isEquivalentTo (tree));
        EXPECT_EQ (qlw::ValueTreeText::toString ({ readBack, {} }), text);
    }
}
