#include "qlw/utility/NoteToRatio.h"
#include "qlw/utility/Wildcards.h"

#include <gtest/gtest.h>

#include <cmath>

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

    for (auto& c : between)
        EXPECT_DOUBLE_EQ (qlw::Utils::noteToRatio (c.note), c.ratio) << "note " << c.note;
}

TEST (Wildcards, ParsesPatternLists)
{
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
    const auto caseFolds = ! juce::File::areFileNamesCaseSensitive();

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

        for (auto* name : { "kick.wav", "", "*", "anything" })
            EXPECT_FALSE (qlw::Utils::matchesAnyWildcard (none, name)) << '"' << list << "\" " << name;
    }
}
