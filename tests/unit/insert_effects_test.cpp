// The per-note insert effects: what each does to a note, how far stored settings
// and modulation can push them, and that a reused insert, reset and configured at
// note start, sounds like a new one without allocating.

#include "dsp/Delay.h"
#include "dsp/InsertFX.h"
#include "dsp/ModLadderFilter.h"
#include "tests/common/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using vxmtest::AllocationCount;

constexpr double rate48k = 48000.0;

/** Reproducible stereo noise at about -12 dBFS. */
struct Noise
{
    // The fixed default seed gives two Noise objects built without an argument the same sequence,
    // so separate renders can be compared sample by sample.
    explicit Noise (int seed = 7) : random (seed) {}

    // nextFloat() lies in 0 ... 1 without the 1, so the result lies in -0.25 ... 0.25: a draw of
    // 0.75 becomes 0.5 and then 0.125.
    float next() { return (random.nextFloat() * 2.0f - 1.0f) * 0.25f; }

    juce::Random random;
};

/** A slow modulation sweep over -1 ... 1, so modulated paths are exercised. */
float sweep (int i)
{
    // One cycle takes 2 pi / 0.0007, about 8976 calls or 0.19 s at 48 kHz. A loop of 4800 samples
    // therefore sees the whole positive half and just the beginning of the negative one.
    return std::sin ((float) i * 0.0007f);
}

struct Render
{
    std::vector<float> left, right;
};

// Left is drawn before right for each pair; a test that compares its own loop with a render must
// draw in the same order. The insert keeps the state the noise leaves in it, so a second render of
// the same object does not start from silence.
Render render (vxm::InsertBase& insert, int numSamples, bool modulate, int seed = 7)
{
    Noise noise (seed);
    Render out;

    for (int i = 0; i < numSamples; ++i)
    {
        auto l = noise.next();
        auto r = noise.next();
        insert.process (l, r, modulate ? sweep (i) : 0.0f);
        out.left.push_back (l);
        out.right.push_back (r);
    }

    return out;
}

// Compares for exact equality, without a tolerance. A failing ASSERT leaves only this helper, so
// the calling test goes on with its next statement. The size check comes first because the loop
// indexes b by the length of a.
void expectSameRender (const Render& a, const Render& b)
{
    ASSERT_EQ (a.left.size(), b.left.size());

    for (size_t i = 0; i < a.left.size(); ++i)
    {
        ASSERT_EQ (a.left[i], b.left[i]) << "left at " << i;
        ASSERT_EQ (a.right[i], b.right[i]) << "right at " << i;
    }
}

/** Sine of amplitude 0.5 through the insert; the peak of the last quarter. */
float sinePeak (vxm::InsertBase& insert, double hz, double sampleRate, int numSamples)
{
    auto peak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        auto l = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate);
        auto r = l;
        insert.process (l, r, 0.0f);

        // The first three quarters let the filter settle, so the onset does not count towards the
        // peak. With 9600 samples the measurement starts at sample 7200. Left alone is enough,
        // since both channels get the same tone.
        if (i >= numSamples * 3 / 4)
            peak = juce::jmax (peak, std::abs (l));
    }

    return peak;
}

//==============================================================================
TEST (FilterInsert, TypeNoneAndUnknownTypesPassTheSignal)
{
    // 0 is "None"; the others cannot be chosen in the editor but may be stored.
    for (const auto type : { 0, 7, -1, 1000 })
    {
        SCOPED_TRACE ("filter type " + std::to_string (type));
        // Resonance and drive are set high enough to colour the noise if a ladder ran, so the
        // exact comparison below would notice it.
        vxm::FilterInsert insert (type, 70.0f, 0.8f, 0.5f, rate48k);
        Noise noise;

        for (int i = 0; i < 4800; ++i)
        {
            const auto inL = noise.next();
            const auto inR = noise.next();
            auto l = inL, r = inR;
            insert.process (l, r, sweep (i));
            ASSERT_EQ (l, inL);
            ASSERT_EQ (r, inR);
        }
    }
}

// The modulated cutoff stays on the 0 ... 140 scale, whose hertz are limited to
// 20 ... 22000: each case must sound exactly like a ladder held at the expected cutoff.
struct CutoffCase
{
    // A position on the 0 ... 140 scale, where hertz = e^(3 + 0.05 x). The modulation is added as
    // 140 x modulation before the limits apply.
    float freq;
    float modulation;
    // Worked out by hand from the other two: 100 with modulation 0.1 gives 100 + 14 = 114, then 3
    // + 0.05 x 114 = 8.7, and e^8.7 is about 6003 Hz.
    double expectedHz;
};

class FilterInsertCutoff : public ::testing::TestWithParam<CutoffCase> {};

TEST_P (FilterInsertCutoff, ModulationIsClampedToTheCutoffScale)
{
    const auto [freq, modulation, expectedHz] = GetParam();
    constexpr int lp24 = 4;
    const auto res = 0.3f, drive = 0.2f;

    vxm::FilterInsert insert (lp24, freq, res, drive, rate48k);

    vxm::ModLadderFilter<float> reference;
    // Two channels, because the loop runs left through channel 0 and right through channel 1 of
    // the same ladder, each with its own state.
    reference.prepare ({ rate48k, 1024, 2 });
    reference.setResonance (res);
    // The stored drive of 0 ... 1 maps to a ladder drive of 1 ... 12; here 0.2 becomes 3.2.
    reference.setDrive (1.0f + 11.0f * drive);
    // Stored types count from 1 because 0 means "None", while the ladder's modes count from 0.
    reference.setMode (lp24 - 1);
    reference.setCutoffFrequencyHz ((float) expectedHz);

    Noise noise;

    for (int i = 0; i < 2000; ++i)
    {
        auto l = noise.next();
        auto r = noise.next();
        // The reference has to read the pair first: insert.process() overwrites l and r in place.
        const auto expectedL = reference.processSample (l, 0);
        const auto expectedR = reference.processSample (r, 1);
        insert.process (l, r, modulation);
        // The expected hertz come from a double exponential narrowed to float, so the last bits
        // may differ from the insert's own sum. The tolerance allows for that and is still tiny
        // against noise of up to 0.25.
        ASSERT_NEAR (l, expectedL, 1.0e-6f) << "at " << i;
        ASSERT_NEAR (r, expectedR, 1.0e-6f) << "at " << i;
    }
}

// Each end of the scale is met once exactly and once far outside: 70 + 140 x 0.5 is 140 and 70 +
// 140 x 3 is 490, both ending at 22000 Hz; 70 - 70 is 0 and 70 - 560 is -490, both ending at e^3,
// about 20.1 Hz. The last case leaves the scale by its stored setting alone.
INSTANTIATE_TEST_SUITE_P (Cases, FilterInsertCutoff,
                          ::testing::Values (CutoffCase { 70.0f, 0.0f, std::exp (6.5) },
                                             CutoffCase { 70.0f, 0.5f, 22000.0 }, // e^10 is above the limit
                                             CutoffCase { 70.0f, 3.0f, 22000.0 },
                                             CutoffCase { 70.0f, -0.5f, std::exp (3.0) }, // scale 0
                                             CutoffCase { 70.0f, -4.0f, std::exp (3.0) },
                                             CutoffCase { 100.0f, 0.1f, std::exp (8.7) },
                                             CutoffCase { 200.0f, 0.0f, 22000.0 }));

TEST (FilterInsert, TypesPickTheirResponse)
{
    // A 10 kHz tone: the low-passes at about 665 Hz remove it, the high-passes keep it.
    struct Case { int type; bool passes; };

    for (const auto [type, passes] : { Case { 1, false }, Case { 2, true }, Case { 4, false }, Case { 5, true } })
    {
        SCOPED_TRACE ("filter type " + std::to_string (type));
        vxm::FilterInsert insert (type, 70.0f, 0.0f, 0.0f, rate48k);
        const auto peak = sinePeak (insert, 10000.0, rate48k, 9600);

        // The tone goes in with a peak of 0.5. The wide gap between 0.3 and 0.05 tells a low-pass
        // from a high-pass, but does not test how steep either one is.
        if (passes)
            EXPECT_GT (peak, 0.3f);
        else
            EXPECT_LT (peak, 0.05f);
    }
}

//==============================================================================
TEST (PhaserInsert, DepthZeroIsIdentity)
{
    for (const auto poles : { 0, 4, 18 })
    {
        SCOPED_TRACE ("poles " + std::to_string (poles));
        // The arguments are poles, depth, feedback, the lower and upper end of the sweep on the
        // cutoff scale, the position within it, and the sample rate. Feedback is high here, so the
        // loop has plenty to add if a depth of 0 let it through.
        vxm::PhaserInsert insert (poles, 0.0f, 0.9f, 20.0f, 120.0f, 0.3f, rate48k);
        Noise noise;

        for (int i = 0; i < 4800; ++i)
        {
            const auto inL = noise.next();
            const auto inR = noise.next();
            auto l = inL, r = inR;
            insert.process (l, r, sweep (i));
            ASSERT_EQ (l, inL);
            ASSERT_EQ (r, inR);
        }
    }
}

TEST (PhaserInsert, WithoutPolesTheChainPassesItsInput)
{
    // No stage, no feedback: the chain output is the input, added at full depth.
    vxm::PhaserInsert insert (0, 1.0f, 0.0f, 10.0f, 90.0f, 0.0f, rate48k);
    Noise noise;

    for (int i = 0; i < 1000; ++i)
    {
        const auto in = noise.next();
        auto l = in, r = -in;
        insert.process (l, r, 0.0f);
        // Output is input + depth x chain, so in + 1 x in. Doubling a float is exact, which is why
        // no tolerance is needed. The right channel gets the opposite sign, so mixing the channels
        // would show.
        ASSERT_EQ (l, 2.0f * in);
        ASSERT_EQ (r, -2.0f * in);
    }
}

TEST (PhaserInsert, StoredPoleCountsAreKeptToTheStages)
{
    // The limits are 0 ... 18: 19 is the first count beyond the top, -3 lies below the bottom, and
    // 12 has to stay as it is.
    struct Case { int stored; int used; };

    for (const auto [stored, used] : { Case { 100, 18 }, Case { 19, 18 }, Case { -3, 0 }, Case { 12, 12 } })
    {
        SCOPED_TRACE ("stored poles " + std::to_string (stored));
        vxm::PhaserInsert insert (stored, 0.8f, 0.5f, 30.0f, 100.0f, 0.0f, rate48k);
        vxm::PhaserInsert reference (used, 0.8f, 0.5f, 30.0f, 100.0f, 0.0f, rate48k);
        EXPECT_EQ (insert.getPoles(), used);
        // Equal pole counts alone would not prove equal sound, so both inserts also render the
        // same seeded noise under the sweep.
        expectSameRender (render (insert, 4800, true), render (reference, 4800, true));
    }
}

// Two stages without feedback cancel the input where each stage turns the phase by
// a quarter, at w = 2 atan(d), d being the sweep point as a fraction of Nyquist,
// at the host's rate.
TEST (PhaserInsert, PositionAndModulationPlaceTheNotch)
{
    const auto minScale = 60.0f, maxScale = 110.0f;
    // Scale 60 gives e^6, about 403 Hz, and scale 110 gives e^8.5, about 4915 Hz.
    const auto minHz = std::exp (3.0 + 0.05 * minScale), maxHz = std::exp (3.0 + 0.05 * maxScale);

    // The default rate lets most cases leave it out; those that name one show that the notch
    // follows the host's rate.
    struct Case { float position; float modulation; float sweepPoint; double rate = rate48k; };

    // The sweep point p + modulation is limited to -1 ... 1.
    for (const auto [position, modulation, sweepPoint, rate] : { Case { -1.0f, 0.0f, -1.0f }, Case { 0.0f, 0.0f, 0.0f },
                                                                 Case { 0.5f, -0.25f, 0.25f }, Case { 0.0f, 5.0f, 1.0f },
                                                                 Case { 0.5f, -3.0f, -1.0f }, Case { 0.0f, 0.0f, 0.0f, 44100.0 },
                                                                 Case { 0.5f, -0.25f, 0.25f, 96000.0 },
                                                                 Case { 0.0f, 5.0f, 1.0f, 96000.0 } })
    {
        SCOPED_TRACE ("position " + std::to_string (position) + ", modulation " + std::to_string (modulation) + " at "
                      + std::to_string (rate));
        const auto dMin = minHz / (rate / 2.0), dMax = maxHz / (rate / 2.0);
        // Maps the sweep point from -1 ... 1 onto dMin ... dMax in a straight line. At 48 kHz
        // these are about 0.0168 and 0.2048, so a sweep point of 0 gives d = 0.1108, and the next
        // line puts the notch at about 1686 Hz.
        const auto d = (sweepPoint + 1.0) / 2.0 * (dMax - dMin) + dMin;
        const auto notchHz = 2.0 * std::atan (d) * rate / juce::MathConstants<double>::twoPi;

        // The bindings are copied by name because a lambda cannot capture structured bindings
        // implicitly under C++17 rules.
        auto peakAt = [&, position = position, modulation = modulation, rate = rate] (double hz)
        {
            // A new insert for each probe tone, so nothing of the previous tone remains in the
            // stages.
            vxm::PhaserInsert insert (2, 1.0f, 0.0f, minScale, maxScale, position, rate);
            auto peak = 0.0f;
            // One second of tone at the case's own rate; the peak is taken from the last quarter,
            // after the stages have settled.
            const auto second = (int) rate;

            for (int i = 0; i < second; ++i)
            {
                auto l = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate);
                auto r = l;
                insert.process (l, r, modulation);

                if (i > second * 3 / 4)
                    peak = juce::jmax (peak, std::abs (l));
            }

            return peak;
        };

        // The tone has a peak of 0.5, so 0.005 means at least 40 dB of cancellation. The second
        // probe, at 2.5 times the notch, rules out an insert that is merely silent.
        EXPECT_LT (peakAt (notchHz), 0.005f) << "notch at " << notchHz << " Hz";
        EXPECT_GT (peakAt (notchHz * 2.5), 0.2f);
    }
}

//==============================================================================
TEST (ReverbInsert, SizeIsLimitedToOne)
{
    vxm::ReverbInsert full (1.0f, 0.7f, 0.5f, 0.4f, rate48k);
    const auto reference = render (full, 9600, false);

    // The first two cases pass the limit only through modulation, the third by its stored size
    // with no modulation at all. They must all match the unmodulated reverb of size 1.
    for (const auto& [size, modulation] : { std::pair { 0.5f, 0.9f }, std::pair { 0.2f, 3.0f }, std::pair { 4.0f, 0.0f } })
    {
        SCOPED_TRACE ("size " + std::to_string (size) + " modulation " + std::to_string (modulation));
        vxm::ReverbInsert insert (size, 0.7f, 0.5f, 0.4f, rate48k);
        // The default seed repeats the input of the reference render. render() itself cannot be
        // used, since it offers the sweep or 0 and this test needs a constant modulation.
        Noise noise;

        for (int i = 0; i < 9600; ++i)
        {
            auto l = noise.next();
            auto r = noise.next();
            insert.process (l, r, modulation);
            ASSERT_EQ (l, reference.left[(size_t) i]) << "at " << i;
            ASSERT_EQ (r, reference.right[(size_t) i]) << "at " << i;
        }
    }
}

TEST (ReverbInsert, StoredSettingsAreKeptToTheReverbsRanges)
{
    // A damping far above 1 would make the reverb's combs grow without bound.
    vxm::ReverbInsert high (0.9f, 2.0f, 40.0f, 3.0f, rate48k);
    vxm::ReverbInsert top (0.9f, 1.0f, 1.0f, 1.0f, rate48k);
    // The size of 0.9 is in range on both sides, so the other three settings alone are under test:
    // each has to be cut to 1 here and raised to 0 below. A full second gives a growing tail time
    // to show.
    expectSameRender (render (high, 48000, false), render (top, 48000, false));

    vxm::ReverbInsert low (0.9f, -1.0f, -2.0f, -0.5f, rate48k);
    vxm::ReverbInsert bottom (0.9f, 0.0f, 0.0f, 0.0f, rate48k);
    expectSameRender (render (low, 48000, false), render (bottom, 48000, false));
}

TEST (ReverbInsert, AddsATailToTheDrySignal)
{
    vxm::ReverbInsert insert (0.8f, 1.0f, 0.3f, 0.5f, rate48k);
    // A single unit pulse. l and r keep the output of that first call, so l can be checked after
    // the loop for the dry part.
    auto l = 1.0f, r = 1.0f;
    insert.process (l, r, 0.0f);

    auto tail = 0.0f;

    for (int i = 1; i < 24000; ++i)
    {
        auto sl = 0.0f, sr = 0.0f;
        insert.process (sl, sr, 0.0f);
        // Sums the energy of both channels after the pulse. The input is silent by now, so what is
        // counted comes from the reverb's own state.
        tail += sl * sl + sr * sr;
    }

    EXPECT_GT (l, 0.0f);
    EXPECT_GT (tail, 1.0e-4f);
}

//==============================================================================
// Whole samples of delay: t = time + 150 x modulation, limited to 0.01 ... 150 ms.
struct DelayCase
{
    float time;
    float modulation;
    double sampleRate;
    // time x rate / 1000 rounded down: 1 ms at 44100 Hz is 44.1 samples and gives 44.
    int expectedSamples;
};

class DelayInsertTime : public ::testing::TestWithParam<DelayCase> {};

TEST_P (DelayInsertTime, EchoesAfterTheTimeInWholeSamples)
{
    const auto [time, modulation, sampleRate, expected] = GetParam();
    const auto feedback = 0.5f, mix = 0.75f;
    vxm::DelayInsert insert (time, feedback, mix, false, sampleRate);

    std::vector<float> out;

    // Long enough for three echoes and a few samples after the third. With an expected delay of 0
    // it still leaves ten samples to check.
    for (int i = 0; i < 3 * expected + 10; ++i)
    {
        auto l = i == 0 ? 1.0f : 0.0f, r = 0.0f;
        insert.process (l, r, modulation);
        out.push_back (l);
    }

    // The modulation is constant over the loop, so the delay in use after the last sample is the
    // one that held throughout.
    EXPECT_EQ (insert.getCurrentDelaySamples(), expected);
    EXPECT_EQ (out[0], 1.0f);

    if (expected == 0)
    {
        // No line can be read at no delay: the note passes dry.
        for (size_t i = 1; i < out.size(); ++i)
            ASSERT_EQ (out[i], 0.0f) << "at " << i;
        return;
    }

    for (int i = 1; i < (int) out.size(); ++i)
    {
        // Mix applies once and feedback once per repeat, so the echoes stand at 0.75, 0.375 and
        // 0.1875. Between them the output must be 0, which also catches an echo that is one sample
        // early or late.
        const auto expectedLevel = i == expected ? mix : i == 2 * expected ? mix * feedback
                                 : i == 3 * expected ? mix * feedback * feedback : 0.0f;
        ASSERT_FLOAT_EQ (out[(size_t) i], expectedLevel) << "at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, DelayInsertTime,
                          ::testing::Values (DelayCase { 50.0f, 0.0f, 48000.0, 2400 },
                                             DelayCase { 150.0f, 0.0f, 48000.0, 7200 },
                                             DelayCase { 1.0f, 0.0f, 44100.0, 44 },
                                             DelayCase { 150.0f, 0.0f, 96000.0, 14400 },
                                             DelayCase { 50.0f, 0.5f, 48000.0, 6000 },   // 125 ms
                                             DelayCase { 100.0f, 1.0f, 48000.0, 7200 },  // limited to 150 ms
                                             DelayCase { 500.0f, 0.0f, 48000.0, 7200 },  // a stored time beyond the line
                                             DelayCase { 0.01f, 0.0f, 48000.0, 0 },      // 0.48 samples
                                             DelayCase { 50.0f, -1.0f, 48000.0, 0 })); // limited to 0.01 ms

TEST (DelayInsert, LineHoldsItsOwnMaximumOnly)
{
    // The line is sized by the 150 ms maximum and the rate, not by the 50 ms setting: 0.15 x 44100
    // is 6615 samples.
    EXPECT_EQ (vxm::DelayInsert (50.0f, 0.0f, 1.0f, false, 44100.0).getMaximumDelaySamples(), 6615);
    EXPECT_EQ (vxm::DelayInsert (50.0f, 0.0f, 1.0f, false, 48000.0).getMaximumDelaySamples(), 7200);
    EXPECT_EQ (vxm::DelayInsert (50.0f, 0.0f, 1.0f, false, 96000.0).getMaximumDelaySamples(), 14400);
    EXPECT_EQ (vxm::DelayInsert (50.0f, 0.0f, 1.0f, false, 192000.0).getMaximumDelaySamples(), 28800);
}

// The insert's short line must echo exactly like the send delay it replaces, with
// feedback, ping-pong and a delay that changes every sample.
TEST (DelayInsert, EchoesLikeTheSendDelay)
{
    for (const auto pingPong : { false, true })
    {
        // The last two values are above unity, where echoes grow instead of fading, so both delays
        // must also limit them in the same way.
        for (const auto feedback : { 0.0f, 0.7f, 1.1f, 1.5f })
        {
            SCOPED_TRACE (std::string ("ping-pong ") + (pingPong ? "on" : "off") + ", feedback "
                          + std::to_string (feedback));
            vxm::DelayInsert insert (40.0f, feedback, 1.0f, pingPong, rate48k);

            auto send = std::make_unique<vxm::Delay>();
            send->prepare (rate48k, 1);
            send->setFeedback (feedback);
            send->setPingPong (pingPong);

            Noise noise;

            for (int i = 0; i < 30000; ++i)
            {
                // The sweep runs three times as fast here and moves the time by up to 0.2 x 150 =
                // 30 ms. The delay thus travels between about 10 and 70 ms, or 480 and 3360
                // samples, ten times over in the loop.
                const auto modulation = 0.2f * sweep (i * 3);
                const auto t = juce::jlimit (0.01f, 150.0f, 40.0f + 150.0f * modulation);
                // Truncates to whole samples as the insert does. It has to be set before each
                // processSample(), or the send delay would lag the insert's modulation by one
                // sample.
                send->setDelay ((int) (t * rate48k / 1000.0));

                // Short bursts at different intervals on each side, with silence between them.
                // This way echoes are also compared while no dry signal covers them, and swapped
                // channels would show.
                const auto inL = i % 4000 < 20 ? noise.next() : 0.0f;
                const auto inR = i % 3000 < 10 ? noise.next() : 0.0f;
                float wetL, wetR;
                send->processSample (inL, inR, wetL, wetR);

                auto l = inL, r = inR;
                insert.process (l, r, modulation);
                // With a mix of 1 the insert's output is the dry input plus the full wet signal,
                // whereas the send delay returns the wet part alone.
                ASSERT_FLOAT_EQ (l, inL + wetL) << "at " << i;
                ASSERT_FLOAT_EQ (r, inR + wetR) << "at " << i;
            }
        }
    }
}

TEST (DelayInsert, PingPongAlternatesTheChannels)
{
    vxm::DelayInsert insert (10.0f, 0.5f, 1.0f, true, rate48k);
    const auto d = 480;
    std::vector<float> left, right;

    // One sample more than four delays, so that index 4 x d exists. 10 ms at 48 kHz makes d 480.
    for (int i = 0; i < 4 * d + 1; ++i)
    {
        auto l = i == 0 ? 1.0f : 0.0f, r = 0.0f;
        insert.process (l, r, 0.0f);
        left.push_back (l);
        right.push_back (r);
    }

    // The pulse enters on the left only. Its echoes go left, right, left, right at 1, 0.5, 0.25
    // and 0.125, halving with each pass through the feedback.
    EXPECT_FLOAT_EQ (left[d], 1.0f);
    EXPECT_FLOAT_EQ (right[d], 0.0f);
    EXPECT_FLOAT_EQ (left[2 * d], 0.0f);
    EXPECT_FLOAT_EQ (right[2 * d], 0.5f);
    EXPECT_FLOAT_EQ (left[3 * d], 0.25f);
    EXPECT_FLOAT_EQ (right[4 * d], 0.125f);
}

//==============================================================================
// The hold clock runs at e^(3 + 0.05 x) Hz, limited to 20 ... 44100 Hz, for
// x = rate + 122 x modulation limited to 32 ... 154.
struct CrushCase
{
    float rate;
    float modulation;
    double sampleRate;
    // Never more than the smaller of the host's rate and 44100, since at most one pair is captured
    // per sample.
    double capturesPerSecond;
};

class CrusherHold : public ::testing::TestWithParam<CrushCase> {};

TEST_P (CrusherHold, CapturesAtTheHoldRate)
{
    const auto [rate, modulation, sampleRate, capturesPerSecond] = GetParam();
    vxm::CrusherInsert insert (rate, sampleRate);
    Noise noise;
    int captures = 0;
    auto heldL = 0.0f, heldR = 0.0f;
    // One second of samples, so the plain count of captures equals the rate per second.
    const auto numSamples = (int) sampleRate;

    for (int i = 0; i < numSamples; ++i)
    {
        // The offsets put left in 0.75 ... 1.25 and right in -1.25 ... -0.75, clear of the 0 that
        // heldL and heldR start from.
        const auto inL = noise.next() + 1.0f; // never 0, so a capture is always visible
        const auto inR = noise.next() - 1.0f;
        auto l = inL, r = inR;
        insert.process (l, r, modulation);

        if (i == 0)
        {
            ASSERT_EQ (l, inL) << "the first pair is captured at once";
        }

        // A capture is recognised from outside: the output equals the current input on both sides.
        // In between, the output has to repeat the previous pair exactly, and both channels must
        // change together.
        if (l == inL && r == inR)
        {
            ++captures;
        }
        else
        {
            ASSERT_TRUE (l == heldL && r == heldR) << "held pair changed without a capture at " << i;
        }

        heldL = l;
        heldR = r;
    }

    // The allowance covers the capture at sample 0 and a fractional rate: 99.484 per second can
    // only show up as a whole number such as 99 or 100.
    EXPECT_NEAR (captures, capturesPerSecond, 2.0);
}

// Scale 154 would give e^10.7, about 44356 Hz, so the 44100 Hz limit decides there. A modulation
// of 1 carries 32 up to 154 and -1 carries 154 down to 32; -5 and the stored 10 end below the
// scale and are raised to 32.
INSTANTIATE_TEST_SUITE_P (Cases, CrusherHold,
                          ::testing::Values (CrushCase { 154.0f, 0.0f, 44100.0, 44100.0 }, // identity
                                             CrushCase { 154.0f, 0.0f, 48000.0, 44100.0 }, // about 91.9 %
                                             CrushCase { 154.0f, 0.0f, 96000.0, 44100.0 },
                                             CrushCase { 32.0f, 0.0f, 48000.0, 99.484 },   // e^4.6
                                             CrushCase { 100.0f, 0.0f, 48000.0, 2980.958 }, // e^8
                                             CrushCase { 32.0f, 1.0f, 44100.0, 44100.0 },
                                             CrushCase { 154.0f, -1.0f, 48000.0, 99.484 },
                                             CrushCase { 154.0f, -5.0f, 48000.0, 99.484 },
                                             CrushCase { 10.0f, 0.0f, 48000.0, 99.484 }));

TEST (CrusherInsert, TopRateAtTheHostRateIsIdentity)
{
    vxm::CrusherInsert insert (154.0f, 44100.0);
    Noise noise;

    // A whole second rather than a few samples, so that a rounding error building up in the hold
    // clock would show as a missed capture.
    for (int i = 0; i < 44100; ++i)
    {
        const auto inL = noise.next(), inR = noise.next();
        auto l = inL, r = inR;
        insert.process (l, r, 0.0f);
        ASSERT_EQ (l, inL);
        ASSERT_EQ (r, inR);
    }
}

//==============================================================================
// Note start on a pooled insert: one object per kind, prepared once, then for each
// note configured with the row's settings and reset. The previous note leaves other
// settings and a full state behind; the new note must not hear any of it.
struct Kind
{
    const char* name;
    // The insert comes without settings or a sample rate, as in a pool; prepare() has to run
    // before it processes.
    std::function<std::unique_ptr<vxm::InsertBase>()> makeDefault;
    std::function<std::unique_ptr<vxm::InsertBase> (double)> makeFresh;      // the note's settings
    std::function<void (vxm::InsertBase&)> configurePrevious;                // another row's settings
    // Must hold the same values as makeFresh, because the reuse test compares the two sample by
    // sample.
    std::function<void (vxm::InsertBase&)> configureNote;                    // the note's settings
};

template <typename Insert>
Insert& as (vxm::InsertBase& insert)
{
    // Unchecked cast: it holds only because each Kind's configure functions are given inserts made
    // by that same Kind.
    return static_cast<Insert&> (insert);
}

std::vector<Kind> kinds()
{
    using namespace vxm;
    // The order must match expectedTypes in TypesAndRatesOfTheKinds. The previous settings differ
    // audibly from the note's: the phaser goes from 18 poles to 10, the delay from 140 ms without
    // ping-pong to 30 ms with it.
    return {
        { "filter", [] { return std::make_unique<FilterInsert>(); },
          [] (double sr) { return std::make_unique<FilterInsert> (4, 80.0f, 0.7f, 0.3f, sr); },
          [] (InsertBase& i) { as<FilterInsert> (i).configure (4, 30.0f, 0.9f, 1.0f); },
          [] (InsertBase& i) { as<FilterInsert> (i).configure (4, 80.0f, 0.7f, 0.3f); } },
        { "phaser", [] { return std::make_unique<PhaserInsert>(); },
          [] (double sr) { return std::make_unique<PhaserInsert> (10, 0.8f, 0.7f, 30.0f, 100.0f, 0.2f, sr); },
          [] (InsertBase& i) { as<PhaserInsert> (i).configure (18, 1.0f, 0.95f, 5.0f, 130.0f, -0.5f); },
          [] (InsertBase& i) { as<PhaserInsert> (i).configure (10, 0.8f, 0.7f, 30.0f, 100.0f, 0.2f); } },
        { "reverb", [] { return std::make_unique<ReverbInsert>(); },
          [] (double sr) { return std::make_unique<ReverbInsert> (0.6f, 0.8f, 0.4f, 0.5f, sr); },
          [] (InsertBase& i) { as<ReverbInsert> (i).configure (1.0f, 0.0f, 0.0f, 1.0f); },
          [] (InsertBase& i) { as<ReverbInsert> (i).configure (0.6f, 0.8f, 0.4f, 0.5f); } },
        { "delay", [] { return std::make_unique<DelayInsert>(); },
          [] (double sr) { return std::make_unique<DelayInsert> (30.0f, 0.8f, 0.6f, true, sr); },
          [] (InsertBase& i) { as<DelayInsert> (i).configure (140.0f, 1.1f, 1.0f, false); },
          [] (InsertBase& i) { as<DelayInsert> (i).configure (30.0f, 0.8f, 0.6f, true); } },
        { "crusher", [] { return std::make_unique<CrusherInsert>(); },
          [] (double sr) { return std::make_unique<CrusherInsert> (90.0f, sr); },
          [] (InsertBase& i) { as<CrusherInsert> (i).configure (40.0f); },
          [] (InsertBase& i) { as<CrusherInsert> (i).configure (90.0f); } },
    };
}

// Feedback beyond the editor's ranges, from a hand-edited or fuzzed document:
// the echoes and the phaser's loop grow, but stay finite numbers within the
// send delay's line level, and the note goes on sounding.
TEST (InsertFeedback, LoopsAboveUnityStayWithinFiniteBounds)
{
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<vxm::InsertBase>()> make;
    };

    const Case cases[] {
        { "delay 1 ms, feedback 1.1", [] { return std::make_unique<vxm::DelayInsert> (1.0f, 1.1f, 1.0f, false, rate48k); } },
        { "delay 1 ms, feedback 1.1, ping-pong", [] { return std::make_unique<vxm::DelayInsert> (1.0f, 1.1f, 1.0f, true, rate48k); } },
        { "delay 150 ms, feedback 1.1", [] { return std::make_unique<vxm::DelayInsert> (150.0f, 1.1f, 1.0f, false, rate48k); } },
        { "phaser, feedback 1.5", [] { return std::make_unique<vxm::PhaserInsert> (8, 1.0f, 1.5f, 10.0f, 90.0f, 0.0f, rate48k); } },
        { "phaser, feedback -1.5, 18 poles", [] { return std::make_unique<vxm::PhaserInsert> (18, 1.0f, -1.5f, 10.0f, 90.0f, 0.5f, rate48k); } },
        { "phaser, feedback 1000", [] { return std::make_unique<vxm::PhaserInsert> (4, 1.0f, 1000.0f, 10.0f, 90.0f, 0.0f, rate48k); } },
    };

    // The most the line or loop may hold, plus the dry note and the mix of one.
    const float bound = 2.0f * vxm::Delay::maximumLineLevel + 1.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto insert = c.make();
        Noise noise;
        float peakAtEnd = 0.0f;
        int firstOutOfBounds = -1;

        // 200000 samples are about 4.2 s. A 1 ms loop repeats over 4000 times in that span, and a
        // gain of 1.1 without a limit would pass the largest float after fewer than 1000 repeats.
        // The loop stops at the first sample out of bounds.
        for (int i = 0; i < 200000 && firstOutOfBounds < 0; ++i)
        {
            auto left = noise.next(), right = noise.next();
            insert->process (left, right, 0.0f);

            // Written so that a NaN counts as out of bounds.
            if (! (std::abs (left) <= bound && std::abs (right) <= bound))
                firstOutOfBounds = i;

            // Looks at the last 1000 samples only. If the loop stopped before them, the peak stays
            // 0 and the second expectation fails as well.
            if (i >= 199000)
                peakAtEnd = std::max (peakAtEnd, std::abs (left));
        }

        EXPECT_EQ (firstOutOfBounds, -1);
        EXPECT_GT (peakAtEnd, 0.01f) << "the note fell silent";
    }
}

TEST (InsertReuse, TypesAndRatesOfTheKinds)
{
    const int expectedTypes[] = { vxm::InsertType::filter, vxm::InsertType::phaser, vxm::InsertType::reverb,
                                  vxm::InsertType::delay, vxm::InsertType::crush };
    int k = 0;

    for (const auto& kind : kinds())
    {
        SCOPED_TRACE (kind.name);
        auto insert = kind.makeDefault();
        // k walks through expectedTypes in step with kinds(), so a new kind needs an entry at the
        // same place in both.
        EXPECT_EQ (insert->getType(), expectedTypes[k++]);
        insert->prepare (96000.0);
        EXPECT_EQ (insert->getSampleRate(), 96000.0);
        EXPECT_EQ (kind.makeFresh (48000.0)->getSampleRate(), 48000.0);
    }
}

TEST (InsertReuse, ResetAtNoteStartSoundsLikeANewInsert)
{
    // Unmodulated, both notes hold the same modulation value, so whatever an insert
    // worked out for it must still follow the new note's settings.
    for (const auto& kind : kinds())
    {
        // Reset and configure must give the same result in either order: reset() may not depend on
        // the new settings being in place, and configure() may not leave behind anything that
        // reset() would have cleared.
        for (const auto resetFirst : { true, false })
        {
            for (const auto modulate : { true, false })
            {
                SCOPED_TRACE (std::string (kind.name) + (resetFirst ? ", reset then configure" : ", configure then reset")
                              + (modulate ? ", modulated" : ", unmodulated"));

                // Prepared at one rate, then the host changes it: the pool is prepared again.
                auto pooled = kind.makeDefault();
                pooled->prepare (44100.0);
                pooled->prepare (rate48k);

                kind.configurePrevious (*pooled);
                pooled->reset();
                // 12000 samples are longer than the previous delay of 140 ms, which is 6720
                // samples, so its line holds echoes by the end. The different seed keeps leftovers
                // from resembling the new note's input.
                render (*pooled, 12000, modulate, 99); // the previous note fills every piece of state

                if (resetFirst)
                {
                    pooled->reset();
                    kind.configureNote (*pooled);
                }
                else
                {
                    kind.configureNote (*pooled);
                    pooled->reset();
                }

                auto fresh = kind.makeFresh (rate48k);
                // The two renders may run in either order, since each has its own insert and its
                // own noise from the default seed.
                expectSameRender (render (*pooled, 24000, modulate), render (*fresh, 24000, modulate));
            }
        }
    }
}

TEST (InsertReuse, NoteStartAndProcessingAllocateNothing)
{
    if (! AllocationCount::available)
        GTEST_SKIP() << "the sanitizer owns the allocator";

    for (const auto& kind : kinds())
    {
        SCOPED_TRACE (kind.name);
        auto pooled = kind.makeDefault();
        pooled->prepare (rate48k);
        // Created before the counter starts, because the vector's own memory would otherwise be
        // counted. It holds 1024 pairs, left and right in turn.
        std::vector<float> samples (2048);

        for (auto& s : samples)
            s = 0.1f;

        // From here on nothing in the loop may allocate, including the test's own code.
        AllocationCount count;

        // The settings alternate between the note's, the previous note's and the note's again, so
        // changing over in both directions is covered.
        for (int note = 0; note < 3; ++note)
        {
            (note % 2 == 0 ? kind.configureNote : kind.configurePrevious) (*pooled);
            pooled->reset();

            for (size_t i = 0; i + 1 < samples.size(); i += 2)
                pooled->process (samples[i], samples[i + 1], sweep ((int) i));
        }

        EXPECT_EQ (count.seen(), 0);
    }
}

// Guards the counter itself: building an insert does allocate, through operator new
// (the ladder's state) and through malloc (the reverb's buffers), and both are seen.
TEST (InsertReuse, TheCounterSeesAllocations)
{
    if (! AllocationCount::available)
        GTEST_SKIP() << "the sanitizer owns the allocator";

    for (const auto& kind : kinds())
    {
        if (std::string (kind.name) == "phaser" || std::string (kind.name) == "crusher")
            continue; // no memory beyond the object, which the test's own make_unique takes

        SCOPED_TRACE (kind.name);
        // Declared outside the counted block, so the insert outlives the counter and its release
        // is not part of the measurement.
        std::unique_ptr<vxm::InsertBase> fresh;
        long seen = 0;
        {
            AllocationCount count;
            fresh = kind.makeFresh (rate48k);
            // Read before the expectation runs, so that anything the test framework allocates
            // stays out of the count.
            seen = count.seen();
        }
        // One allocation belongs to make_unique for the object itself, so only a count above 1
        // shows that the insert's own memory was seen.
        EXPECT_GT (seen, 1);
    }

    // Volatile keeps the compiler from removing the malloc and free pair as unused, which would
    // leave nothing to count.
    void* volatile block = nullptr;
    long seen = 0;
    {
        AllocationCount count;
        block = std::malloc (64);
        seen = count.seen();
    }
    std::free (block);
    EXPECT_EQ (seen, 1);
}
} // namespace

//==============================================================================
// A voice hands its insert a run of pairs at a time: that must sound exactly
// like handing them over one by one, with the modulation moving inside the run.
TEST (InsertBlocks, ARunSoundsExactlyLikeSinglePairs)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<vxm::InsertBase>()> make;
    };

    const Case cases[] {
        { "filter", [] { return std::make_unique<vxm::FilterInsert> (4, 70.0f, 0.6f, 0.3f, 48000.0); } },
        { "phaser", []
          {
              auto phaser = std::make_unique<vxm::PhaserInsert>();
              phaser->prepare (48000.0);
              phaser->configure (6, 0.8f, 0.5f, 200.0f, 4000.0f, 0.3f);
              return std::unique_ptr<vxm::InsertBase> (std::move (phaser));
          } },
        { "reverb", [] { return std::make_unique<vxm::ReverbInsert> (0.6f, 0.8f, 0.4f, 0.5f, 48000.0); } },
        { "delay", [] { return std::make_unique<vxm::DelayInsert> (30.0f, 0.6f, 0.5f, true, 48000.0); } },
        { "crusher", [] { return std::make_unique<vxm::CrusherInsert> (0.4f, 48000.0); } },
    };

    constexpr int numSamples = 4000;
    // Noise on the left and a sine on the right, so swapped or shared channels would show. The
    // modulation is 0 up to sample 1500, steps to 0.25 and moves from 2500 on.
    std::vector<float> left (numSamples), right (numSamples), modulation (numSamples);
    juce::Random random (5);

    for (int i = 0; i < numSamples; ++i)
    {
        left[(size_t) i] = random.nextFloat() - 0.5f;
        right[(size_t) i] = 0.5f * std::sin ((float) i * 0.03f);
        // Still for stretches, then moving: both kinds of run.
        modulation[(size_t) i] = i < 1500 ? 0.0f : (i < 2500 ? 0.25f : 0.3f * std::sin ((float) i * 0.01f));
    }

    for (const auto& c : cases)
    {
        // Two inserts with equal settings, one for each way of feeding them, so neither starts
        // with the other's state.
        auto single = c.make();
        auto runs = c.make();
        auto singleLeft = left, singleRight = right, runLeft = left, runRight = right;

        for (int i = 0; i < numSamples; ++i)
            single->process (singleLeft[(size_t) i], singleRight[(size_t) i], modulation[(size_t) i]);

        // Run lengths go 1, 4, 13, 40, 121, 364, 75 and so on, never above 509, so runs end at
        // irregular places. The run from 1412 to 1706 contains the modulation step at 1500. start
        // moves on by the old length before the next one is worked out.
        for (int start = 0, length = 1; start < numSamples; start += length, length = length * 3 % 509 + 1)
        {
            // Cuts the last run to the samples that are left, so processBlock() never reads past
            // the end of the vectors.
            const auto n = std::min (length, numSamples - start);
            runs->processBlock (runLeft.data() + start, runRight.data() + start, modulation.data() + start, n);
        }

        EXPECT_EQ (runLeft, singleLeft) << c.name;
        EXPECT_EQ (runRight, singleRight) << c.name;
        // Without this, an insert that passed its input untouched in both ways would satisfy the
        // comparison.
        EXPECT_NE (singleLeft, left) << c.name << " changed nothing";
    }
}

// Two voices' filter or phaser inserts run side by side: each must sound
// exactly as it does alone, whatever the other's settings, under a modulation
// that holds still and then moves.
TEST (InsertBlocks, InsertsInPairsSoundLikeEachAlone)
{
    using Make = std::function<std::unique_ptr<vxm::InsertBase>()>;

    // The inner lambda copies the settings, because it is called long after the outer one has
    // returned.
    const auto filter = [] (int type, float freq, float res, float drive) -> Make
    { return [=] { return std::make_unique<vxm::FilterInsert> (type, freq, res, drive, 48000.0); }; };

    const auto phaser = [] (int poles, float depth, float feedback, float position) -> Make
    { return [=] { return std::make_unique<vxm::PhaserInsert> (poles, depth, feedback, 20.0f, 110.0f, position, 48000.0); }; };

    struct Case
    {
        const char* name;
        // Makers rather than finished inserts, since each case needs two equal copies: one to run
        // alone and one to run in the pair.
        Make first, second;
    };

    const Case cases[] {
        { "LP24 beside HP12", filter (4, 70.0f, 0.6f, 0.3f), filter (1, 95.0f, 0.1f, 0.9f) },
        { "BP12 beside BP24", filter (2, 40.0f, 0.9f, 0.0f), filter (6, 120.0f, 0.4f, 0.5f) },
        { "a filter beside one that passes its pair", filter (3, 80.0f, 0.5f, 0.2f), filter (0, 80.0f, 0.5f, 0.2f) },
        { "phasers of twelve poles", phaser (12, 0.8f, 0.7f, 0.0f), phaser (12, 1.0f, -0.5f, 0.4f) },
        { "phasers of seventeen poles", phaser (17, 0.5f, 0.3f, -0.6f), phaser (17, 0.9f, 0.9f, 0.2f) },
        { "phasers of different pole counts", phaser (4, 0.8f, 0.6f, 0.0f), phaser (9, 0.7f, 0.2f, 0.1f) },
    };

    constexpr int numSamples = 3000;
    std::vector<float> modulation (numSamples);
    std::array<std::vector<float>, 4> input; // first left, first right, second left, second right
    juce::Random random (11);

    for (auto& channel : input)
        channel.resize (numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        for (auto& channel : input)
            channel[(size_t) i] = random.nextFloat() - 0.5f;

        modulation[(size_t) i] = i < 1000 ? 0.0f : 0.4f * std::sin ((float) i * 0.003f);
    }

    // The kind of the first insert chooses the pair routine. The second must be of the same kind:
    // the cast to a reference throws std::bad_cast otherwise. Both share one modulation, and io is
    // changed in place.
    const auto pairOf = [] (vxm::InsertBase& first, vxm::InsertBase& second, std::array<std::vector<float>, 4>& io,
                            const float* mod, int start, int n)
    {
        const auto at = [&] (size_t c) { return io[c].data() + start; };

        if (auto* f = dynamic_cast<vxm::FilterInsert*> (&first))
            vxm::FilterInsert::processBlockPair (*f, at (0), at (1), dynamic_cast<vxm::FilterInsert&> (second), at (2),
                                                 at (3), mod + start, n);
        else
            vxm::PhaserInsert::processBlockPair (dynamic_cast<vxm::PhaserInsert&> (first), at (0), at (1),
                                                 dynamic_cast<vxm::PhaserInsert&> (second), at (2), at (3), mod + start, n);
    };

    for (const auto& c : cases)
    {
        auto aloneFirst = c.first(), aloneSecond = c.second(), pairedFirst = c.first(), pairedSecond = c.second();
        auto alone = input, paired = input;

        // The lone inserts take all 3000 samples in one call, while the pairs below go in short
        // runs. Equal output therefore also shows that the state carries over from run to run.
        aloneFirst->processBlock (alone[0].data(), alone[1].data(), modulation.data(), numSamples);
        aloneSecond->processBlock (alone[2].data(), alone[3].data(), modulation.data(), numSamples);

        // Run lengths go 1, 6, 31, 156, 179, 294 and so on, never above 301, and the last is cut
        // to what remains.
        for (int start = 0, length = 1; start < numSamples; start += length, length = length * 5 % 301 + 1)
            pairOf (*pairedFirst, *pairedSecond, paired, modulation.data(), start, std::min (length, numSamples - start));

        for (size_t channel = 0; channel < 4; ++channel)
            EXPECT_EQ (paired[channel], alone[channel]) << c.name << ", channel " << channel;

        // Checks the first insert only, because the second may be a filter of type 0, whose output
        // equals its input.
        EXPECT_NE (alone[0], input[0]) << c.name << ": the first insert changed nothing";
    }
}
