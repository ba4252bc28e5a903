// The global and insert ladder filter: its six responses, the drive law, and when
// its memory is cleared.

#include "dsp/ModLadderFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using Ladder = vxm::ModLadderFilter<float>;

// The numbers 0 to 5 are what setMode takes, so the order here is part of the tests: loops run
// from lp12 to bp24 as plain ints, and 6 is the first number past the end.
enum Mode { lp12, hp12, bp12, lp24, hp24, bp24 };

// Prepares before setting anything and makes two channels ready, so channels 0 and 1 can both be
// used. Two calls with equal arguments give twins whose outputs must match exactly, which the
// comparison tests below rest on.
std::unique_ptr<Ladder> makeLadder (int mode, float cutoff = 1000.0f, float resonance = 0.5f, float drive = 1.0f,
                                    double sampleRate = 48000.0)
{
    auto ladder = std::make_unique<Ladder>();
    ladder->prepare ({ sampleRate, 512, 2 });
    ladder->setMode (mode);
    ladder->setCutoffFrequencyHz (cutoff);
    ladder->setResonance (resonance);
    ladder->setDrive (drive);
    return ladder;
}

// The ladder keeps its state afterwards, so a later processSample goes on from where this run
// stopped. Tests use it both to read the settled tail and only to fill the stages.
std::vector<float> renderConstant (Ladder& ladder, float value, int numSamples, size_t channel = 0)
{
    std::vector<float> out;

    for (int i = 0; i < numSamples; ++i)
        out.push_back (ladder.processSample (value, channel));

    return out;
}

// A constant drives every stage to one value: the low-passes pass it, the
// others (whose weights sum to zero) let it die away.
struct ConstantCase
{
    int mode;
    bool passes;
};

class LadderConstantInput : public ::testing::TestWithParam<ConstantCase> {};

TEST_P (LadderConstantInput, PassesThroughLowPassOnly)
{
    const auto [mode, passes] = GetParam();

    for (const auto resonance : { 0.0f, 0.5f })
    {
        SCOPED_TRACE ("resonance " + std::to_string (resonance));
        auto ladder = makeLadder (mode, 1000.0f, resonance);
        // One second at 48 kHz is very long beside the response time of a 1000 Hz cutoff, so the
        // last sample stands for the steady state.
        const auto out = renderConstant (*ladder, 0.25f, 48000);
        const auto last = out.back();

        // A single last value could be a chance point on a slow drift or a ringing tail; comparing
        // it with one about 100 samples earlier rules that out.
        EXPECT_NEAR (out[out.size() - 100], last, 1.0e-6f) << "settled";

        // The floor is loose because resonance lowers the level at DC. By the formula in
        // LadderDrive, the gain is about 1.03 at resonance 0 and 0.79 at 0.5, so 0.25 settles at
        // roughly 0.2 or more.
        if (passes)
            EXPECT_GT (last, 0.1f);
        else
            EXPECT_NEAR (last, 0.0f, 1.0e-5f);
    }
}

INSTANTIATE_TEST_SUITE_P (Modes, LadderConstantInput,
                          ::testing::Values (ConstantCase { lp12, true }, ConstantCase { hp12, false },
                                             ConstantCase { bp12, false }, ConstantCase { lp24, true },
                                             ConstantCase { hp24, false }, ConstantCase { bp24, false }));

// The slopes of the six responses, in dB per octave, three to four octaves below
// and above a 250 Hz cutoff. The 12 dB band-pass falls twice as fast above the
// cutoff as it rises below it.
struct SlopeCase
{
    int mode;
    // Change in level over one octave, positive where the response rises with frequency: hp24
    // gains 24 dB from 15.625 to 31.25 Hz and stays level from 2000 to 4000 Hz.
    double below, above;
};

// In double precision: far below a 24 dB high-pass, single-precision rounding of
// the stages is louder than the filtered sine.
double sineLevel (int mode, double hz)
{
    constexpr double rate = 48000.0;
    vxm::ModLadderFilter<double> ladder;
    ladder.prepare ({ rate, 512, 1 });
    ladder.setMode (mode);
    ladder.setCutoffFrequencyHz (250.0);
    ladder.setResonance (0.0);
    ladder.setDrive (1.0);

    // Two seconds are thrown away so the start-up transient is gone, then one second is measured.
    // At 15.625 Hz that second holds no whole number of periods, but the leftover part moves the
    // mean far less than the 1.5 dB allowed.
    const auto settle = (int) rate * 2, measure = (int) rate;
    double sumOfSquares = 0.0;

    for (int i = 0; i < settle + measure; ++i)
    {
        // An amplitude of 0.01 keeps the saturation nearly linear; a louder sine would be bent by
        // it and the slope would depend on level.
        const auto out = ladder.processSample (0.01 * std::sin (juce::MathConstants<double>::twoPi * hz * i / rate), 0);

        if (i >= settle)
            sumOfSquares += out * out;
    }

    // Ten times the logarithm of the mean square, with no reference level. Callers only subtract
    // two results, so the level of the sine itself cancels out.
    return 10.0 * std::log10 (sumOfSquares / measure);
}

class LadderSlopes : public ::testing::TestWithParam<SlopeCase> {};

TEST_P (LadderSlopes, RiseAndFallAsTheResponseSays)
{
    const auto c = GetParam();
    EXPECT_NEAR (sineLevel (c.mode, 31.25) - sineLevel (c.mode, 15.625), c.below, 1.5) << "below the cutoff";
    EXPECT_NEAR (sineLevel (c.mode, 4000.0) - sineLevel (c.mode, 2000.0), c.above, 1.5) << "above the cutoff";
}

INSTANTIATE_TEST_SUITE_P (Modes, LadderSlopes,
                          ::testing::Values (SlopeCase { lp12, 0.0, -12.0 }, SlopeCase { hp12, 12.0, 0.0 },
                                             SlopeCase { bp12, 6.0, -12.0 }, SlopeCase { lp24, 0.0, -24.0 },
                                             SlopeCase { hp24, 24.0, 0.0 }, SlopeCase { bp24, 12.0, -12.0 }));

// The drive law: gain = 0.6103 * drive^-2.642 + 0.3903, drive2 = 0.04 * drive + 0.96,
// gain2 the same law of drive2. A drive at or below its floor acts as the floor
// instead of making the gain infinite.
struct DriveCase
{
    float drive;
    // Differs from drive only in the last two rows, where 0 and -3 act as 0.1.
    float acting; // the drive in force
    // Traced for drive 2: 2^-2.642 is about 0.1602, so gain = 0.0978 + 0.3903 = 0.4881; drive2 =
    // 0.08 + 0.96 = 1.04; the same law applied to 1.04 gives gain2 = 0.9405.
    float gain, drive2, gain2;
};

// The table's slope of tanh around 0: its two nearest points lie at +-5/127.
const double tableSlopeAtZero = std::tanh (5.0 / 127.0) / (5.0 / 127.0);

class LadderDrive : public ::testing::TestWithParam<DriveCase> {};

TEST_P (LadderDrive, FollowsTheDriveLaw)
{
    const auto c = GetParam();

    {
        SCOPED_TRACE ("input gain: a saturated input with the stages frozen (cutoff 0) shows gain * tanh (5)");
        auto ladder = makeLadder (hp12, 0.0f, 0.0f, c.drive);
        // An input of 100 reaches the end of the table even at the smallest acting drive, 0.1,
        // which makes it 10. The stages are still zero, so no feedback mixes into this first
        // output.
        const auto first = ladder->processSample (100.0f, 0);
        // The 1.2 is the output scale, divided out here. The tolerance becomes relative for large
        // gains: at 268.0256 it is about 0.0027, while near 1 it stays at 0.00006.
        EXPECT_NEAR (first / (1.2 * std::tanh (5.0)), c.gain, std::max (6.0e-5, 1.0e-5 * c.gain)); // table to 4 places
    }

    for (const auto resonance : { 0.0f, 0.5f })
    {
        SCOPED_TRACE ("feedback gain: the small-signal level at DC, resonance " + std::to_string (resonance));
        auto ladder = makeLadder (lp24, 1000.0f, resonance, c.drive);
        // Small enough that both tanh lookups stay within the table's middle segment, between
        // -0.039 and 0.039. The largest argument is the feedback at drive 0.1, about 0.02, so the
        // closed formula below holds.
        const auto input = 0.001f;
        const auto settled = renderConstant (*ladder, input, 48000).back() / input;

        // All stages equal v: v = dx (1 + 2 k) - 4 k gain2 tanh (drive2 v), with
        // k = 0.1 + 0.9 * resonance and dx = gain tanh (drive * input).
        const auto k = 0.1 + 0.9 * resonance;
        // About 0.9995 rather than 1, because the table joins its two middle points with a
        // straight line.
        const auto slope = tableSlopeAtZero;
        // For drive 1 and resonance 0, k is 0.1 and the result is near 1.2 * 1.2 / 1.4 = 1.03; at
        // resonance 0.5, k is 0.55 and it falls to about 1.2 * 2.1 / 3.2 = 0.79.
        const auto expected = 1.2 * c.gain * slope * c.acting * (1.0 + 2.0 * k) / (1.0 + 4.0 * k * c.gain2 * c.drive2 * slope);
        EXPECT_NEAR (settled, expected, 1.0e-3 * expected);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, LadderDrive,
                          ::testing::Values (DriveCase { 1.0f, 1.0f, 1.0006f, 1.0f, 1.0006f },
                                             DriveCase { 1.2f, 1.2f, 0.7673f, 1.008f, 0.9879f },
                                             DriveCase { 2.0f, 2.0f, 0.4881f, 1.04f, 0.9405f },
                                             DriveCase { 12.0f, 12.0f, 0.3912f, 1.44f, 0.6232f },
                                             DriveCase { 0.5f, 0.5f, 4.1998f, 0.98f, 1.0341f },
                                             DriveCase { 0.1f, 0.1f, 268.0256f, 0.964f, 1.0627f },
                                             // at or below the floor: as the floor
                                             DriveCase { 0.0f, 0.1f, 268.0256f, 0.964f, 1.0627f },
                                             DriveCase { -3.0f, 0.1f, 268.0256f, 0.964f, 1.0627f }));

TEST (LadderFilter, NoDriveMakesTheOutputNonFinite)
{
    // NaN compares false with every number, so a plain lower-limit test can miss it; it needs its
    // own trial beside 0 and -1.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    juce::Random random (7);

    for (const auto drive : { 0.0f, -1.0f, nan, 0.1f, 11.0f })
    {
        for (int mode = lp12; mode <= bp24; ++mode)
        {
            // The hardest corner: full resonance and a cutoff just under half the sample rate,
            // 22050 Hz.
            auto ladder = makeLadder (mode, 22000.0f, 1.0f, drive, 44100.0);

            for (int i = 0; i < 20000; ++i)
            {
                // Spans -2 to 2, twice full scale. The fixed seed makes a failing sample number
                // repeatable.
                const auto input = random.nextFloat() * 4.0f - 2.0f;
                const auto left = ladder->processSample (input, 0);
                const auto right = ladder->processSample (-input, 1);
                ASSERT_TRUE (std::isfinite (left) && std::isfinite (right)) << "drive " << drive << " mode " << mode << " sample " << i;
            }
        }
    }
}

TEST (LadderFilter, AModeChangeClearsTheStateAndTheSameModeDoesNot)
{
    for (int from = lp12; from <= bp24; ++from)
    {
        for (int to = lp12; to <= bp24; ++to)
        {
            SCOPED_TRACE ("from " + std::to_string (from) + " to " + std::to_string (to));
            auto ladder = makeLadder (from);
            auto uninterrupted = makeLadder (from);
            auto fresh = makeLadder (to);

            // Both get the same 300 samples, so their stages hold equal, non-zero levels when only
            // one of them has setMode called.
            renderConstant (*ladder, 0.5f, 300);
            renderConstant (*uninterrupted, 0.5f, 300);

            ladder->setMode (to);

            // For the same mode the reference is the twin with its memory intact; otherwise it is
            // an unused ladder. Exact equality in the second case also needs setMode to leave
            // cutoff, resonance and drive as they were.
            const auto reference = from == to ? uninterrupted->processSample (0.5f, 0) : fresh->processSample (0.5f, 0);
            EXPECT_EQ (ladder->processSample (0.5f, 0), reference);
        }
    }
}

TEST (LadderFilter, IgnoresModesOutsideTheTable)
{
    // -1 and 6 are the direct neighbours of the valid range, where an off-by-one check would fail.
    for (const auto bad : { -1, 6, 100 })
    {
        auto ladder = makeLadder (bp12);
        auto twin = makeLadder (bp12);
        renderConstant (*ladder, 0.3f, 100);
        renderConstant (*twin, 0.3f, 100);

        ladder->setMode (bad);

        // Equality with the twin shows two things at once: the bad number picked no other response
        // and did not clear the state.
        EXPECT_EQ (ladder->processSample (0.3f, 0), twin->processSample (0.3f, 0)) << "mode " << bad;
    }
}

TEST (LadderFilter, CutoffAndResonanceApplyAtTheNextSample)
{
    auto changed = makeLadder (lp24, 200.0f, 0.2f);
    auto kept = makeLadder (lp24, 200.0f, 0.2f);
    juce::Random random (3);

    for (int i = 0; i < 64; ++i)
    {
        const auto input = random.nextFloat() - 0.5f;
        ASSERT_EQ (changed->processSample (input, 0), kept->processSample (input, 0));
    }

    // No glide is expected: the very next sample must already differ, by more than rounding could
    // explain.
    changed->setCutoffFrequencyHz (5000.0f);
    EXPECT_GT (std::abs (changed->processSample (0.5f, 0) - kept->processSample (0.5f, 0)), 1.0e-3f);

    auto resonant = makeLadder (lp24, 200.0f, 0.2f);
    auto plain = makeLadder (lp24, 200.0f, 0.2f);
    renderConstant (*resonant, 0.5f, 64);
    renderConstant (*plain, 0.5f, 64);
    resonant->setResonance (1.0f);
    EXPECT_NE (resonant->processSample (0.5f, 0), plain->processSample (0.5f, 0));
}

TEST (LadderFilter, ChannelsKeepTheirOwnState)
{
    auto ladder = makeLadder (lp12);
    auto mono = makeLadder (lp12);
    juce::Random random (11);

    for (int i = 0; i < 1000; ++i)
    {
        const auto input = random.nextFloat() - 0.5f;
        // The output is thrown away; the loud, constant second channel is there only to disturb
        // channel 0 if any state were shared.
        ladder->processSample (0.9f, 1);
        ASSERT_EQ (ladder->processSample (input, 0), mono->processSample (input, 0)) << i;
    }

    ladder->reset();
    auto fresh = makeLadder (lp12);
    // Checked on channel 1, which a thousand samples of 0.9 have filled. The fresh ladder also
    // shows that reset keeps mode and settings.
    EXPECT_EQ (ladder->processSample (0.4f, 1), fresh->processSample (0.4f, 1));
}

TEST (LadderFilter, DoublePrecisionMatchesSingle)
{
    vxm::ModLadderFilter<double> wide;
    wide.prepare ({ 48000.0, 512, 2 });
    wide.setMode (bp24);
    wide.setCutoffFrequencyHz (800.0);
    wide.setResonance (0.7);
    wide.setDrive (3.0);

    auto narrow = makeLadder (bp24, 800.0f, 0.7f, 3.0f);
    juce::Random random (5);

    for (int i = 0; i < 4800; ++i)
    {
        const auto input = random.nextFloat() - 0.5f;
        ASSERT_NEAR (wide.processSample (input, 0), narrow->processSample (input, 0), 1.0e-3) << i;
    }
}

// Both channels at once must round exactly as two single-channel calls do: the
// insert and the global filter use the stereo path, and a stored document must
// render the same bits it always did. Parameters move every sample, as routes
// and the insert's modulation move them, and the input crosses the saturation
// table's ends.
struct StereoCase
{
    // Becomes part of the test's name, so it must be unique among the rows and hold only letters,
    // digits or underscores.
    const char* name;
    float cutoffFrom, cutoffTo, resonanceFrom, resonanceTo, driveFrom, driveTo, inputLevel;
};

class LadderStereo : public ::testing::TestWithParam<StereoCase> {};

// Returns void because ASSERT needs it. A failure leaves only this function, so the double run
// still happens after a failed float run.
template <typename SampleType>
void expectStereoMatchesSingleChannels (const StereoCase& c)
{
    constexpr int numSamples = 4000;
    juce::Random random (23);

    for (int mode = lp12; mode <= bp24; ++mode)
    {
        SCOPED_TRACE ("mode " + std::to_string (mode));
        vxm::ModLadderFilter<SampleType> stereo, single;

        for (auto* ladder : { &stereo, &single })
        {
            ladder->prepare ({ 48000.0, 512, 2 });
            ladder->setMode (mode);
        }

        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = (float) i / (float) (numSamples - 1);
            // Moves by equal ratios, as pitch does, so both ends must be above zero: from 20 to
            // 22000 Hz the halfway point is about 663 Hz. Resonance and drive move in a straight
            // line.
            const auto cutoff = (SampleType) (c.cutoffFrom * std::pow (c.cutoffTo / c.cutoffFrom, t));
            const auto resonance = (SampleType) (c.resonanceFrom + (c.resonanceTo - c.resonanceFrom) * t);
            const auto drive = (SampleType) (c.driveFrom + (c.driveTo - c.driveFrom) * t);

            for (auto* ladder : { &stereo, &single })
            {
                ladder->setCutoffFrequencyHz (cutoff);
                ladder->setResonance (resonance);
                ladder->setDrive (drive);
            }

            // The channels differ, so a swapped or shared lane shows.
            auto left = (SampleType) ((random.nextFloat() * 2.0f - 1.0f) * c.inputLevel);
            auto right = (SampleType) (std::sin (0.01 * i) * c.inputLevel);
            // These calls must come before processStereo, which overwrites left and right with its
            // output.
            const auto expectedLeft = single.processSample (left, 0);
            const auto expectedRight = single.processSample (right, 1);
            stereo.processStereo (left, right);

            // Compares bits, not values: == would accept -0 for 0 and would reject two identical
            // NaNs.
            ASSERT_EQ (std::memcmp (&left, &expectedLeft, sizeof (SampleType)), 0)
                << "left, sample " << i << ": " << left << " against " << expectedLeft;
            ASSERT_EQ (std::memcmp (&right, &expectedRight, sizeof (SampleType)), 0)
                << "right, sample " << i << ": " << right << " against " << expectedRight;
        }
    }
}

TEST_P (LadderStereo, MatchesTwoSingleChannelCallsBitForBit)
{
    {
        SCOPED_TRACE ("float");
        expectStereoMatchesSingleChannels<float> (GetParam());
    }
    {
        SCOPED_TRACE ("double");
        expectStereoMatchesSingleChannels<double> (GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P (Sweeps, LadderStereo,
                          ::testing::Values (StereoCase { "steady", 1000.0f, 1000.0f, 0.5f, 0.5f, 1.0f, 1.0f, 0.8f },
                                             StereoCase { "cutoffUp", 20.0f, 22000.0f, 0.3f, 0.3f, 1.2f, 1.2f, 0.8f },
                                             StereoCase { "cutoffDown", 20000.0f, 40.0f, 0.9f, 0.9f, 2.0f, 2.0f, 0.5f },
                                             StereoCase { "resonanceSweep", 800.0f, 800.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.6f },
                                             StereoCase { "driveIntoSaturation", 3000.0f, 300.0f, 0.7f, 0.2f, 0.05f, 12.0f, 3.0f },
                                             StereoCase { "allMovingLoud", 50.0f, 15000.0f, 1.0f, 0.0f, 12.0f, 1.0f, 8.0f }),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
