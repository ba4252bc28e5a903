// Note-to-frequency and resonance-to-Q conversions of the voice filter.

#include "dsp/DSPUtilities.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST (DSPUtilities, NoteToFrequency)
{
    // Equal temperament around note 69 at 440 Hz: 60 gives 440 * 2^(-9/12) = 261.63. Half and
    // negative notes follow the same curve, unclamped.
    const std::pair<double, double> cases[] {
        { 69.0, 440.0 }, { 81.0, 880.0 }, { 57.0, 220.0 }, { 60.0, 261.6255653 },
        { 69.5, 452.8929841 }, { 0.0, 8.1757990 }, { 140.0, 26579.5006451 }, { -12.0, 4.0878995 },
    };

    for (const auto [note, hz] : cases)
        EXPECT_NEAR (vxm::DSPUtilities::noteToFrequency (note), hz, 1.0e-6 * hz) << "note " << note;
}

TEST (DSPUtilities, ResonanceToQ)
{
    // The values follow 0.5 / (1 - resonance): 0.75 gives 0.5 / 0.25 = 2, and 1.5 gives 0.5 / -0.5
    // = -1, so nothing is clamped.
    const std::pair<double, double> cases[] {
        { 0.0, 0.5 }, { 0.5, 1.0 }, { 0.75, 2.0 }, { 0.9, 5.0 }, { 0.99, 50.0 }, { 1.5, -1.0 },
    };

    // abs keeps the tolerance positive for the negative Q.
    for (const auto [resonance, q] : cases)
        EXPECT_NEAR (vxm::DSPUtilities::resonanceToQ (resonance), q, 1.0e-9 * std::abs (q)) << "resonance " << resonance;

    EXPECT_TRUE (std::isinf (vxm::DSPUtilities::resonanceToQ (1.0))) << "callers keep the resonance below 1";
}
} // namespace
