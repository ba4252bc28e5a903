// The arpeggiator: the notes it picks, step by step, for each mode and octave
// range, and how it carries on when keys are pressed and released under it.

#include "engine/Arpeggiator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Mode = vxm::Arpeggiator::Mode;

juce::SortedSet<int> held (std::initializer_list<int> notes)
{
    juce::SortedSet<int> set;

    for (auto n : notes)
        set.add (n);

    return set;
}

std::vector<int> steps (vxm::Arpeggiator& arp, const juce::SortedSet<int>& notes, int mode, int range, int count)
{
    std::vector<int> out;

    for (int i = 0; i < count; ++i)
        out.push_back (arp.advance (notes, mode, range));

    return out;
}

//==============================================================================
// From a new arpeggiator: the notes of successive steps.
struct SequenceCase
{
    const char* name;
    int mode;
    std::vector<int> held;
    int range;
    std::vector<int> expected;
};

class ArpeggiatorSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P (ArpeggiatorSequence, PlaysTheExpectedNotes)
{
    const auto& c = GetParam();
    juce::SortedSet<int> notes;

    for (auto n : c.held)
        notes.add (n);

    vxm::Arpeggiator arp;
    EXPECT_EQ (steps (arp, notes, c.mode, c.range, (int) c.expected.size()), c.expected);
}

const SequenceCase sequenceCases[] = {
    // The chord 60 64 67 over octave ranges 0 to 3.
    { "Up_R0", Mode::up, { 60, 64, 67 }, 0, { 60, 64, 67, 60, 64, 67 } },
    { "Up_R1", Mode::up, { 60, 64, 67 }, 1, { 60, 64, 67, 72, 76, 79, 60, 64, 67 } },
    { "Up_R2", Mode::up, { 60, 64, 67 }, 2, { 60, 64, 67, 72, 76, 79, 84, 88, 91, 60, 64 } },
    { "Up_R3", Mode::up, { 60, 64, 67 }, 3, { 60, 64, 67, 72, 76, 79, 84, 88, 91, 96, 100, 103, 60, 64 } },

    // Down starts on the lowest note (the initial position), then wraps to the top.
    { "Down_R0", Mode::down, { 60, 64, 67 }, 0, { 60, 67, 64, 60, 67, 64 } },
    { "Down_R1", Mode::down, { 60, 64, 67 }, 1, { 60, 79, 76, 72, 67, 64, 60, 79, 76 } },
    { "Down_R2", Mode::down, { 60, 64, 67 }, 2, { 60, 91, 88, 84, 79, 76, 72, 67, 64, 60, 91 } },
    { "Down_R3", Mode::down, { 60, 64, 67 }, 3, { 60, 103, 100, 96, 91, 88, 84, 79, 76, 72, 67, 64, 60, 103 } },

    { "UpDown_R0", Mode::upDown, { 60, 64, 67 }, 0, { 60, 64, 67, 64, 60, 64, 67, 64 } },
    { "UpDown_R1", Mode::upDown, { 60, 64, 67 }, 1, { 60, 64, 67, 72, 76, 79, 76, 72, 67, 64, 60, 64, 67, 72 } },
    { "UpDown_R2", Mode::upDown, { 60, 64, 67 }, 2,
      { 60, 64, 67, 72, 76, 79, 84, 88, 91, 88, 84, 79, 76, 72, 67, 64, 60, 64 } },
    { "UpDown_R3", Mode::upDown, { 60, 64, 67 }, 3,
      { 60, 64, 67, 72, 76, 79, 84, 88, 91, 96, 100, 103, 100, 96, 91, 88, 84, 79, 76, 72, 67, 64, 60, 64 } },

    { "UpDown2_R0", Mode::upDown2, { 60, 64, 67 }, 0, { 60, 64, 67, 67, 64, 60, 60, 64, 67, 67 } },
    { "UpDown2_R1", Mode::upDown2, { 60, 64, 67 }, 1, { 60, 64, 67, 72, 76, 79, 79, 76, 72, 67, 64, 60, 60, 64 } },
    { "UpDown2_R2", Mode::upDown2, { 60, 64, 67 }, 2,
      { 60, 64, 67, 72, 76, 79, 84, 88, 91, 91, 88, 84, 79, 76, 72, 67, 64, 60, 60, 64 } },
    { "UpDown2_R3", Mode::upDown2, { 60, 64, 67 }, 3,
      { 60, 64, 67, 72, 76, 79, 84, 88, 91, 96, 100, 103, 103, 100, 96, 91, 88, 84, 79, 76, 72, 67, 64, 60, 60, 64 } },

    // Two notes and one note, where the up/down modes take their other branches.
    { "Up_TwoNotes_R1", Mode::up, { 60, 64 }, 1, { 60, 64, 72, 76, 60, 64, 72, 76 } },
    { "UpDown_TwoNotes_R1", Mode::upDown, { 60, 64 }, 1, { 60, 64, 72, 76, 72, 64, 60, 64, 72, 76 } },
    { "UpDown2_TwoNotes_R1", Mode::upDown2, { 60, 64 }, 1, { 60, 64, 72, 76, 76, 72, 64, 60, 60, 64 } },
    { "UpDown_OneNote_R0", Mode::upDown, { 60 }, 0, { 60, 60, 60, 60 } },
    { "UpDown_OneNote_R2", Mode::upDown, { 60 }, 2, { 60, 72, 84, 72, 60, 72, 84 } },
    { "UpDown_OneNote_R3", Mode::upDown, { 60 }, 3, { 60, 72, 84, 96, 84, 72, 60, 72 } },
    { "UpDown2_OneNote_R2", Mode::upDown2, { 60 }, 2, { 60, 72, 84, 84, 72, 60, 60, 72 } },
    { "Down_OneNote_R2", Mode::down, { 60 }, 2, { 60, 84, 72, 60, 84 } },

    // Notes are not limited to 127.
    { "Up_HighNote_R3", Mode::up, { 120 }, 3, { 120, 132, 144, 156, 120 } },

    // "arp_oct" only runs 0 to 3; anything else is kept to that range.
    { "Up_RangeAboveThree", Mode::up, { 60 }, 9, { 60, 72, 84, 96, 60 } },
    { "Up_NegativeRange", Mode::up, { 60, 64 }, -2, { 60, 64, 60, 64 } },

    // Off and unknown modes keep playing the note the state points at.
    { "Off", Mode::off, { 60, 64, 67 }, 2, { 60, 60, 60 } },
    { "UnknownMode", 9, { 60, 64, 67 }, 2, { 60, 60, 60 } },
};

INSTANTIATE_TEST_SUITE_P (Modes, ArpeggiatorSequence, ::testing::ValuesIn (sequenceCases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Random: each step plays what the step before drew, the index first, then the octave.
// A reference generator with the same seed gives the expected draws.
TEST (ArpeggiatorRandom, PlaysTheNoteDrawnByTheStepBefore)
{
    const auto notes = held ({ 60, 64, 67 });

    for (int range = 0; range <= vxm::Arpeggiator::maxOctaveRange; ++range)
    {
        SCOPED_TRACE ("octave range " + std::to_string (range));
        vxm::Arpeggiator arp;
        arp.setRandomSeed (4321);
        juce::Random reference (4321);

        const auto played = steps (arp, notes, Mode::random, range, 200);
        EXPECT_EQ (played[0], 60) << "the first step plays the lowest note in octave 0";

        for (size_t i = 1; i < played.size(); ++i)
        {
            const auto index = reference.nextInt (3);
            const auto octave = range > 0 ? reference.nextInt (range + 1) : 0;
            ASSERT_EQ (played[i], notes[index] + 12 * octave) << "step " << i;
        }

        // Over 200 steps every note of every octave turns up.
        for (int octave = 0; octave <= range; ++octave)
            for (auto n : { 60, 64, 67 })
                EXPECT_NE (std::find (played.begin(), played.end(), n + 12 * octave), played.end())
                    << n + 12 * octave;
    }
}

TEST (ArpeggiatorRandom, OneHeldNoteDrawsOnlyTheOctave)
{
    vxm::Arpeggiator arp;
    arp.setRandomSeed (99);
    juce::Random reference (99);

    const auto played = steps (arp, held ({ 62 }), Mode::random, 2, 50);
    EXPECT_EQ (played[0], 62);

    for (size_t i = 1; i < played.size(); ++i)
        ASSERT_EQ (played[i], 62 + 12 * reference.nextInt (3)) << "step " << i;

    // With no octaves and one note there is nothing to draw.
    vxm::Arpeggiator single;
    EXPECT_EQ (steps (single, held ({ 62 }), Mode::random, 0, 5), (std::vector<int> { 62, 62, 62, 62, 62 }));
}

//==============================================================================
// Keys pressed and released between steps. A script of tokens: "+n" presses n,
// "-n" releases n, "@m" switches to mode m, and a bare number is the note that
// the next step must play.
struct ChordCase
{
    const char* name;
    int mode;
    int range;
    std::vector<int> startHeld;
    const char* script;
};

class ArpeggiatorHeldChord : public ::testing::TestWithParam<ChordCase> {};

TEST_P (ArpeggiatorHeldChord, FollowsTheKeys)
{
    const auto& c = GetParam();
    juce::SortedSet<int> notes;

    for (auto n : c.startHeld)
        notes.add (n);

    vxm::Arpeggiator arp;
    auto mode = c.mode;
    std::istringstream script (c.script);
    std::string token;
    int step = 0;

    while (script >> token)
    {
        if (token[0] == '+')
            notes.add (std::stoi (token.substr (1)));
        else if (token[0] == '-')
            notes.removeValue (std::stoi (token.substr (1)));
        else if (token[0] == '@')
            mode = std::stoi (token.substr (1));
        else
        {
            ASSERT_EQ (arp.advance (notes, mode, c.range), std::stoi (token)) << "step " << step << " of " << c.script;
            ++step;
        }
    }
}

const ChordCase chordCases[] = {
    // A pressed key joins the chord in pitch order.
    { "PressJoinsInPitchOrder", Mode::up, 0, { 60, 67 }, "60 +64 64 67 60 64" },
    { "PressBelowShiftsTheWalk", Mode::up, 0, { 60, 64, 67 }, "60 64 +55 64 67 55 60" },

    // A release that leaves the position past the end restarts at the lowest note,
    // in the octave the walk is in.
    { "ReleasePastTheEndRestartsLow", Mode::up, 1, { 60, 64, 67 }, "60 64 67 72 76 -67 72 76 60 64" },
    { "ReleaseInsideKeepsThePosition", Mode::up, 0, { 60, 64, 67, 72 }, "60 64 -60 72 64 67 72" },
    { "ReleaseDownToOneNote", Mode::down, 0, { 60, 64, 67 }, "60 67 -67 -64 60 60" },

    // The direction of the up/down modes carries on through chord changes.
    { "UpDownKeepsGoingDown", Mode::upDown, 0, { 60, 64, 67 }, "60 64 67 64 +62 60 62 64 67 64" },
    { "UpDown2KeepsGoingDown", Mode::upDown2, 0, { 60, 64, 67 }, "60 64 67 67 -67 64 60 60 64 64" },

    // Every key up, then a new chord: the walk goes on where it was.
    { "NewChordAfterRelease", Mode::up, 0, { 60, 64, 67 }, "60 -60 -64 -67 +50 +53 +57 +59 53 57 59 50" },

    // Switching modes keeps the position and octave.
    { "ModeSwitchKeepsThePosition", Mode::up, 0, { 60, 64, 67 }, "60 64 @2 67 64 60 67" },
    { "ModeSwitchKeepsTheOctave", Mode::up, 1, { 60, 64 }, "60 64 @3 72 76 72 64 60" },
};

INSTANTIATE_TEST_SUITE_P (Chords, ArpeggiatorHeldChord, ::testing::ValuesIn (chordCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (Arpeggiator, NoHeldKeyPlaysNothingAndKeepsItsPlace)
{
    vxm::Arpeggiator arp;
    const auto chord = held ({ 60, 64, 67 });
    EXPECT_EQ (steps (arp, chord, Mode::up, 0, 2), (std::vector<int> { 60, 64 }));
    EXPECT_EQ (arp.advance (juce::SortedSet<int>(), Mode::up, 0), 0);
    EXPECT_EQ (steps (arp, chord, Mode::up, 0, 2), (std::vector<int> { 67, 60 }));
}
} // namespace
