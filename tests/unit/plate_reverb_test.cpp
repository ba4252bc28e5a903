// The plate send: its line layout, when its output starts, and how its tail dies.

#include "dsp/PlateReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vxm
{
/** Reads the plate's line layout, which no output shows directly. */
struct PlateReverbInspector
{
    static const PlateReverb::DelayLine& predelayLine (const PlateReverb& p) { return p.predelayLine; }
    static const PlateReverb::AllPass& diffuser (const PlateReverb& p, size_t i) { return p.diffusers[i]; }
    static const PlateReverb::TankHalf& left (const PlateReverb& p) { return p.left; }
    static const PlateReverb::TankHalf& right (const PlateReverb& p) { return p.right; }
};
} // namespace vxm

namespace
{
using vxm::PlateReverb;
using vxm::PlateReverbInspector;

// Size 2 (the full tank), decay 0.5, no predelay, the filters wide open.
std::unique_ptr<PlateReverb> makePlate (double sampleRate, float size = 2.0f, float decay = 0.5f, float predelay = 0.0f)
{
    auto plate = std::make_unique<PlateReverb>();
    plate->prepare (sampleRate);
    plate->setParameters (size, decay, predelay, 20000.0f, 20000.0f);
    return plate;
}

/** An impulse on the left at sample 0, then silence, processed in blocks of 512. */
juce::AudioBuffer<float> renderImpulse (PlateReverb& plate, int numSamples)
{
    juce::AudioBuffer<float> out (2, numSamples);
    out.clear();
    out.setSample (0, 0, 1.0f);

    for (int start = 0; start < numSamples; start += 512)
    {
        juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, start, juce::jmin (512, numSamples - start));
        plate.process (block);
    }

    return out;
}

int firstAudibleSample (const juce::AudioBuffer<float>& buffer, int channel)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (channel, i)) > 1.0e-4f)
            return i;

    return -1;
}

TEST (PlateReverb, LinesAt44100Hz)
{
    const auto plate = makePlate (44100.0);

    const auto& predelay = PlateReverbInspector::predelayLine (*plate);
    EXPECT_EQ (predelay.getLength(), 4410);
    EXPECT_EQ (predelay.getBufferSize(), 8192);

    const int diffuserLengths[] { 211, 159, 562, 411 };
    const float diffuserGains[] { 0.75f, 0.75f, 0.625f, 0.625f };

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (PlateReverbInspector::diffuser (*plate, i).line.getLength(), diffuserLengths[i]) << "diffuser " << i;
        EXPECT_FLOAT_EQ (PlateReverbInspector::diffuser (*plate, i).gain, diffuserGains[i]) << "diffuser " << i;
    }

    struct HalfCase
    {
        const char* name;
        const PlateReverb::TankHalf& half;
        int baseLength1, allPass1Line, delay1, allPass2, delay2;
    };

    for (const auto& c : { HalfCase { "left", PlateReverbInspector::left (*plate), 1992, 2016, 13197, 5335, 11025 },
                           HalfCase { "right", PlateReverbInspector::right (*plate), 2691, 2715, 12498, 7872, 9374 } })
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.half.baseLength1, c.baseLength1);
        EXPECT_NEAR (c.half.excursion, 23.709f, 0.001f);
        EXPECT_EQ (c.half.allPass1.line.getLength(), c.allPass1Line);
        EXPECT_EQ (c.half.delay1.getLength(), c.delay1);
        EXPECT_EQ (c.half.allPass2.line.getLength(), c.allPass2);
        EXPECT_EQ (c.half.delay2.getLength(), c.delay2);
        EXPECT_FLOAT_EQ (c.half.allPass1.gain, -0.7f);

        // Every line can be read back over its whole length.
        for (const auto* line : { &c.half.allPass1.line, &c.half.delay1, &c.half.allPass2.line, &c.half.delay2 })
            EXPECT_GE (line->getBufferSize(), line->getLength() + 2);
    }
}

TEST (PlateReverb, DecaySetsTheSecondAllPassGains)
{
    const std::pair<float, float> cases[] { { 0.0f, 0.25f }, { 0.2f, 0.35f }, { 0.35f, 0.5f }, { 1.0f, 0.5f }, { -1.0f, 0.25f } };

    for (const auto [decay, gain] : cases)
    {
        const auto plate = makePlate (48000.0, 2.0f, decay);
        EXPECT_FLOAT_EQ (PlateReverbInspector::left (*plate).allPass2.gain, gain) << "decay " << decay;
        EXPECT_FLOAT_EQ (PlateReverbInspector::right (*plate).allPass2.gain, gain) << "decay " << decay;
        EXPECT_FLOAT_EQ (PlateReverbInspector::left (*plate).decay, juce::jlimit (0.0f, 0.99999988f, decay));
    }
}

TEST (PlateReverb, DelayLineReadsBackWhatWasWritten)
{
    PlateReverb::DelayLine line;
    line.setLength (6); // buffer of 8

    for (int i = 1; i <= 20; ++i)
        line.write ((float) i); // the last eight kept: 13 ... 20

    const std::pair<float, float> reads[] { { 0.0f, 20.0f }, { 1.0f, 19.0f }, { 2.25f, 17.75f }, { 6.0f, 14.0f }, { 6.5f, 13.5f } };

    for (const auto [d, expected] : reads)
        EXPECT_FLOAT_EQ (line.read (d), expected) << "read (" << d << ")";

    EXPECT_FLOAT_EQ (line.readThenWrite (0.0f, 21.0f), 20.0f);
    EXPECT_FLOAT_EQ (line.read (0.0f), 21.0f);
}

// The output starts where the shortest tap into the tank first sees the input:
// one sample of predelay line even at predelay 0, the predelay itself, then the
// first tap (266 and 353 reference samples on the left and right, scaled by rate
// and size): as long after the impulse in time at every rate.
struct OnsetCase
{
    float size;
    float predelaySeconds;
    int left, right; // first audible sample
    double rate = 44100.0;
};

class PlateReverbOnset : public ::testing::TestWithParam<OnsetCase> {};

TEST_P (PlateReverbOnset, StartsAfterPredelayAndFirstTap)
{
    const auto c = GetParam();
    const auto plate = makePlate (c.rate, c.size, 0.5f, c.predelaySeconds);
    const auto out = renderImpulse (*plate, 8192);

    EXPECT_EQ (firstAudibleSample (out, 0), c.left);
    EXPECT_EQ (firstAudibleSample (out, 1), c.right);
}

INSTANTIATE_TEST_SUITE_P (Cases, PlateReverbOnset,
                          ::testing::Values (OnsetCase { 0.0f, 0.0f, 1, 1 },          // every tap reads the newest sample
                                             OnsetCase { 0.0f, 0.01f, 442, 442 },
                                             OnsetCase { 0.0f, 0.1f, 4411, 4411 },
                                             OnsetCase { 0.0f, 0.3f, 4411, 4411 },    // predelay stops at 0.1 s
                                             OnsetCase { 2.0f, 0.0f, 395, 524 },
                                             OnsetCase { 2.0f, 0.05f, 395 + 2205, 524 + 2205 },
                                             OnsetCase { 1.0f, 0.0f, 198, 262 },
                                             // 266 and 353 × 48000 / 29761: 429.02 and 569.34
                                             OnsetCase { 2.0f, 0.0f, 430, 570, 48000.0 },
                                             OnsetCase { 2.0f, 0.05f, 430 + 2400, 570 + 2400, 48000.0 },
                                             // × 96000 / 29761: 858.04 and 1138.67
                                             OnsetCase { 0.0f, 0.01f, 961, 961, 96000.0 },
                                             OnsetCase { 2.0f, 0.0f, 859, 1139, 96000.0 },
                                             OnsetCase { 1.0f, 0.05f, 430 + 4800, 570 + 4800, 96000.0 }));

// An impulse leaves a tail that stays finite and dies away for any decay below 1.
struct TailCase
{
    float decay;
    float size;
    float dampingHz;
    int seconds;
    float lastToFirstPeak; // the last second's peak over the first second's, at most
};

class PlateReverbTail : public ::testing::TestWithParam<TailCase> {};

TEST_P (PlateReverbTail, IsFiniteAndDecays)
{
    const auto c = GetParam();
    constexpr auto rate = 44100;
    auto plate = std::make_unique<PlateReverb>();
    plate->prepare (rate);
    plate->setParameters (c.size, c.decay, 0.0f, 12000.0f, c.dampingHz);

    const auto out = renderImpulse (*plate, c.seconds * rate);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << "channel " << ch << " sample " << i;

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto first = out.getMagnitude (ch, 0, rate);
        const auto last = out.getMagnitude (ch, out.getNumSamples() - rate, rate);
        EXPECT_GT (first, 0.01f) << "channel " << ch;
        EXPECT_LE (last, first * c.lastToFirstPeak) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, PlateReverbTail,
                          ::testing::Values (TailCase { 0.0f, 2.0f, 20000.0f, 3, 1.0e-4f },
                                             TailCase { 0.5f, 1.0f, 20000.0f, 8, 1.0e-6f },
                                             TailCase { 0.7f, 2.0f, 6000.0f, 12, 1.0e-4f },
                                             TailCase { 0.95f, 2.0f, 20000.0f, 20, 0.1f }));

// The tank's lines scale with the rate, so a decay setting gives the same
// reverb time everywhere: over the tail's second and third seconds the level
// falls by as many decibels at 44.1, 48 and 96 kHz.
TEST (PlateReverb, TheTailDiesAtThePaceOfItsDecayAtEveryRate)
{
    const auto fallOverASecond = [] (double rate)
    {
        auto plate = std::make_unique<PlateReverb>();
        plate->prepare (rate);
        plate->setParameters (2.0f, 0.7f, 0.0f, 12000.0f, 6000.0f);
        const auto second = (int) rate;
        const auto out = renderImpulse (*plate, 3 * second);
        const auto earlier = out.getRMSLevel (0, second, second) + out.getRMSLevel (1, second, second);
        const auto later = out.getRMSLevel (0, 2 * second, second) + out.getRMSLevel (1, 2 * second, second);
        return juce::Decibels::gainToDecibels (later / earlier);
    };

    const auto at44k = fallOverASecond (44100.0);
    EXPECT_LT (at44k, -6.0) << "the tail dies away";

    for (const auto rate : { 48000.0, 96000.0 })
        EXPECT_NEAR (fallOverASecond (rate), at44k, 0.5) << rate;
}

TEST (PlateReverb, DecayAtItsTopRingsOnWithoutGrowing)
{
    auto plate = makePlate (48000.0, 2.0f, 1.0f);
    const auto out = renderImpulse (*plate, 30 * 48000);

    const auto early = out.getMagnitude (0, 0, 48000);
    const auto late = out.getMagnitude (0, out.getNumSamples() - 48000, 48000);

    EXPECT_TRUE (std::isfinite (late));
    EXPECT_GT (late, early * 0.01f) << "hardly any loss in the tank";
    EXPECT_LT (late, early * 2.0f);
}

TEST (PlateReverb, ProcessBeforePrepareLeavesTheBufferAlone)
{
    PlateReverb plate;
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (1, 3, 0.5f);

    plate.process (buffer);

    EXPECT_EQ (buffer.getSample (1, 3), 0.5f);
    EXPECT_EQ (buffer.getMagnitude (0, 0, 64), 0.0f);
}
} // namespace
