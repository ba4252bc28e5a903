// The send and insert delay, measured by its impulse response.

#include "dsp/Delay.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace
{
// From the start of the run, every line comes from fresh pages of its own and
// goes back to the system when freed: a line freed by one test would otherwise
// be handed to the next already resident, hiding whether prepare touches it.
const int linesOnFreshPages = mallopt (M_MMAP_THRESHOLD, 1 << 20);

struct StereoSignal
{
    std::vector<float> left, right;
};

/** Feeds an impulse on the left (and optionally the right) at sample 0, then silence. */
StereoSignal renderImpulse (vxm::Delay& delay, int numSamples, float rightImpulse = 0.0f)
{
    StereoSignal out { std::vector<float> ((size_t) numSamples), std::vector<float> ((size_t) numSamples) };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto first = i == 0;
        delay.processSample (first ? 1.0f : 0.0f, first ? rightImpulse : 0.0f,
                             out.left[(size_t) i], out.right[(size_t) i]);
    }

    return out;
}

/** Every sample that is not listed must be silent. */
void expectOnlyEchoes (const std::vector<float>& channel, const std::vector<std::pair<int, float>>& echoes, const char* name)
{
    std::vector<float> expected (channel.size(), 0.0f);

    for (auto [position, level] : echoes)
        expected[(size_t) position] = level;

    for (size_t i = 0; i < channel.size(); ++i)
        ASSERT_FLOAT_EQ (channel[i], expected[i]) << name << " at sample " << i;
}

std::unique_ptr<vxm::Delay> makeDelay (int samples, float feedback, bool pingPong)
{
    auto delay = std::make_unique<vxm::Delay>();
    delay->prepare (48000.0, 512);
    delay->setDelay (samples);
    delay->setFeedback (feedback);
    delay->setPingPong (pingPong);
    return delay;
}

struct EchoCase
{
    int delaySamples;
    float feedback;
};

class StereoDelayEchoes : public ::testing::TestWithParam<EchoCase> {};

TEST_P (StereoDelayEchoes, RepeatAtMultiplesOfTheDelayScaledByTheFeedback)
{
    const auto [d, f] = GetParam();
    auto delay = makeDelay (d, f, false);
    const auto out = renderImpulse (*delay, 4 * d + 1, 0.5f);

    std::vector<std::pair<int, float>> left, right;
    auto level = 1.0f;

    for (int k = 1; k <= 4; ++k, level *= f)
    {
        if (level == 0.0f)
            break;

        left.push_back ({ k * d, level });
        right.push_back ({ k * d, 0.5f * level });
    }

    expectOnlyEchoes (out.left, left, "left");
    expectOnlyEchoes (out.right, right, "right");
}

INSTANTIATE_TEST_SUITE_P (Cases, StereoDelayEchoes,
                          ::testing::Values (EchoCase { 1, 0.5f },
                                             EchoCase { 7, 0.9f },
                                             EchoCase { 480, 1.0f },
                                             EchoCase { 100, 0.0f },  // one echo only
                                             EchoCase { 50, 1.1f })); // each echo louder

class StereoDelayPingPong : public ::testing::TestWithParam<EchoCase> {};

TEST_P (StereoDelayPingPong, BouncesBetweenTheChannels)
{
    const auto [d, f] = GetParam();
    auto delay = makeDelay (d, f, true);
    const auto out = renderImpulse (*delay, 4 * d + 1);

    std::vector<std::pair<int, float>> left, right;
    auto level = 1.0f;

    for (int k = 1; k <= 4 && level != 0.0f; ++k, level *= f)
        (k % 2 == 1 ? left : right).push_back ({ k * d, level });

    expectOnlyEchoes (out.left, left, "left");
    expectOnlyEchoes (out.right, right, "right");
}

INSTANTIATE_TEST_SUITE_P (Cases, StereoDelayPingPong,
                          ::testing::Values (EchoCase { 1, 0.5f },
                                             EchoCase { 33, 0.8f },
                                             EchoCase { 2400, 1.0f },
                                             EchoCase { 20, 0.0f }));

// The owners turn note divisions into whole samples; the line must hold those
// exactly, however long they are.
struct SyncedCase
{
    double bpm;
    double sampleRate;
    const char* division;
    int samples; // that division at the tempo, truncated
};

class StereoDelaySynced : public ::testing::TestWithParam<SyncedCase> {};

TEST_P (StereoDelaySynced, EchoLandsOnTheDivision)
{
    const auto c = GetParam();
    vxm::Delay delay;
    delay.prepare (c.sampleRate, 512);
    delay.setDelay (c.samples);
    delay.setFeedback (0.5f);
    delay.setPingPong (false);

    const auto out = renderImpulse (delay, 2 * c.samples + 1);
    expectOnlyEchoes (out.left, { { c.samples, 1.0f }, { 2 * c.samples, 0.5f } }, c.division);
}

INSTANTIATE_TEST_SUITE_P (Cases, StereoDelaySynced,
                          ::testing::Values (SyncedCase { 120.0, 48000.0, "1/16", 6000 },
                                             SyncedCase { 120.0, 48000.0, "3/16 triplet", 12000 },
                                             SyncedCase { 90.0, 44100.0, "2/16 dotted", 22050 },
                                             SyncedCase { 140.0, 48000.0, "4/16", 20571 },
                                             SyncedCase { 60.0, 96000.0, "32/16 dotted", 1152000 }));

TEST (StereoDelay, LimitsItsSettings)
{
    {
        SCOPED_TRACE ("a delay beyond sixty seconds at 44.1 kHz stops there");
        auto delay = makeDelay (3000000, 0.0f, false);
        const auto out = renderImpulse (*delay, vxm::Delay::maximumDelaySamples + 10);
        expectOnlyEchoes (out.left, { { vxm::Delay::maximumDelaySamples, 1.0f } }, "left");
    }

    for (const auto samples : { 0, -5 })
    {
        SCOPED_TRACE ("a delay of " + std::to_string (samples) + " reads the oldest slot, so nothing passes");
        auto delay = makeDelay (samples, 1.0f, false);
        const auto out = renderImpulse (*delay, 2000);
        expectOnlyEchoes (out.left, {}, "left");
    }

    {
        SCOPED_TRACE ("feedback 1.5 acts as 1.1");
        auto delay = makeDelay (10, 1.5f, false);
        const auto out = renderImpulse (*delay, 31);
        expectOnlyEchoes (out.left, { { 10, 1.0f }, { 20, 1.1f }, { 30, 1.1f * 1.1f } }, "left");
    }

    {
        SCOPED_TRACE ("feedback -0.2 acts as 0");
        auto delay = makeDelay (10, -0.2f, false);
        const auto out = renderImpulse (*delay, 31);
        expectOnlyEchoes (out.left, { { 10, 1.0f } }, "left");
    }
}

TEST (StereoDelay, ChangesApplyAtTheNextSample)
{
    auto delay = makeDelay (10, 0.5f, false);
    std::vector<float> left (41), right (41);

    for (size_t i = 0; i < left.size(); ++i)
    {
        if (i == 15)
            delay->setPingPong (true); // the echo already in the left line stays there

        delay->processSample (i == 0 ? 1.0f : 0.0f, 0.0f, left[i], right[i]);
    }

    expectOnlyEchoes (left, { { 10, 1.0f }, { 20, 0.5f }, { 40, 0.125f } }, "left");
    expectOnlyEchoes (right, { { 30, 0.25f } }, "right");

    // A shorter delay set while the impulse travels reads it out earlier.
    auto shortened = makeDelay (100, 0.0f, false);
    std::vector<float> out (200), unused (200);

    for (size_t i = 0; i < out.size(); ++i)
    {
        if (i == 50)
            shortened->setDelay (60);

        shortened->processSample (i == 0 ? 1.0f : 0.0f, 0.0f, out[i], unused[i]);
    }

    expectOnlyEchoes (out, { { 60, 1.0f } }, "shortened");
}

TEST (StereoDelay, PrepareSilencesTheLine)
{
    auto delay = makeDelay (100, 0.9f, true);
    renderImpulse (*delay, 150, 1.0f);

    delay->prepare (44100.0, 256);
    float left = 0.0f, right = 0.0f;

    for (int i = 0; i < 1000; ++i)
    {
        delay->processSample (0.0f, 0.0f, left, right);
        ASSERT_EQ (left, 0.0f) << i;
        ASSERT_EQ (right, 0.0f) << i;
    }
}
/** Bytes of this process's memory that are resident now. */
long long residentBytes()
{
    long long pages = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> pages >> resident;
    return resident * (long long) sysconf (_SC_PAGESIZE);
}

TEST (StereoDelay, TheLineIsResidentFromPrepareAndDoesNotGrowWhilePlaying)
{
    vxm::Delay delay;
    delay.prepare (44100.0, 256);
    delay.setDelay (vxm::Delay::maximumDelaySamples);
    delay.setFeedback (0.5f);

    // Three seconds written into the line reach some 1 MB of it; a line whose
    // pages are first touched as the echo reaches them would grow by that much
    // on the audio thread.
    const auto before = residentBytes();
    float left = 0.0f, right = 0.0f;

    for (int i = 0; i < 3 * 44100; ++i)
        delay.processSample (0.25f, -0.25f, left, right);

    EXPECT_LT (residentBytes() - before, 256 * 1024);
}
} // namespace

