#pragma once

namespace vxm::DSPUtilities
{
/** Equal-tempered pitch in Hz of a MIDI note number, A4 = 69 = 440 Hz. Fractional
    notes are fine; the result is not limited. */
double noteToFrequency (double note) noexcept;

/** Quality factor for a resonance amount: 0 gives 0.5, 0.5 gives 1. Resonances
    must stay below 1, where Q becomes infinite. */
double resonanceToQ (double resonance) noexcept;

/** Limits a value to lo..hi; a NaN counts as lo, so a broken number from a
    document or a modulation sum never reaches an index, a divisor or a
    conversion to an integer. */
inline double limitFinite (double lo, double hi, double value) noexcept
{
    if (! (value >= lo))
        return lo;

    return value > hi ? hi : value;
}
} // namespace vxm::DSPUtilities
