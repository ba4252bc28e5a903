/*
 * Stateless pitch and resonance formulas; neither checks its input.
 */
#include "dsp/DSPUtilities.h"

#include <cmath>

namespace vxm::DSPUtilities
{
double noteToFrequency (double note) noexcept
{
    // Note 81 gives 440 * 2^1 = 880.
    return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
}

double resonanceToQ (double resonance) noexcept
{
    // Resonance 0.75 gives 1 / 0.5 = 2.
    return 1.0 / ((1.0 - resonance) * 2.0);
}
} // namespace vxm::DSPUtilities
