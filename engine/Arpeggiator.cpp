/*
 * Produces a note sequence from the held keys, one note per call. Both advance overloads end in
 * the pointer version, which reads the note at the stored index and octave, then moves them by the
 * mode's rule for the following call. The up/down modes leave that move to two helpers, which also
 * turn the direction and rely on advance having checked the index and range.
 */
#include "engine/Arpeggiator.h"

namespace vxm
{
void Arpeggiator::setRandomSeed (juce::int64 seed) noexcept
{
    arpRandom.setSeed (seed);
}

int Arpeggiator::advance (const juce::SortedSet<int>& heldNotes, int mode, int octaveRange) noexcept
{
    return advance (heldNotes.begin(), heldNotes.size(), mode, octaveRange);
}

int Arpeggiator::advance (const int* heldNotes, int size, int mode, int octaveRange) noexcept
{

    if (size == 0)
        return 0;

    // Never negative, so the modulo by range + 1 below cannot divide by zero.
    const auto range = juce::jlimit (0, maxOctaveRange, octaveRange);

    // Must come before the read: keys may have been released since the index was set.
    if (arpIndex >= size || arpIndex < 0)
        arpIndex = 0;

    const auto note = heldNotes[arpIndex] + 12 * arpOctave;

    // The rest only prepares the next step.
    switch (mode)
    {
        case up:
            if (arpIndex + 1 == size)
                arpOctave = (arpOctave + 1) % (range + 1);

            arpIndex = (arpIndex + 1) % size;
            break;

        case down:
            // Tests the index before it moves. With 60 64 67 and a range of 1, a fresh start plays
            // 60, then 79 76 72 67 64 60.
            if (arpIndex - 1 < 0 && --arpOctave < 0)
                arpOctave = range;

            if (--arpIndex < 0)
                arpIndex = size - 1;
            break;

        case upDown:
            moveUpDown (size, range);
            break;

        case upDown2:
            moveUpDown2 (size, range);
            break;

        case random:
            if (size > 1)
                arpIndex = arpRandom.nextInt (size);

            // nextInt excludes its bound, so range + 1 lets the top octave be drawn.
            arpOctave = range > 0 ? arpRandom.nextInt (range + 1) : 0;
            break;

        // Off or an unknown mode still returns the note, but the position stays put.
        default:
            break;
    }

    return note;
}

// Turns at each end without repeating it: 60 64 67 64 60 64 ...
void Arpeggiator::moveUpDown (int size, int range) noexcept
{
    if (arpUp)
    {
        if (range == 0)
        {
            arpOctave = 0;

            if (++arpIndex >= size)
            {
                // The index is one past the end here, so 2 less is the note below the top: with
                // three notes, 3 becomes 1. A single note stays at 0.
                arpIndex = juce::jmax (0, arpIndex - 2);
                arpUp = false;
            }
        }
        else if (size >= 2)
        {
            if (arpIndex + 1 < size)
            {
                ++arpIndex;
            }
            else if (arpOctave + 1 <= range)
            {
                ++arpOctave;
                arpIndex = 0;
            }
            else
            {
                arpIndex = juce::jmax (0, arpIndex - 1);
                arpUp = false;
            }
        }
        else if (++arpOctave > range)
        {
            arpOctave = range - 1;
            arpUp = false;
        }
    }
    else
    {
        if (range == 0)
        {
            arpOctave = 0;

            if (--arpIndex < 0)
            {
                arpIndex = juce::jmin (1, size - 1);
                arpUp = true;
            }
        }
        else if (size >= 2)
        {
            if (arpIndex - 1 >= 0)
            {
                --arpIndex;
            }
            else if (arpOctave - 1 >= 0)
            {
                --arpOctave;
                arpIndex = size - 1;
            }
            else
            {
                // The lowest note has just played, so the climb resumes on the second.
                arpIndex = juce::jmin (arpIndex + 1, size - 1);
                arpUp = true;
            }
        }
        else if (--arpOctave < 0)
        {
            arpOctave = 1;
            arpUp = true;
        }
    }
}

// Plays each end twice: 60 64 67 67 64 60 60 64 ...
void Arpeggiator::moveUpDown2 (int size, int range) noexcept
{
    if (range == 0)
        arpOctave = 0;

    if (arpUp)
    {
        if (++arpIndex >= size)
        {
            if (range == 0 || arpOctave + 1 > range)
            {
                // Back onto the top note just played, which sounds again before the descent.
                arpIndex -= 1;
                arpUp = false;
            }
            else
            {
                arpIndex = 0;
                ++arpOctave;
            }
        }
    }
    else
    {
        if (--arpIndex < 0)
        {
            if (range == 0 || arpOctave - 1 < 0)
            {
                arpIndex = 0;
                arpUp = true;
            }
            else
            {
                arpIndex = size - 1;
                --arpOctave;
            }
        }
    }
}
} // namespace vxm
