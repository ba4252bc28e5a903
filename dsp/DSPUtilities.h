#pragma once

namespace vxm::DSPUtilities
{
/** Equal-tempered pitch in Hz of a MIDI note number, A4 = 69 = 440 Hz. Fractional
    notes are fine; the result is not limited. */
double noteToFrequency (double note) noexcept;

/** Quality factor for a resonance amount: 0 gives 0.5, 0.5 gives 1. Resonances
    must stay below 1, where Q becomes infinite. */
double resonanceToQ (double resonance) noexcept;
} // namespace vxm::DSPUtilities
