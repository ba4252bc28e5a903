// The stretch voice rendering generated samples: grain lengths and jumps for
// windows, flux and speeds; the pitch held while the speed changes; the six
// stretched modes heard and followed on a ramp; crossfaded and hard grain
// jumps; saturation; non-finite values kept out; a voice without data still
// finishing; and rendering without allocation.

#include "engine/StretchNote.h"
#include "tests/common/AllocationCounter.h"
#include "tests/common/GeneratedVoiceData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using namespace vxmtest;

struct StretchSettings
{
    int playMode = 6;
    juce::int64 start = 0; // the row's region [start, end), in frames
    juce::int64 end = -1;  // -1: the whole sample
    double flux = 100.0;
    double speed = 1.0;
    int loopLength = 1000;
    double loopFade = 0.0;
};

/** What note setup leaves in a stretch voice (no start offset): the common
    setup with mode 7 the reverse one, and the row's speed and flux. */
void setUpStretchVoice (vxm::StretchNote& voice, const std::shared_ptr<vxm::AudioData>& data,
                        const StretchSettings& settings)
{
    voice.playMode = settings.playMode;
    voice.speed = settings.speed;
    voice.flux = settings.flux;
    writeNoteSetup (voice, data, settings.playMode == 7, settings.start, settings.end, settings.loopLength,
                    settings.loopFade);
}

/** The frame a ramp sample was read from (see rampData). */
long rampFrame (float value)
{
    return std::lround (value * 10000.0);
}

float peakOf (const std::vector<float>& samples, size_t from = 0, size_t to = std::numeric_limits<size_t>::max())
{
    float peak = 0.0f;

    for (auto i = from; i < std::min (to, samples.size()); ++i)
        peak = std::max (peak, std::abs (samples[i]));

    return peak;
}

TEST (StretchVoice, GrainLengthsAndJumps)
{
    // The grain start after a given jump; jumps come every grain length output
    // samples (every sample for a grain length of 0).
    struct Checkpoint
    {
        int jump;
        juce::int64 grainStart;
        bool playing;
    };

    struct Case
    {
        const char* name;
        StretchSettings settings;
        int frames;
        int grainLength;
        std::vector<Checkpoint> checkpoints;
        int sourceRate = 48000; // the host's is 48 kHz
    };

    const Case cases[] {
        { "window 44100, flux 50, speed 1: the 51st jump leaves the window",
          { 6, 0, 44101, 50.0, 1.0, 1000 }, 44101, 882,
          { { 1, 882, true }, { 2, 1764, true }, { 49, 43218, true }, { 50, 44100, true }, { 51, 43100, false } } },
        { "window 44100, flux 50, speed 0.5: about 100 grains",
          { 6, 0, 44101, 50.0, 0.5, 1000 }, 44101, 882,
          { { 1, 441, true }, { 99, 43659, true }, { 100, 44100, true }, { 101, 43100, false } } },
        { "window 44100, flux 50, speed 2: about 25 grains",
          { 6, 0, 44101, 50.0, 2.0, 1000 }, 44101, 882,
          { { 1, 1764, true }, { 25, 44100, true }, { 26, 43100, false } } },
        { "window 44100, flux 200: short grains, the same speed",
          { 6, 0, 44101, 200.0, 1.0, 1000 }, 44101, 220,
          { { 1, 220, true }, { 200, 44100, true }, { 201, 43100, false } } },
        { "window starting at frame 1000",
          { 6, 1000, 45101, 50.0, 1.0, 1000 }, 45101, 882,
          { { 1, 1882, true }, { 50, 45100, true }, { 51, 44100, false } } },
        // Steps below two frames still add up to the speed asked for.
        { "flux larger than the window: a jump every sample, by 1.5 frames",
          { 6, 0, 151, 200.0, 2.0, 100 }, 200, 0,
          { { 1, 1, true }, { 2, 3, true }, { 3, 4, true }, { 100, 150, true }, { 101, 50, false } } },
        { "flux larger than the window, slowest speed: a frame every 133 1/3 samples",
          { 8, 0, 151, 200.0, 0.01, 100 }, 200, 0,
          { { 133, 0, true }, { 134, 1, true }, { 266, 1, true }, { 267, 2, true } } },
        { "loop: a step 100 frames past the window end wraps to window start + 100",
          { 8, 500, 1401, 9.0, 1.0, 100 }, 2000, 100,
          { { 1, 600, true }, { 9, 1400, true }, { 10, 600, true }, { 11, 700, true } } },
        { "loop legato wraps the same way",
          { 10, 500, 1401, 9.0, 1.0, 100 }, 2000, 100,
          { { 9, 1400, true }, { 10, 600, true } } },
        { "ping-pong: up to the window end, down from end - loop length, up again",
          { 9, 0, 1001, 10.0, 1.0, 300 }, 2000, 100,
          { { 10, 1000, true }, { 11, 700, true }, { 12, 600, true }, { 18, 0, true }, { 19, 0, true },
            { 20, 100, true }, { 29, 1000, true }, { 30, 700, true } } },
        { "ping-pong legato turns the same way",
          { 11, 0, 1001, 10.0, 1.0, 300 }, 2000, 100,
          { { 11, 700, true }, { 18, 0, true }, { 19, 0, true }, { 20, 100, true } } },
        { "reverse: from the start position down to the lower bound, then released",
          { 7, 0, 1002, 10.0, 1.0, 300 }, 2000, 100,
          { { 1, 900, true }, { 10, 0, true }, { 11, 300, false } } },
        { "reverse at half speed",
          { 7, 1000, 2002, 10.0, 0.5, 300 }, 3000, 100,
          { { 1, 1950, true }, { 20, 1000, true }, { 21, 1300, false } } },
        // A grain lasts as long as its frames do at the file's rate, so speed 1
        // keeps the file's own pace whatever the host's rate.
        { "a 24 kHz file: grains of twice as many samples, the same jumps",
          { 6, 0, 44101, 50.0, 1.0, 1000 }, 44101, 1764,
          { { 1, 882, true }, { 50, 44100, true }, { 51, 43100, false } }, 24000 },
        { "a 96 kHz file: grains of half as many samples, the same jumps",
          { 6, 0, 44101, 50.0, 1.0, 1000 }, 44101, 441,
          { { 1, 882, true }, { 50, 44100, true }, { 51, 43100, false } }, 96000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        vxm::StretchNote voice;
        setUpStretchVoice (voice, makeData (c.frames, [] (int, int) { return 0.25f; }, 2, c.sourceRate), c.settings);
        voice.start();

        const auto rendersPerJump = std::max (1, c.grainLength);
        const auto firstGrainStart = voice.loopStart;
        int rendered = 0;

        // Nothing moves before the first jump.
        for (; rendered < rendersPerJump - 1; ++rendered)
        {
            render (voice, 1);
            ASSERT_EQ (voice.loopStart, firstGrainStart) << "after " << rendered + 1 << " samples";
        }

        const Checkpoint* previous = nullptr;

        for (const auto& checkpoint : c.checkpoints)
        {
            const auto until = checkpoint.jump * rendersPerJump;
            auto before = voice.loopStart;

            for (; rendered < until; ++rendered)
            {
                before = voice.loopStart;
                render (voice, 1);
            }

            EXPECT_EQ (voice.loopStart, checkpoint.grainStart) << "jump " << checkpoint.jump;
            // The grain's first sample was read at its start; the reading has
            // moved on by one sample's worth of frames since, unless it has stopped.
            const auto increment = c.sourceRate / hostRate;
            const auto moved = checkpoint.playing ? (c.settings.playMode == 7 ? -increment : increment) : 0.0;
            EXPECT_EQ (voice.position, (double) checkpoint.grainStart + moved) << "jump " << checkpoint.jump;
            EXPECT_EQ (voice.isPlaying(), checkpoint.playing) << "jump " << checkpoint.jump;

            const auto staysPut = previous != nullptr && previous->jump == checkpoint.jump - 1
                               && previous->grainStart == checkpoint.grainStart;

            if (c.grainLength > 1 && ! staysPut)
                EXPECT_NE (before, voice.loopStart) << "jump " << checkpoint.jump << " comes on its sample";

            previous = &checkpoint;
        }
    }
}

TEST (StretchVoice, PitchHoldsWhileTheSpeedChanges)
{
    // A 480 Hz sine (100 frames a period) through long grains: within each
    // grain the reading is one unbroken sine, loop wraps included (the loop
    // length is a whole number of periods). The frequency follows the pitch
    // only; the grain start moves at the speed only.
    const auto data = sineData (96000, 480.0);
    constexpr double flux = 10.0;
    const auto grainLength = (int) (95999 / flux);

    for (const double pitch : { 60.0, 72.0, 53.0 })
    {
        const auto expectedHz = 480.0 * std::exp2 ((pitch - 60.0) / 12.0);

        for (const double speed : { 0.5, 1.0, 2.0 })
        {
            SCOPED_TRACE ("pitch " + std::to_string (pitch) + ", speed " + std::to_string (speed));
            vxm::StretchNote voice;
            setUpStretchVoice (voice, data, { 8, 0, -1, flux, speed, 3000 });
            voice.pitch = pitch;
            voice.start();

            constexpr int grains = 4;
            const auto left = leftOf (render (voice, grains * grainLength + 10));

            // Grain k is read from sample k × grain length - 1 on.
            for (int grain = 0; grain < grains; ++grain)
            {
                const auto first = left.begin() + grain * grainLength + 2;
                const std::vector<float> inside (first, first + grainLength - 6);
                EXPECT_NEAR (frequencyOf (inside), expectedHz, 0.05) << "grain " << grain;
                EXPECT_NEAR (peakOf (inside), 0.5f, 0.01f) << "grain " << grain;
            }

            EXPECT_NEAR ((double) voice.loopStart / (grains * grainLength), speed, 0.001)
                << "source frames per output sample";
        }
    }
}

TEST (StretchVoice, EachModeReadsAndMovesItsWayOnARamp)
{
    // Region [1000, 5001) (reverse: [1000, 5002), read down from 5000), so a
    // window of 4000 frames; flux 4 gives grains of 1000 samples, speed 1.25
    // grain steps of 1250 frames; loop length 300. The ramp names the frame
    // each output sample was read from.
    constexpr int grainLength = 1000;
    constexpr int loopLength = 300;

    struct Case
    {
        const char* name;
        int playMode;
        std::vector<long> grainStarts; // the frame read first in each grain
        bool releases;                 // after the listed grains
    };

    const Case cases[] {
        { "6 forwards", 6, { 1000, 2250, 3500, 4750 }, true },
        { "7 reverse", 7, { 5000, 3750, 2500, 1250 }, true },
        { "8 loop", 8, { 1000, 2250, 3500, 4750, 2000, 3250, 4500, 1750 }, false },
        { "9 ping-pong loop", 9, { 1000, 2250, 3500, 4750, 4700, 3450, 2200, 1000, 2250 }, false },
        { "10 loop legato", 10, { 1000, 2250, 3500, 4750, 2000, 3250 }, false },
        { "11 ping-pong loop legato", 11, { 1000, 2250, 3500, 4750, 4700, 3450, 2200, 1000 }, false },
    };

    const auto data = rampData (6000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        vxm::StretchNote voice;
        setUpStretchVoice (voice, data, { c.playMode, 1000, c.playMode == 7 ? 5002 : 5001, 4.0, 1.25, loopLength });
        voice.start();

        const auto numGrains = (int) c.grainStarts.size();
        const auto frames = render (voice, numGrains * grainLength + 2000);
        const auto left = leftOf (frames);
        const auto direction = c.playMode == 7 ? -1 : 1;

        EXPECT_GT (peakOf (left), 0.09f) << "heard";

        for (int grain = 0; grain < numGrains; ++grain)
        {
            const auto first = grain == 0 ? 0 : grain * grainLength - 1;
            const auto grainStart = c.grainStarts[(size_t) grain];

            ASSERT_EQ (rampFrame (left[(size_t) first]), grainStart) << "grain " << grain;

            // Each grain reads its loop window in the direction of play and
            // repeats it: grainStart, then ±1 … ±300 over and over. The last grain
            // before the window's end may be cut short by it, so test those not
            // touching it.
            if (grainStart + direction * loopLength > 5000 || grainStart + direction * loopLength < 1000)
                continue;

            for (int i = 1; i < grainLength - 1; ++i)
                ASSERT_EQ (rampFrame (left[(size_t) (first + i)]), grainStart + direction * (1 + (i - 1) % loopLength))
                    << "grain " << grain << ", sample " << i;

            EXPECT_EQ (frames[(size_t) first].right, frames[(size_t) first].left);
        }

        const auto end = (size_t) (numGrains * grainLength);

        if (c.releases)
        {
            // Released at the jump that left the window: the 10 ms release, then silence.
            EXPECT_FALSE (voice.isPlaying());
            EXPECT_EQ (peakOf (left, end - 1 + 480), 0.0f);
            EXPECT_TRUE (voice.isDone());
        }
        else
        {
            EXPECT_TRUE (voice.isPlaying());
            EXPECT_GT (peakOf (left, end), 0.09f) << "still playing";
            EXPECT_FALSE (voice.isDone());
        }
    }
}

TEST (StretchVoice, GrainJumpsAndWrapsCrossfadeOrCut)
{
    // Mode 8 on the ramp, region [1000, 5001), grains of 1000 samples moving
    // 1250 frames, loop length 300. The first grain wraps at sample 301
    // (1301 -> 1001); the first jump comes on sample 999 (from 1099 to 2250).
    const auto data = rampData (6000);
    const auto play = [&] (double loopFade)
    {
        vxm::StretchNote voice;
        setUpStretchVoice (voice, data, { 8, 1000, 5001, 4.0, 1.25, 300, loopFade });
        voice.start();
        return leftOf (render (voice, 1300));
    };

    // Loop fade 0: hard cuts.
    const auto cut = play (0.0);
    EXPECT_EQ (rampFrame (cut[300]), 1300);
    EXPECT_EQ (rampFrame (cut[301]), 1001);
    EXPECT_EQ (rampFrame (cut[998]), 1098);
    EXPECT_EQ (rampFrame (cut[999]), 2250);

    // Loop fade 0.5: over 150 samples after each jump or wrap the outgoing
    // reading (carrying on where it was) gives way linearly to the new one.
    const auto faded = play (0.5);

    for (int j = 0; j < 150; ++j)
    {
        const auto g = j / 150.0f;
        ASSERT_NEAR (faded[(size_t) (999 + j)], rampValue (1099 + j) * (1.0f - g) + rampValue (2250 + j) * g, 1.0e-6)
            << "after the jump, sample " << j;
    }

    for (int j = 150; j < 300; ++j)
        ASSERT_NEAR (faded[(size_t) (999 + j)], rampValue (2250 + j), 1.0e-6) << "after the fade, sample " << j;

    // The wrap: the counter has run one frame past the loop length.
    for (int j = 0; j < 149; ++j)
    {
        const auto g = (j + 1) / 150.0f;
        ASSERT_NEAR (faded[(size_t) (301 + j)], rampValue (1301 + j) * (1.0f - g) + rampValue (1001 + j) * g, 1.0e-6)
            << "after the wrap, sample " << j;
    }
}

TEST (StretchVoice, OvershootSaturatesTheChannelFor1000Samples)
{
    const auto data = makeData (5000, [] (int channel, int frame)
                                { return channel == 0 && frame == 0 ? 0.6f : 0.05f; });
    vxm::StretchNote voice;
    setUpStretchVoice (voice, data, { 8, 0, -1, 2.0, 1.0, 3000 });
    voice.sampleGain = 2.0;
    voice.start();

    const auto frames = render (voice, 1200);

    EXPECT_NEAR (frames[0].left, 0.8337f, 1.0e-3);
    EXPECT_NEAR (frames[999].left, std::tanh (0.1f), 1.0e-4);
    EXPECT_FLOAT_EQ (frames[1000].left, 0.1f);
    EXPECT_FLOAT_EQ (frames[0].right, 0.1f) << "the other channel is not saturated";
}

TEST (StretchVoice, NonFiniteValuesNeverLeaveTheVoice)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* name;
        bool brokenData;
        Modulation modulation;
        double gain, flux, speed;
    };

    const Case cases[] {
        { "NaN and infinity in the sample data", true, {}, 1.0, 20.0, 1.0 },
        { "pitch modulation NaN", false, { nan }, 1.0, 20.0, 1.0 },
        { "pitch modulation infinite", false, { inf }, 1.0, 20.0, 1.0 },
        { "cutoff modulation infinite", false, { 0.0, 0.0, 0.0, -inf }, 1.0, 20.0, 1.0 },
        { "resonance modulation NaN", false, { 0.0, 0.0, 0.0, 0.0, nan }, 1.0, 20.0, 1.0 },
        { "infinite gain", false, {}, inf, 20.0, 1.0 },
        { "flux NaN", false, {}, 1.0, nan, 1.0 },
        { "flux 0", false, {}, 1.0, 0.0, 1.0 },
        { "speed infinite", false, {}, 1.0, 20.0, inf },
        { "speed NaN", false, {}, 1.0, 20.0, nan },
    };

    const auto clean = sineData (20000, 440.0);
    const auto broken = makeData (20000, [&] (int channel, int frame)
                                  {
                                      if (frame % 700 == 0)
                                          return std::numeric_limits<float>::quiet_NaN();
                                      if (frame % 900 == 0 && channel == 1)
                                          return std::numeric_limits<float>::infinity();
                                      return clean->buffer.getSample (channel, frame);
                                  });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (const int mode : { 6, 7, 8, 9 })
        {
            vxm::StretchNote voice;
            setUpStretchVoice (voice, c.brokenData ? broken : clean, { mode, 0, -1, c.flux, c.speed, 1000, 0.25 });
            voice.filter.setEnabled (true);
            voice.cutoff = 100.0;
            voice.sampleGain = c.gain;
            voice.start();

            for (const auto& frame : render (voice, 6000, c.modulation))
                ASSERT_TRUE (std::isfinite (frame.left) && std::isfinite (frame.right)) << "mode " << mode;

            ASSERT_TRUE (std::isfinite (voice.position)) << "mode " << mode;

            // Once the modulation and the gain are back, the voice plays on normally.
            voice.sampleGain = 1.0;
            voice.noteOff();
            render (voice, 1000);
            EXPECT_TRUE (voice.isDone()) << "mode " << mode;
        }
    }
}

TEST (StretchVoice, VoiceWithoutDataEndsWithItsStep)
{
    // Silent, but its envelopes run, so it goes back to its pool.
    for (const bool reused : { false, true })
    {
        SCOPED_TRACE (reused ? "reused after a note (its data dropped)" : "fresh voice");
        vxm::StretchNote voice;

        if (reused)
        {
            setUpStretchVoice (voice, constantData (4000, 0.5f), { 8 });
            voice.start();
            voice.noteOff();
            render (voice, 600);
            ASSERT_TRUE (voice.isDone());
            ASSERT_EQ (voice.getSampleId(), 0);
        }

        setUpStretchVoice (voice, nullptr, { 8 });
        voice.amplitudeFixed = true;
        voice.fixedAmplitudeEnvelope.setLengthParameters (2400, 0.1, 0.0, 0.2, 0.5, 0.1);
        voice.start();
        EXPECT_FALSE (voice.isDone());

        int renders = 0;
        while (! voice.isDone() && renders < 100000)
        {
            float left = 0.0f, right = 0.0f;
            voice.render (left, right, 0.0, 0.0, 0.0, 0.0, 0.0);
            ASSERT_TRUE (left == 0.0f && right == 0.0f);
            ++renders;
        }

        EXPECT_EQ (renders, 2401);
    }
}

TEST (StretchVoice, RenderingAllocatesNothing)
{
    if (! AllocationCount::available)
        GTEST_SKIP() << "the sanitizer owns the allocator";

    // Every mode with crossfades, the filter on and the modulation moving, to the
    // end of the note (which drops the data).
    const auto data = sineData (48000, 440.0);

    for (int mode = 6; mode <= 11; ++mode)
    {
        vxm::StretchNote voice;
        setUpStretchVoice (voice, data, { mode, 0, -1, 50.0, 0.7, 800, 0.3 });
        voice.filter.setEnabled (true);
        voice.filterEnvelopeAmount = 0.3;
        voice.amplitudeFixed = true;
        voice.fixedAmplitudeEnvelope.setLengthParameters (30000, 0.1, 0.1, 0.1, 0.5, 0.2);
        voice.start();

        float left = 0.0f, right = 0.0f;
        long seen = 0;
        {
            AllocationCount count;

            for (int n = 0; n < 30001; ++n)
                voice.render (left, right, 0.001 * (n % 100), 0.0, 0.0, n % 50, 0.0);

            seen = count.seen();
        }

        EXPECT_EQ (seen, 0) << "mode " << mode;
        EXPECT_TRUE (voice.isDone()) << "mode " << mode;
    }
}
} // namespace
