// The voice's state-variable filter: its coefficients, the responses a voice
// uses (and the other five), the disabled state and its two channels.

#include "engine/VAStateVariableFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Drives the filter through its public setters and processSample or processBlock, and compares the
// results with closed-form values or with a second filter that is set up alike. makeFilter builds
// the configured instances. gainAt and settleOnConstant then reduce a long run to one number, a
// gain or a settled level. Filters are passed by value where a test needs the same starting state
// again, and by reference where the state must carry on. Comparisons between two filters ask for
// exact equality, so both must see the same settings and the same input in the same order.
constexpr double pi = 3.14159265358979323846;

// Sets the sample rate before the cutoff, since the expected g, tan (pi * cutoff / sampleRate),
// depends on both. The mode is a plain int, so a test can also pass a number that names no
// response.
VAStateVariableFilter makeFilter (int mode, float cutoff, float resonance, float sampleRate = 48000.0f)
{
    VAStateVariableFilter filter;
    filter.setSampleRate (sampleRate);
    filter.setMode (mode);
    filter.setCutoffFrequencyHz (cutoff);
    filter.setResonance (resonance);
    return filter;
}

// Steady-state gain for a unit sine: the output's RMS over the second of two
// seconds (whole periods for the frequencies used), times the square root of 2.
double gainAt (VAStateVariableFilter filter, double frequency, double sampleRate = 48000.0)
{
    // The filter parameter is a copy, so the caller's filter keeps its state and can be measured
    // again from the same start. At 48 kHz this is 96000 samples.
    const auto length = (int) (2 * sampleRate);
    double sumOfSquares = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const auto out = filter.processSample ((float) std::sin (2.0 * pi * frequency * i / sampleRate), 0);

        // Leaves out the first second, where the start-up transient would distort the RMS.
        if (i >= length / 2)
            sumOfSquares += (double) out * out;
    }

    // A sine of amplitude A has a mean square of A * A / 2, so doubling the mean before the root
    // gives A itself, which is the gain for a unit input.
    return std::sqrt (2.0 * sumOfSquares / (length / 2));
}

// Works on the caller's filter through a reference and returns only the last output. After 48000
// equal samples the transient has died away if the filter is damped; with full resonance it would
// not.
float settleOnConstant (VAStateVariableFilter& filter, float value, int samples = 48000)
{
    float out = 0.0f;

    for (int i = 0; i < samples; ++i)
        out = filter.processSample (value, 0);

    return out;
}

TEST (VoiceFilter, CoefficientsFollowCutoffAndResonance)
{
    struct Case
    {
        float cutoff, resonance, sampleRate;
        double g, r;
    };

    // The expected r is 1 - resonance: 0.75 gives 0.25, and full resonance gives 0.
    const double undamped = 0.0;
    const Case cases[] {
        { 1000.0f, 0.5f, 44100.0f, std::tan (pi * 1000.0 / 44100.0), 0.5 },
        { 1000.0f, 0.0f, 44100.0f, std::tan (pi * 1000.0 / 44100.0), 1.0 },
        { 1000.0f, 1.0f, 44100.0f, std::tan (pi * 1000.0 / 44100.0), undamped },
        { 5000.0f, 0.75f, 48000.0f, std::tan (pi * 5000.0 / 48000.0), 0.25 },
        { 20.0f, 0.9f, 96000.0f, std::tan (pi * 20.0 / 96000.0), 0.1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.cutoff) + " Hz, resonance " + std::to_string (c.resonance));
        const auto filter = makeFilter (0, c.cutoff, c.resonance, c.sampleRate);
        // The tolerance for g is relative because the cases run from about 0.00065 (20 Hz at 96
        // kHz) to about 0.34 (5 kHz at 48 kHz). R can be 0, so it needs an absolute one.
        EXPECT_NEAR (filter.getG(), c.g, 2.0e-6 * c.g);
        EXPECT_NEAR (filter.getR(), c.r, 1.0e-6);
    }

    // A literal value pins g independently of the std::tan expression in the table: pi * 1000 /
    // 44100 is 0.07124, and its tangent is 0.07136.
    EXPECT_NEAR (makeFilter (0, 1000.0f, 0.5f, 44100.0f).getG(), 0.07136, 1.0e-5);
    // Q is 1 / (2 * R), so resonance 1, where R is 0, has to give infinity and not a large finite
    // number.
    EXPECT_TRUE (std::isinf (makeFilter (0, 1000.0f, 1.0f).getQFactor()));
}

TEST (VoiceFilter, ConstantInputByResponse)
{
    // The three responses the voices use, with the others of the same update.
    struct Case
    {
        int mode;
        float settled; // output for a constant 0.5
    };

    // A constant is a 0 Hz signal: responses that pass the low end settle on the input, and those
    // that block it settle on zero.
    const Case cases[] {
        { VAStateVariableFilter::lowPass, 0.5f },
        { VAStateVariableFilter::bandPass, 0.0f },
        { VAStateVariableFilter::highPass, 0.0f },
        { VAStateVariableFilter::unitGainBandPass, 0.0f },
        { VAStateVariableFilter::notch, 0.5f },
        { VAStateVariableFilter::allPass, 0.5f },
        { VAStateVariableFilter::peak, 0.5f },
    };

    // Resonance 1 is left out, because an undamped filter would ring on and never settle.
    for (const auto& c : cases)
        for (const auto resonance : { 0.0f, 0.5f, 0.9f })
        {
            auto filter = makeFilter (c.mode, 800.0f, resonance);
            EXPECT_NEAR (settleOnConstant (filter, 0.5f), c.settled, 1.0e-4f)
                << "mode " << c.mode << ", resonance " << resonance;
        }
}

TEST (VoiceFilter, SineResponses)
{
    // Cutoff 1 kHz at 48 kHz. Q is 0.5 at resonance 0 and 1 at resonance 0.5; a
    // low-pass or high-pass has gain Q at its cutoff, a band-pass Q / 1 = Q there
    // as well, the unit-gain band-pass 1.
    struct Case
    {
        int mode;
        float resonance;
        // Each case has its own tolerance, since 0.01 would be nearly as large as the expected
        // gains of 0.01297 and 0.01570.
        double frequency, gain, tolerance;
    };

    // The 8 kHz case traced: tan (pi / 6) / tan (pi / 48) is 8.81, not 8, because of the warp.
    // With Q 1 the gain is 1 / sqrt ((1 - 8.81²)² + 8.81²), about 0.01297; without the warp it
    // would be about 0.0157.
    const Case cases[] {
        { VAStateVariableFilter::lowPass, 0.5f, 1000.0, 1.0, 0.01 },
        { VAStateVariableFilter::lowPass, 0.0f, 1000.0, 0.5, 0.01 },
        { VAStateVariableFilter::lowPass, 0.5f, 62.5, 1.0, 0.01 },
        { VAStateVariableFilter::lowPass, 0.5f, 8000.0, 0.01297, 0.0003 }, // -12 dB per octave, and the warp
        { VAStateVariableFilter::highPass, 0.5f, 1000.0, 1.0, 0.01 },
        { VAStateVariableFilter::highPass, 0.5f, 125.0, 0.01570, 0.0003 },
        { VAStateVariableFilter::highPass, 0.5f, 16000.0, 1.0, 0.02 },
        { VAStateVariableFilter::bandPass, 0.5f, 1000.0, 1.0, 0.01 },
        { VAStateVariableFilter::bandPass, 0.9f, 1000.0, 5.0, 0.05 },
        { VAStateVariableFilter::unitGainBandPass, 0.9f, 1000.0, 1.0, 0.01 },
        { VAStateVariableFilter::notch, 0.5f, 1000.0, 0.0, 0.01 },
        { VAStateVariableFilter::notch, 0.5f, 100.0, 1.0, 0.02 },
        { VAStateVariableFilter::allPass, 0.5f, 300.0, 1.0, 0.01 },
        { VAStateVariableFilter::allPass, 0.5f, 3000.0, 1.0, 0.01 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (gainAt (makeFilter (c.mode, 1000.0f, c.resonance), c.frequency), c.gain, c.tolerance)
            << "mode " << c.mode << ", resonance " << c.resonance << ", " << c.frequency << " Hz";
}

TEST (VoiceFilter, BandPassPeaksAtItsCutoff)
{
    for (const auto cutoff : { 300.0f, 1000.0f, 5000.0f })
    {
        const auto filter = makeFilter (VAStateVariableFilter::bandPass, cutoff, 0.7f);
        const auto atCutoff = gainAt (filter, cutoff);

        // The ratios are reciprocal pairs, so the gain is checked at equal musical distances below
        // and above the cutoff. The highest frequency, 10 kHz, stays under half the sample rate.
        for (const auto ratio : { 0.5, 0.8, 1.25, 2.0 })
            EXPECT_LT (gainAt (filter, cutoff * ratio), atCutoff) << cutoff << " Hz × " << ratio;
    }
}

TEST (VoiceFilter, DisabledPassesInputAndKeepsItsSettings)
{
    auto filter = makeFilter (VAStateVariableFilter::lowPass, 1000.0f, 0.5f);
    const auto g = filter.getG();
    const auto r = filter.getR();

    // The two setters that follow use values other than the stored 1000 Hz and 0.5, so if one of
    // them took effect the getters below would show it.
    filter.setEnabled (false);
    filter.setCutoffFrequencyHz (5000.0f);
    filter.setResonance (0.9f);

    // Exact equality is meant: the disabled filter hands the sample through untouched, including
    // one beyond full scale and one close to zero.
    for (const auto x : { 0.25f, -1.0f, 3.5f, 1.0e-7f })
        EXPECT_EQ (filter.processSample (x, 0), x);

    float block[] { 0.1f, -0.2f, 0.3f };
    filter.processBlock (block, 3, 1);
    EXPECT_EQ (block[1], -0.2f);

    filter.setEnabled (true);
    EXPECT_EQ (filter.getCutoffFrequencyHz(), 1000.0f) << "setters are ignored while disabled";
    EXPECT_EQ (filter.getG(), g);
    EXPECT_EQ (filter.getR(), r);

    // Its state did not move: it continues as a filter that never saw those inputs.
    auto reference = makeFilter (VAStateVariableFilter::lowPass, 1000.0f, 0.5f);
    EXPECT_EQ (filter.processSample (0.7f, 0), reference.processSample (0.7f, 0));
}

TEST (VoiceFilter, ConfigureWhileDisabledReachesTheCoefficientsWhenEnabled)
{
    VAStateVariableFilter filter;
    filter.setSampleRate (48000.0f);
    filter.setEnabled (false);
    filter.configure (VAStateVariableFilter::highPass, 2000.0f, 0.75f, 0.0f);
    filter.setEnabled (true);

    // Resonance 0.75 would give R 0.25, so 0.5 shows that the coefficients still come from before
    // configure.
    EXPECT_EQ (filter.getR(), 0.5f) << "the update did nothing while disabled: still the R of Q 1";

    // This one call must also bring in the resonance that configure stored, as the check on R
    // below shows.
    filter.setCutoffFrequencyHz (2000.0f); // same value as stored: must still update
    EXPECT_NEAR (filter.getG(), std::tan (pi * 2000.0 / 48000.0), 1.0e-6);
    EXPECT_NEAR (filter.getR(), 0.25, 1.0e-7);
}

TEST (VoiceFilter, UnknownModeOutputsSilenceWhileTheStateRuns)
{
    auto odd = makeFilter (9, 500.0f, 0.3f);
    auto reference = makeFilter (VAStateVariableFilter::lowPass, 500.0f, 0.3f);

    for (int i = 0; i < 100; ++i)
    {
        const auto x = (float) std::sin (i * 0.1);
        EXPECT_EQ (odd.processSample (x, 0), 0.0f);
        // The reference output is ignored; the call only advances its state with the same input,
        // so that the two filters can be compared after the mode change.
        reference.processSample (x, 0);
    }

    odd.setMode (VAStateVariableFilter::lowPass);
    EXPECT_EQ (odd.processSample (0.5f, 0), reference.processSample (0.5f, 0));
}

TEST (VoiceFilter, ChannelsKeepSeparateState)
{
    auto filter = makeFilter (VAStateVariableFilter::lowPass, 500.0f, 0.5f);
    auto fresh = makeFilter (VAStateVariableFilter::lowPass, 500.0f, 0.5f);

    // Loads channel 0 with a long constant. If channel 1 shared that state, its output would
    // differ from the fresh filter's at the first comparison.
    for (int i = 0; i < 1000; ++i)
        filter.processSample (1.0f, 0);

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (filter.processSample (0.3f, 1), fresh.processSample (0.3f, 1));
}

TEST (VoiceFilter, FullResonanceRingsWithoutGrowing)
{
    auto filter = makeFilter (VAStateVariableFilter::bandPass, 1000.0f, 1.0f);
    // One impulse sets the filter ringing; everything after it is silence, so the output comes
    // from the state alone.
    filter.processSample (1.0f, 0);

    double early = 0.0, late = 0.0;

    for (int i = 0; i < 96000; ++i)
    {
        // The first 1000 samples cover about 20 periods of 1 kHz, enough to catch the peak. The
        // other 95000 go into the late peak.
        const auto out = std::abs (filter.processSample (0.0f, 0));
        (i < 1000 ? early : late) = std::max (i < 1000 ? early : late, (double) out);
    }

    // Without this lower bound a silent filter would pass the next check, as 0 equals 0.
    EXPECT_GT (early, 0.01);
    EXPECT_NEAR (late, early, 0.01 * early) << "no damping: the ring neither decays nor grows";
}

TEST (VoiceFilter, StaysStableWithACutoffAboveHalfTheSampleRate)
{
    // 22 kHz is the top of the voice's cutoff scale; at a 32 kHz host rate that
    // lies above the band and must not make the filter blow up.
    for (const auto mode : { 0, 1, 2 })
    {
        // Half the rate is 16 kHz, and tan (pi * 22000 / 32000) would be about -1.5, a negative
        // coefficient.
        auto filter = makeFilter (mode, 22000.0f, 0.9f, 32000.0f);
        // A fixed seed repeats the same noise for each mode and each run.
        std::mt19937 random (7);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        float peak = 0.0f;

        for (int i = 0; i < 64000; ++i)
        {
            const auto out = filter.processSample (noise (random), 0);
            // Checked at every sample, because std::max (peak, NaN) returns peak, so a NaN would
            // go unseen in the peak test below.
            ASSERT_TRUE (std::isfinite (out)) << "mode " << mode << ", sample " << i;
            peak = std::max (peak, std::abs (out));
        }

        EXPECT_LT (peak, 100.0f) << "mode " << mode;
    }
}

TEST (VoiceFilter, BlockEqualsSampleBySample)
{
    auto byBlock = makeFilter (VAStateVariableFilter::highPass, 1500.0f, 0.6f);
    auto bySample = makeFilter (VAStateVariableFilter::highPass, 1500.0f, 0.6f);
    std::vector<float> block (256);

    // A slow sine with a single jump of 1 at index 7 gives the high-pass both a smooth and an
    // abrupt input.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = (float) std::sin (0.05 * (double) i) + (i == 7 ? 1.0f : 0.0f);

    // The input is copied first, because processBlock overwrites its buffer in place.
    auto expected = block;
    for (auto& x : expected)
        x = bySample.processSample (x, 1);

    byBlock.processBlock (block.data(), (int) block.size(), 1);
    EXPECT_EQ (block, expected);
}
} // namespace
