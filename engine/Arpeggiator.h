#pragma once

#include <juce_core/juce_core.h>

namespace vxm
{
/** Walks through the held keys, one note per fired step, over up to three extra
    octaves.

    Each call returns the note of the step being fired and then moves on to the
    next one, so a Random step plays the note drawn by the step before it and the
    first step plays the lowest held note in octave 0. The position, octave and
    direction carry on when keys change or the mode switches; a shorter held set
    only sends a position past its end back to the lowest note.

    Audio thread; allocates, locks and throws nothing. */
class Arpeggiator
{
public:
    /** The "arp_mode" choices. */
    enum Mode
    {
        off = 0,
        up = 1,
        down = 2,
        upDown = 3,  // each end once
        upDown2 = 4, // each end twice
        random = 5
    };

    /** The largest "arp_oct": three octaves above the held keys. */
    static constexpr int maxOctaveRange = 3;

    Arpeggiator() = default;

    /** heldNotes ascending and not empty (with none held nothing is played: 0 is
        returned and the state is left alone). octaveRange is "arp_oct", kept within
        0 ... maxOctaveRange. The note is not limited to 127. */
    int advance (const juce::SortedSet<int>& heldNotes, int mode, int octaveRange) noexcept;

    /** The same over `size` notes in ascending order. */
    int advance (const int* heldNotes, int size, int mode, int octaveRange) noexcept;

    /** For repeatable Random runs; the default source is seeded from the clock. */
    void setRandomSeed (juce::int64 seed) noexcept;

private:
    void moveUpDown (int size, int range) noexcept;
    void moveUpDown2 (int size, int range) noexcept;

    int arpIndex = 0;  // position in the held notes of the note to play next
    int arpOctave = 0; // octave of the note to play next
    bool arpUp = true; // direction of the up/down modes
    juce::Random arpRandom;
};
} // namespace vxm
