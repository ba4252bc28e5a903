// The output limiter: ceiling, hold, release, the limiter light's flag, and what
// it does with samples that are not numbers.

#include "dsp/SafetyLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
std::unique_ptr<vxm::SafetyLimiter> makeLimiter (float sampleRate, float hold, float release)
{
    auto limiter = std::make_unique<vxm::SafetyLimiter>();
    limiter->prepare (sampleRate);
    limiter->setHoldTime (hold);
    limiter->setReleaseTime (release);
    return limiter;
}

TEST (SafetyLimiter, HoldsAPeakOfTwoToFullScaleAndRaisesTheFlagOnce)
{
    vxm::SafetyLimiter limiter;
    limiter.prepare (48000.0f);
    EXPECT_FLOAT_EQ (limiter.getHoldTime(), 0.1f);
    EXPECT_FLOAT_EQ (limiter.getReleaseTime(), 0.1f);
    EXPECT_FALSE (limiter.getAndClearLimiting());

    const auto [left, right] = limiter.processSample (2.0f, 0.5f);
    EXPECT_FLOAT_EQ (left, 1.0f);
    EXPECT_FLOAT_EQ (right, 0.25f);

    EXPECT_TRUE (limiter.getAndClearLimiting());
    EXPECT_FALSE (limiter.getAndClearLimiting());
}

// A peak of 2 followed by a steady 0.5: the gain stays at 1/2 through the hold,
// then the envelope falls 60 dB per release time towards 0.5, and the pairs pass
// unchanged once it is back at full scale.
struct HoldReleaseCase
{
    float sampleRate;
    float hold, release; // seconds
};

class SafetyLimiterHoldRelease : public ::testing::TestWithParam<HoldReleaseCase> {};

TEST_P (SafetyLimiterHoldRelease, HoldsThenReleasesAt60dBPerReleaseTime)
{
    const auto c = GetParam();
    auto limiter = makeLimiter (c.sampleRate, c.hold, c.release);

    const auto holdSamples = (int) (c.sampleRate * c.hold);
    // The excess over the quiet level (2 - 0.5) shrinks by 1000 over a release
    // time; the gain is back at 1 once the excess is down to 0.5, a third of it.
    const auto releaseSamples = c.release == 0.0f ? 0.0
                                                  : std::log (3.0) / std::log (1000.0) * c.sampleRate * c.release;

    ASSERT_FLOAT_EQ (limiter->processSample (2.0f, -2.0f).first, 1.0f);

    std::vector<float> out;

    for (int i = 0; i < holdSamples + (int) releaseSamples + 100; ++i)
        out.push_back (limiter->processSample (0.5f, -0.5f).first);

    for (int i = 0; i < holdSamples; ++i)
        ASSERT_FLOAT_EQ (out[(size_t) i], 0.25f) << "hold sample " << i;

    auto firstUnchanged = (int) out.size();

    for (size_t i = (size_t) holdSamples; i < out.size(); ++i)
    {
        ASSERT_GT (out[i], 0.25f) << "release starts right after the hold, at " << i;

        if (i > (size_t) holdSamples)
            ASSERT_GE (out[i], out[i - 1]) << "the gain only rises while releasing, at " << i;

        if (out[i] == 0.5f)
        {
            firstUnchanged = (int) i;
            break;
        }
    }

    EXPECT_NEAR (firstUnchanged - holdSamples, releaseSamples, 2.0);
    EXPECT_TRUE (limiter->getAndClearLimiting());

    for (int i = 0; i < 1000; ++i)
        ASSERT_FLOAT_EQ (limiter->processSample (0.5f, 0.9f).second, 0.9f) << i;

    EXPECT_FALSE (limiter->getAndClearLimiting()) << "nothing was turned down after the release";
}

INSTANTIATE_TEST_SUITE_P (Cases, SafetyLimiterHoldRelease,
                          ::testing::Values (HoldReleaseCase { 48000.0f, 0.1f, 0.1f },
                                             HoldReleaseCase { 44100.0f, 0.01f, 0.25f },
                                             HoldReleaseCase { 96000.0f, 0.0f, 0.05f }, // release from the next sample
                                             HoldReleaseCase { 48000.0f, 0.02f, 0.0f })); // jumps to the peak after the hold

TEST (SafetyLimiter, ALouderOrEqualPeakRestartsTheHold)
{
    auto limiter = makeLimiter (1000.0f, 0.01f, 0.1f); // a hold of 10 samples

    limiter->processSample (2.0f, 0.0f);

    for (int i = 0; i < 5; ++i)
        limiter->processSample (0.5f, 0.0f);

    EXPECT_FLOAT_EQ (limiter->processSample (2.0f, 0.0f).first, 1.0f);

    for (int i = 0; i < 10; ++i)
        ASSERT_FLOAT_EQ (limiter->processSample (0.5f, 0.0f).first, 0.25f) << i;

    EXPECT_GT (limiter->processSample (0.5f, 0.0f).first, 0.25f);
}

TEST (SafetyLimiter, PrepareKeepsTheEnvelopeAndRescalesTheTimes)
{
    auto limiter = makeLimiter (1000.0f, 0.01f, 0.1f);
    limiter->processSample (4.0f, 0.0f);

    limiter->prepare (2000.0f); // a new hold is 20 samples; the 10 of the running one stay
    EXPECT_FLOAT_EQ (limiter->getHoldTime(), 0.01f);

    for (int i = 0; i < 10; ++i)
        ASSERT_FLOAT_EQ (limiter->processSample (1.0f, 0.0f).first, 0.25f) << i;

    limiter->processSample (4.0f, 0.0f); // restarts the hold at the new rate

    for (int i = 0; i < 20; ++i)
        ASSERT_FLOAT_EQ (limiter->processSample (1.0f, 0.0f).first, 0.25f) << i;

    EXPECT_GT (limiter->processSample (1.0f, 0.0f).first, 0.25f);
}

// What leaves the limiter is always a number: a sample that is infinite or NaN
// is replaced by silence, and it does not move the envelope.
TEST (SafetyLimiter, NonFiniteSamplesLeaveAsSilence)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    for (const auto bad : { nan, inf, -inf })
    {
        SCOPED_TRACE (bad);

        auto limiter = makeLimiter (48000.0f, 0.1f, 0.1f);
        auto [left, right] = limiter->processSample (bad, 0.5f);
        EXPECT_EQ (left, 0.0f);
        EXPECT_FLOAT_EQ (right, 0.5f);
        EXPECT_FALSE (limiter->getAndClearLimiting()) << "the bad sample counts as silence for the detector";

        limiter->processSample (2.0f, 0.0f);
        std::tie (left, right) = limiter->processSample (0.5f, bad);
        EXPECT_FLOAT_EQ (left, 0.25f) << "the envelope is untouched";
        EXPECT_EQ (right, 0.0f);
    }
}

TEST (SafetyLimiter, OutputIsFiniteAndWithinFullScaleWhateverComesIn)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const auto big = std::numeric_limits<float>::max();
    const auto tiny = std::numeric_limits<float>::denorm_min();
    const std::vector<float> hostile { nan, inf, -inf, big, -big, tiny, 1.0e30f, -3.0f, 0.0f, 1.0f, 0.999f };

    for (const auto release : { 0.0f, 0.001f, 0.5f })
    {
        auto limiter = makeLimiter (48000.0f, 0.001f, release);

        for (int i = 0; i < 20000; ++i)
        {
            const auto left = hostile[(size_t) i % hostile.size()];
            const auto right = hostile[(size_t) (i * 7 + 3) % hostile.size()];
            const auto [outLeft, outRight] = limiter->processSample (left, right);

            ASSERT_TRUE (std::isfinite (outLeft) && std::isfinite (outRight)) << "release " << release << ", sample " << i;
            // Within rounding of full scale: 1 / FLT_MAX is subnormal.
            ASSERT_LE (std::abs (outLeft), 1.00001f) << i;
            ASSERT_LE (std::abs (outRight), 1.00001f) << i;
        }
    }
}
} // namespace
