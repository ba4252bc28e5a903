// The audio loop heard from outside: a document of rows written here, sample
// files written here and loaded by the sample cache, MIDI at known sample
// offsets and a host tempo; the rendered output is measured for onsets, pitch,
// levels and envelope shapes, the voice limit, finiteness and allocation.

#include "engine/Player.h"
#include "engine/SampleCache.h"
#include "model/Controller.h"
#include "plugin/VexmoreShared.h"
#include "tests/common/AllocationCounter.h"
#include "tests/common/GeneratedVoiceData.h"
#include "tests/common/PlayerRig.h"
#include "tests/common/RenderRig.h"
#include "tests/common/SampleFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace
{
using namespace vxmtest;

constexpr double rate = RenderRig::rate;
constexpr int blockSize = RenderRig::blockSize;

using Rendered = RenderedAudio;
using Events = MidiEvents;

float click (int frame) { return frame == 0 ? 0.5f : 0.0f; }

/** The first sample where two renders differ on either channel; -1 when they are the same. */
long firstDifference (const Rendered& a, const Rendered& b)
{
    if (a.left.size() != b.left.size() || a.right.size() != b.right.size())
        return 0;

    for (size_t i = 0; i < a.left.size(); ++i)
        if (a.left[i] != b.left[i] || a.right[i] != b.right[i])
            return (long) i;

    return -1;
}

//==============================================================================
TEST (PlayerRender, ANoteOnSoundsAtItsOwnSample)
{
    for (const juce::int64 when : { 0, 37, 255, 256, 1000, 12345 })
    {
        SCOPED_TRACE (when);
        RenderRig rig;
        rig.setBool ("auto_vexmore", false);
        rig.addSampleRow (rig.writeSample ("click", 4800, click), { { vxm::IDs::length, 16 } });
        rig.prepare();

        const auto out = rig.render (20000, Events().noteOn (when, 60));
        ASSERT_EQ (out.onsets(), std::vector<int> { (int) when });
        EXPECT_FLOAT_EQ (out.left[(size_t) when], 0.5f);
        EXPECT_FLOAT_EQ (out.right[(size_t) when], 0.5f);
    }
}

// With Auto-Vexmore a held key fires a step every `length` ticks of the grid
// (tick = 60 × rate / (16 × BPM), × 2/3 triplet, × 1.5 dotted), on the host's
// grid rather than counted from the key; a Free step lasts its own time, at
// whatever rate the host runs.
TEST (PlayerRender, HeldStepsLandOnTheTickGrid)
{
    struct Case
    {
        double bpm;
        int timing; // 0 straight, 1 triplet, 2 dotted
        int length; // ticks; 0 Free
        double freeTimeMs; // below 0: the row has none
        double hostRate = rate;
    };

    const Case cases[] {
        { 120.0, 0, 4, 0.0 },   // 1/16: 6000 samples
        { 120.0, 0, 16, 0.0 },  // 1/4
        { 120.0, 1, 8, 0.0 },   // 1/8 triplet
        { 120.0, 2, 4, 0.0 },   // 1/16 dotted
        { 133.0, 0, 4, 0.0 },   // an odd tempo: the grid falls between samples
        { 133.0, 1, 12, 0.0 },
        { 97.3, 2, 2, 0.0 },
        { 120.0, 0, 0, 20.0 },  // Free, 20 ms: 960 samples
        { 133.0, 0, 0, 0.0 },   // Free, shortest: 5 ms whatever the tempo
        { 120.0, 0, 0, 3000.0 }, // Free, longest: 2500 ms
        { 120.0, 0, 0, -1.0 },   // Free without a time: the editor's 50 ms
        { 120.0, 0, 4, 0.0, 44100.0 }, // a tick of 1378.125 samples
        { 97.3, 2, 2, 0.0, 44100.0 },
        { 120.0, 0, 0, 20.0, 44100.0 }, // 882 samples
        { 120.0, 0, 4, 0.0, 96000.0 },
        { 133.0, 1, 12, 0.0, 96000.0 },
        { 120.0, 0, 0, 20.0, 96000.0 }, // 1920 samples
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("bpm " + std::to_string (c.bpm) + " timing " + std::to_string (c.timing) + " length "
                      + std::to_string (c.length) + " free " + std::to_string (c.freeTimeMs) + " at "
                      + std::to_string (c.hostRate));
        RenderRig rig;
        rig.bpm = c.bpm;
        rig.hostRate = c.hostRate;
        rig.setValue ("timing", (float) c.timing);
        const auto clickFile = rig.writeSample ("click", 2000, click);

        if (c.freeTimeMs < 0.0)
            rig.addSampleRow (clickFile, { { vxm::IDs::length, c.length } });
        else
            rig.addSampleRow (clickFile, { { vxm::IDs::length, c.length }, { vxm::IDs::free_time, c.freeTimeMs } });

        rig.prepare();

        const auto freeTime = c.freeTimeMs < 0.0 ? 50.0 : c.freeTimeMs;
        const auto tick = 60.0 * c.hostRate / (16.0 * c.bpm) * (c.timing == 1 ? 2.0 / 3.0 : c.timing == 2 ? 1.5 : 1.0);
        const auto freeSamples = (int) (juce::jlimit (5.0, 2500.0, freeTime) * 0.001 * c.hostRate);
        const int numSamples = c.length == 0 ? 6 * freeSamples + 100 : (int) (6.5 * c.length * tick);

        const auto out = rig.render (numSamples, Events().noteOn (0, 60));

        std::vector<int> expected { 0 };

        for (int k = 1; (int) expected.size() < 6; ++k)
            expected.push_back (c.length == 0 ? k * freeSamples : (int) std::ceil (k * c.length * tick - 1.0e-9));

        const auto found = out.onsets();
        ASSERT_GE (found.size(), expected.size());
        EXPECT_EQ (std::vector<int> (found.begin(), found.begin() + (long) expected.size()), expected);
    }
}

TEST (PlayerRender, TheGridNeverFiresWithoutAKeyOrAtPositionZero)
{
    RenderRig rig;
    rig.addSampleRow (rig.writeSample ("click", 2000, click), { { vxm::IDs::length, 1 } });
    rig.prepare();

    // No key has ever been pressed: nothing plays.
    EXPECT_TRUE (rig.render (20000).onsets().empty());

    // Released: the steps stop.
    const auto out = rig.render (20000, Events().noteOn (rig.position + 100, 60).noteOff (rig.position + 3000, 60));
    const auto found = out.onsets();
    ASSERT_FALSE (found.empty());
    EXPECT_EQ (found.front(), 100);
    EXPECT_LT (found.back(), 3000 + 1500);
}

// After a key the grid waits int(0.666 × T) samples, counted from the key
// whatever the host's buffer size: at 120 BPM and 48 kHz (T = 1500) the tick
// 403 samples after the key at 2597 stays silent, the tick 1000 samples after
// the key at 5000 sounds, and blocks of any size, longer than the prepared
// size too, play the same rhythm.
TEST (PlayerRender, TheWaitAfterAKeyIsCountedInSamplesAtAnyBufferSize)
{
    struct Case
    {
        int prepared, host;
    };

    for (const auto c : { Case { 64, 64 }, Case { 256, 256 }, Case { 1024, 1024 }, Case { 4096, 4096 },
                          Case { 1024, 1280 }, Case { 64, 1000 } })
    {
        SCOPED_TRACE ("prepared " + std::to_string (c.prepared) + " host " + std::to_string (c.host));
        RenderRig rig;
        rig.preparedBlockSize = c.prepared;
        rig.hostBlockSize = c.host;
        rig.addSampleRow (rig.writeSample ("click", 400, click), { { vxm::IDs::length, 1 } });
        rig.prepare();

        const auto out = rig.render (12000, Events().noteOn (2597, 60).noteOn (5000, 64));
        EXPECT_EQ (out.onsets(), (std::vector<int> { 2597, 4500, 5000, 6000, 7500, 9000, 10500 }));
    }
}

// A block longer than the prepared size sounds whole and takes all its MIDI:
// a key released inside it stops the steps.
TEST (PlayerRender, ABlockLongerThanPreparedPlaysWithItsMidi)
{
    const auto play = [] (int hostBlockSize)
    {
        RenderRig rig;
        rig.preparedBlockSize = 256;
        rig.hostBlockSize = hostBlockSize;
        rig.addSampleRow (rig.writeSample ("tone", 48000, [] (int i) { return 0.4f * std::sin ((float) i * 0.05f); }),
                          { { vxm::IDs::length, 2 } });
        rig.prepare();
        return rig.render (20000, Events().noteOn (300, 60).noteOff (1700, 60).noteOn (5100, 62).noteOff (9000, 62));
    };

    const auto expected = play (256);

    for (const int hostBlockSize : { 700, 3000, 20000 })
    {
        SCOPED_TRACE (hostBlockSize);
        const auto out = play (hostBlockSize);
        EXPECT_EQ (firstDifference (out, expected), -1);
    }

    // The steps end with the key: nothing new starts after the release.
    EXPECT_GT (expected.rms (300, 1700), 0.1);
    EXPECT_LT (expected.rms (12000, 20000), 1.0e-3);
}

// prepare forgets the held keys, so the grid has no key to play until the next one.
TEST (PlayerRender, NoStepAfterPrepareUntilANoteOn)
{
    RenderRig rig;
    rig.addSampleRow (rig.writeSample ("click", 400, click), { { vxm::IDs::length, 1 } });
    rig.prepare();

    ASSERT_EQ (rig.render (6000, Events().noteOn (100, 60)).onsets().size(), 4u);

    rig.prepare();
    EXPECT_TRUE (rig.render (24000).onsets().empty());

    const auto from = (int) rig.position;
    EXPECT_EQ (rig.render (3000, Events().noteOn (from + 10, 60)).onsets().front(), 10);
}

// A 48 kHz file, at whatever rate the host runs.
TEST (PlayerRender, APitchRowOfPlusTwelveDoublesTheFrequency)
{
    const auto measure = [] (double pitch, double tune, int note, double hostRate = rate)
    {
        RenderRig rig;
        rig.hostRate = hostRate;
        rig.setBool ("auto_vexmore", false);
        rig.addSampleRow (rig.writeSample ("sine", 48000,
                                           [] (int i) { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 480.0 * i / rate); }),
                          { { vxm::IDs::length, 32 }, { vxm::IDs::tune, tune } });
        rig.addRow (rig.controller.getPitchListState(), { { vxm::IDs::pitch, pitch } });
        rig.prepare();

        const auto out = rig.render (12000, Events().noteOn (0, note));
        return frequencyOf (std::vector<float> (out.left.begin() + 100, out.left.begin() + 10000), hostRate);
    };

    EXPECT_NEAR (measure (60.0, 0.0, 60), 480.0, 0.5);
    EXPECT_NEAR (measure (72.0, 0.0, 60), 960.0, 1.0);
    EXPECT_NEAR (measure (48.0, 0.0, 60), 240.0, 0.5);
    // The row's tune and the key played add to the pitch row.
    EXPECT_NEAR (measure (60.0, 12.0, 60), 960.0, 1.0);
    EXPECT_NEAR (measure (60.0, 0.0, 72), 960.0, 1.0);
    EXPECT_NEAR (measure (66.0, 0.0, 66), 960.0, 1.0);

    for (const auto hostRate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (hostRate);
        EXPECT_NEAR (measure (60.0, 0.0, 60, hostRate), 480.0, 0.5);
        EXPECT_NEAR (measure (72.0, 0.0, 60, hostRate), 960.0, 1.0);
        EXPECT_NEAR (measure (60.0, -12.0, 60, hostRate), 240.0, 0.5);
    }
}

TEST (PlayerRender, PanAndGainsSetTheLevels)
{
    struct Case
    {
        double pan, amplitudeGainDb, sampleGainDb;
        float masterGainDb;
        double expectedLeft, expectedRight;
    };

    const auto dB = [] (double decibels) { return std::pow (10.0, decibels / 20.0); };

    const Case cases[] {
        { 0.0, 0.0, 0.0, 0.0f, 0.5, 0.5 },
        { 1.0, 0.0, 0.0, 0.0f, 0.0, 0.5 },
        { -0.5, 0.0, 0.0, 0.0f, 0.5, 0.25 },
        { 0.25, -6.0, 0.0, 0.0f, 0.5 * 0.75 * dB (-6.0), 0.5 * dB (-6.0) },
        { 0.0, 0.0, -12.0, -6.0f, 0.5 * dB (-18.0), 0.5 * dB (-18.0) },
        { 0.0, 6.0, 0.0, 0.0f, 0.5 * dB (6.0), 0.5 * dB (6.0) },
        { 0.0, -100.0, 0.0, 0.0f, 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("pan " + std::to_string (c.pan) + " gains " + std::to_string (c.amplitudeGainDb) + " "
                      + std::to_string (c.sampleGainDb) + " " + std::to_string (c.masterGainDb));
        RenderRig rig;
        rig.setBool ("auto_vexmore", false);
        rig.setValue ("gain", c.masterGainDb);
        rig.addSampleRow (rig.writeSample ("dc", 48000, [] (int) { return 0.5f; }),
                          { { vxm::IDs::length, 32 }, { vxm::IDs::gain, c.sampleGainDb } });
        rig.addRow (rig.controller.getAmplitudeListState(),
                    { { vxm::IDs::pan, c.pan }, { vxm::IDs::gain, c.amplitudeGainDb } });
        rig.prepare();

        // The master gain glides over the first block; measure well after it.
        const auto out = rig.render (4000, Events().noteOn (0, 60));
        EXPECT_NEAR (out.left[3000], c.expectedLeft, 1.0e-4);
        EXPECT_NEAR (out.right[3000], c.expectedRight, 1.0e-4);
    }
}

// An amplitude envelope sets where a step's note rises and falls: fixed-length
// times are fractions of the step, free times are seconds, released by the key.
TEST (PlayerRender, EnvelopesRiseAndFallWhereTheirTimesSay)
{
    struct Point
    {
        int at;
        double level; // of the 0.5 sample's full level
    };

    struct Case
    {
        const char* what;
        double attack, hold, decay, sustain, release;
        bool fixedLength;
        int keyUpAt; // -1: held
        std::vector<Point> points;
    };

    // A 1/4 step at 120 BPM is 24000 samples.
    const Case cases[] {
        { "fixed, quarter attack and release", 0.25, 0.0, 0.01, 1.0, 0.25, true, -1,
          { { 3000, 0.5 }, { 6000, 1.0 }, { 12000, 1.0 }, { 18000, 1.0 }, { 21000, 0.5 }, { 24000, 0.0 }, { 30000, 0.0 } } },
        { "fixed, over-long times scaled to fill the step", 0.5, 0.5, 0.5, 0.5, 0.5, true, -1,
          { { 3000, 0.5 }, { 6000, 1.0 }, { 12000, 1.0 }, { 15000, 0.75 }, { 18000, 0.5 }, { 21000, 0.25 }, { 24000, 0.0 } } },
        { "free, 100 ms attack, 50 ms release from the key", 0.1, 0.0, 0.001, 1.0, 0.05, false, 10000,
          { { 2400, 0.5 }, { 4800, 1.0 }, { 9999, 1.0 }, { 11200, 0.5 }, { 12400, 0.0 } } },
        { "free, release from a half-risen attack", 0.2, 0.0, 0.001, 1.0, 0.1, false, 4800,
          { { 4799, 0.5 }, { 7200, 0.25 }, { 9600, 0.0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RenderRig rig;
        rig.setBool ("auto_vexmore", false);
        rig.addSampleRow (rig.writeSample ("dc", 48000, [] (int) { return 0.5f; }), { { vxm::IDs::length, 16 } });
        rig.addRow (rig.controller.getAmplitudeListState(),
                    { { vxm::IDs::amp_attack, c.attack }, { vxm::IDs::amp_hold, c.hold }, { vxm::IDs::amp_decay, c.decay },
                      { vxm::IDs::amp_sustain, c.sustain }, { vxm::IDs::amp_release, c.release },
                      { vxm::IDs::fixed_length, c.fixedLength } });
        rig.prepare();

        Events events;
        events.noteOn (0, 60);

        if (c.keyUpAt >= 0)
            events.noteOff (c.keyUpAt, 60);

        const auto out = rig.render (32000, events);

        for (const auto& point : c.points)
            EXPECT_NEAR (out.left[(size_t) point.at], 0.5 * point.level, 0.5 * 0.002) << "at " << point.at;
    }
}

// The fixed-length example: T = 1000, a 0.1, h 0, d 0.2, s 0.5, r 0.1 rises for
// 100 samples, decays for 200 to 0.5, holds 600 and falls to 0 over the last 100.
// A file at another rate than the host's plays its region as long as its
// frames last, and the envelope with it: 1000 frames at 48 kHz are 2000
// samples at 96 kHz, 2000 frames at 88.2 kHz are 1000 samples at 44.1 kHz.
TEST (PlayerRender, FixedLengthEnvelopeOverARegionOfAThousandFrames)
{
    struct Case
    {
        double hostRate, fileRate;
        int frames;
    };

    for (const auto c : { Case { rate, rate, 1000 }, Case { 96000.0, rate, 1000 }, Case { 44100.0, 88200.0, 2000 } })
    {
        SCOPED_TRACE (std::to_string (c.frames) + " frames at " + std::to_string (c.fileRate) + " played at "
                      + std::to_string (c.hostRate));
        RenderRig rig;
        rig.hostRate = c.hostRate;
        rig.setBool ("auto_vexmore", false);
        rig.addSampleRow (rig.writeSample ("dc", c.frames, [] (int) { return 0.5f; }, c.fileRate), { { vxm::IDs::length, 32 } });
        rig.addRow (rig.controller.getAmplitudeListState(),
                    { { vxm::IDs::amp_attack, 0.1 }, { vxm::IDs::amp_hold, 0.0 }, { vxm::IDs::amp_decay, 0.2 },
                      { vxm::IDs::amp_sustain, 0.5 }, { vxm::IDs::amp_release, 0.1 } });
        rig.prepare();

        const auto scale = (int) std::lround (c.frames * c.hostRate / c.fileRate / 1000.0);
        const auto out = rig.render (2000 * scale, Events().noteOn (0, 60));
        const auto level = [&out, scale] (int at) { return out.left[(size_t) (at * scale)] / 0.5f; };

        EXPECT_NEAR (level (50), 0.5, 0.011);
        EXPECT_NEAR (level (100), 1.0, 0.011);
        EXPECT_NEAR (level (200), 0.75, 0.004);
        EXPECT_NEAR (level (300), 0.5, 0.004);
        EXPECT_NEAR (level (850), 0.5, 0.001);
        EXPECT_NEAR (level (950), 0.25, 0.006);
        EXPECT_NEAR (level (999), 0.0, 0.006);

        for (int i = 1000 * scale; i < 2000 * scale; ++i)
            ASSERT_EQ (out.left[(size_t) i], 0.0f) << i;

        EXPECT_EQ (rig.player.getNumFreeStandardVoices(), vxm::Player::voicesPerPool) << "the finished voice is back";
    }
}

// Note setup's example: region 0 to 44100, mode 0, a 1/4 step at 120 BPM and
// 48 kHz: tick 1500 samples, step 24000, so the envelope (and the note) lasts
// 24000 samples, reading from frame 0.
TEST (PlayerRender, NoteSetupExampleLastsTheStep)
{
    RenderRig rig;
    rig.setBool ("auto_vexmore", false);
    rig.addSampleRow (rig.writeSample ("ramp", 44100, [] (int i) { return 0.1f + (float) i * 1.0e-5f; }),
                      { { vxm::IDs::length, 16 } });
    rig.prepare();

    const auto out = rig.render (30000, Events().noteOn (500, 60));
    EXPECT_DOUBLE_EQ (rig.player.getTickLengthSamples(), 1500.0);

    EXPECT_EQ (out.left[499], 0.0f);
    EXPECT_NEAR (out.left[500], 0.1f, 1.0e-6) << "starts at frame 0";
    EXPECT_NEAR (out.left[500 + 12000], 0.1f + 12000 * 1.0e-5f, 1.0e-5);
    EXPECT_GT (out.left[500 + 23700], 0.3f) << "still sounding before the release";
    EXPECT_EQ (out.left[500 + 24000], 0.0f) << "the envelope ends with the step";
    EXPECT_EQ (rig.player.getNumFreeStandardVoices(), vxm::Player::voicesPerPool);
}

// Where note setup starts each play mode, read from a ramp whose value names
// the frame. The legato modes count the host's time in the 48 kHz file's
// frames, and its beats at the file's rate, whatever rate the host runs at.
TEST (PlayerRender, StartPositionsOfTheWorkedExamples)
{
    struct Case
    {
        const char* what;
        juce::NamedValueSet row;
        juce::int64 noteAt;
        double hostQuarterNotesAtZero;
        double expectedFrame;
        double hostRate = rate;
    };

    const Case cases[] {
        { "reverse region 1000 to 5000 starts two frames below its end",
          { { vxm::IDs::play_mode, 1 }, { vxm::IDs::sample_start, 1000 }, { vxm::IDs::sample_end, 5000 } }, 0, 0.0, 4998.0 },
        { "legato without tempo: 1 + (10000 mod 1000)",
          { { vxm::IDs::play_mode, 4 }, { vxm::IDs::sample_start, 0 }, { vxm::IDs::sample_end, 1002 } }, 10000, 0.0, 1.0 },
        { "legato without tempo at 10500: 1 + 500",
          { { vxm::IDs::play_mode, 4 }, { vxm::IDs::sample_start, 0 }, { vxm::IDs::sample_end, 1002 } }, 10500, 0.0, 501.0 },
        { "legato at 120 BPM, host at quarter note 5 of a four-beat region",
          { { vxm::IDs::play_mode, 5 }, { vxm::IDs::sample_start, 0 }, { vxm::IDs::sample_end, 96000 },
            { vxm::IDs::bpm_enable, true }, { vxm::IDs::bpm, 120.0 } }, 0, 5.0, 24000.0 },
        { "forward from its start", { { vxm::IDs::play_mode, 0 }, { vxm::IDs::sample_start, 700 } }, 0, 0.0, 700.0 },
        { "legato without tempo at 96 kHz: 1 + (10500 mod 1000)",
          { { vxm::IDs::play_mode, 4 }, { vxm::IDs::sample_start, 0 }, { vxm::IDs::sample_end, 1002 } }, 21000, 0.0, 501.0, 96000.0 },
        { "legato without tempo at 44.1 kHz: 1 + (12600 mod 1000)",
          { { vxm::IDs::play_mode, 4 }, { vxm::IDs::sample_start, 0 }, { vxm::IDs::sample_end, 1002 } }, 11576, 0.0, 601.0, 44100.0 },
        { "legato at 120 BPM and 96 kHz, host at quarter note 5 of a four-beat region",
          { { vxm::IDs::play_mode, 5 }, { vxm::IDs::sample_start, 0 }, { vxm::IDs::sample_end, 96000 },
            { vxm::IDs::bpm_enable, true }, { vxm::IDs::bpm, 120.0 } }, 0, 5.0, 24000.0, 96000.0 },
        { "legato at 120 BPM and 44.1 kHz, host at quarter note 5 of a four-beat region",
          { { vxm::IDs::play_mode, 5 }, { vxm::IDs::sample_start, 0 }, { vxm::IDs::sample_end, 96000 },
            { vxm::IDs::bpm_enable, true }, { vxm::IDs::bpm, 120.0 } }, 0, 5.0, 24000.0, 44100.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RenderRig rig;
        rig.hostRate = c.hostRate;
        rig.setBool ("auto_vexmore", false);
        rig.ppq = c.hostQuarterNotesAtZero;

        auto row = c.row;
        row.set (vxm::IDs::length, 16);
        rig.addSampleRow (rig.writeSample ("ramp", 100000, [] (int i) { return (float) i * 1.0e-5f; }), row);
        rig.prepare();

        const auto out = rig.render ((int) c.noteAt + 100, Events().noteOn (c.noteAt, 60));
        EXPECT_NEAR (out.left[(size_t) c.noteAt], c.expectedFrame * 1.0e-5, 1.0e-6);
    }
}

// At most 31 standard voices sound: a step that finds only one free voice plays
// no note, and the previous one keeps sounding, while the lists move on.
TEST (PlayerRender, ThirtyOneVoicesAtMost)
{
    RenderRig rig;
    rig.setBool ("auto_vexmore", false);
    const auto path = rig.writeSample ("dc", 96000, [] (int) { return 0.01f; });
    rig.addSampleRow (path, { { vxm::IDs::length, 32 } });
    rig.addSampleRow (path, { { vxm::IDs::length, 32 } });
    // Free-time envelopes that hold until released, with the longest release (1 s).
    rig.addRow (rig.controller.getAmplitudeListState(),
                { { vxm::IDs::fixed_length, false }, { vxm::IDs::amp_release, 1.0 } });
    rig.prepare();

    Events events;

    for (int k = 0; k < 40; ++k)
        events.noteOn (10 * k, 60 + (k % 2));

    rig.render (256, events); // 26 note-ons
    EXPECT_EQ (rig.player.getNumFreeStandardVoices(), 32 - 26);

    rig.render (256, events); // the other 14
    EXPECT_EQ (rig.player.getNumFreeStandardVoices(), 1);
    EXPECT_EQ (rig.player.getNumFreeStretchVoices(), 32);
    EXPECT_EQ ((int) rig.player.getNotePositions().size(), 31);

    // The lists went on: 40 steps over two rows end on the second.
    EXPECT_EQ (rig.player.getCurrentSampleIndex(), 1);

    // The voices released by later steps are near full level; the 31 sound together.
    const auto out = rig.render (256);
    EXPECT_NEAR (out.left[0], 31 * 0.01, 0.01);

    // All of them finish within their release and come back.
    rig.render (48000 + 512, Events().noteOff (rig.position + 10, 60).noteOff (rig.position + 10, 61));
    EXPECT_EQ (rig.player.getNumFreeStandardVoices(), 32);
    EXPECT_FALSE (rig.player.isPlaying());
}

// A row whose file never loads still steps and its voice ends with the step.
TEST (PlayerRender, AVoiceWithoutSampleDataEndsWithItsStep)
{
    RenderRig rig;
    rig.addSampleRow (rig.folder.file ("missing.wav").getFullPathName(), { { vxm::IDs::length, 4 } });
    rig.prepare();

    const auto out = rig.render (48000, Events().noteOn (0, 60));
    EXPECT_GT (rig.player.getCurrentSampleIndex(), -1);

    for (auto v : out.left)
        ASSERT_EQ (v, 0.0f);

    // A step every 6000 samples, each a silent voice that has finished by the next.
    EXPECT_GE (rig.player.getNumFreeStandardVoices(), vxm::Player::voicesPerPool - 2);

    rig.render (12000, Events().noteOff (rig.position, 60));
    EXPECT_EQ (rig.player.getNumFreeStandardVoices(), vxm::Player::voicesPerPool);
}

// Numbers no editor would write, as a damaged or hand-made document may hold
// them: the engine plays on, the output stays finite and every voice comes back.
TEST (PlayerRender, OutOfRangeNumbersAreHeldToTheirRanges)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char* what;
        juce::NamedValueSet sampleRow;
        juce::NamedValueSet amplitudeRow;
        double hostBpm;
    };

    const Case cases[] {
        { "tempo 0", { { vxm::IDs::length, 4 } }, {}, 0.0 },
        { "negative tempo", { { vxm::IDs::length, 4 } }, {}, -120.0 },
        { "tempo not a number", { { vxm::IDs::length, 4 } }, {}, nan },
        { "negative length", { { vxm::IDs::length, -16 } }, {}, 120.0 },
        { "huge length", { { vxm::IDs::length, 2000000000 } }, {}, 120.0 },
        { "start beyond end", { { vxm::IDs::length, 4 }, { vxm::IDs::sample_start, 9000 }, { vxm::IDs::sample_end, 100 } }, {}, 120.0 },
        { "end beyond the data", { { vxm::IDs::length, 4 }, { vxm::IDs::sample_end, 1000000 } }, {}, 120.0 },
        { "negative start", { { vxm::IDs::length, 4 }, { vxm::IDs::sample_start, -5000 } }, {}, 120.0 },
        { "legato with a sample tempo of 0", { { vxm::IDs::length, 4 }, { vxm::IDs::play_mode, 4 }, { vxm::IDs::bpm_enable, true }, { vxm::IDs::bpm, 0.0 } }, {}, 120.0 },
        { "legato over a region of two frames", { { vxm::IDs::length, 4 }, { vxm::IDs::play_mode, 5 }, { vxm::IDs::sample_start, 10 }, { vxm::IDs::sample_end, 12 } }, {}, 120.0 },
        { "unknown play mode", { { vxm::IDs::length, 4 }, { vxm::IDs::play_mode, 99 } }, {}, 120.0 },
        { "stretched with flux and speed far out", { { vxm::IDs::length, 4 }, { vxm::IDs::play_mode, 8 }, { vxm::IDs::stretch_div, -4.0 }, { vxm::IDs::speed, 1.0e9 } }, {}, 120.0 },
        { "loop numbers far out", { { vxm::IDs::length, 4 }, { vxm::IDs::play_mode, 2 }, { vxm::IDs::loop_enable, true }, { vxm::IDs::loop_length, -7 }, { vxm::IDs::loop_fade, 12.0 } }, {}, 120.0 },
        { "free time not a number", { { vxm::IDs::length, 0 }, { vxm::IDs::free_time, nan } }, {}, 120.0 },
        { "envelope times not numbers", { { vxm::IDs::length, 4 } }, { { vxm::IDs::amp_attack, nan }, { vxm::IDs::amp_release, -3.0 }, { vxm::IDs::amp_sustain, 40.0 } }, 120.0 },
        { "unknown insert", { { vxm::IDs::length, 4 }, { vxm::IDs::insert_type, 77 } }, {}, 120.0 },
        { "insert settings far out", { { vxm::IDs::length, 4 }, { vxm::IDs::insert_type, 4 }, { vxm::IDs::insert_delay_time, -50.0 }, { vxm::IDs::insert_delay_feedback, 40.0 } }, {}, 120.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RenderRig rig;
        rig.bpm = c.hostBpm;
        rig.addSampleRow (rig.writeSample ("sine", 20000, [] (int i) { return 0.5f * (float) std::sin (i * 0.05); }), c.sampleRow);
        rig.addRow (rig.controller.getAmplitudeListState(), c.amplitudeRow);
        rig.prepare();

        const auto out = rig.render (30000, Events().noteOn (0, 60).noteOff (20000, 60));
        EXPECT_TRUE (out.allFinite());
        EXPECT_GE (rig.player.getCurrentSampleIndex(), 0) << "a step fired";

        rig.render (96000);
        EXPECT_EQ (rig.player.getNumFreeStandardVoices() + rig.player.getNumFreeStretchVoices(),
                   2 * vxm::Player::voicesPerPool);
    }
}

// Whatever the voices, the effects and the document do, the host gets numbers:
// a sample holding NaN and infinity, a delay at feedback 1.1 for seconds with
// every send open and the limiter off.
TEST (PlayerRender, TheOutputIsAlwaysFinite)
{
    RenderRig rig;
    rig.setValue ("delay_feedback", 1.1f);
    rig.setValue ("delay_time", 1.0f);
    rig.setValue ("delay_send", 100.0f);
    rig.setValue ("reverb_send", 100.0f);
    rig.setValue ("plate_send", 100.0f);
    rig.setValue ("filter_type", 4.0f);
    rig.setValue ("filter_res", 1.0f);
    rig.setValue ("gain", 12.0f);

    const auto path = rig.writeSample ("broken", 4000, [] (int i)
    {
        if (i % 500 == 7)
            return std::numeric_limits<float>::quiet_NaN();
        if (i % 500 == 9)
            return std::numeric_limits<float>::infinity();
        return 0.9f;
    });
    rig.addSampleRow (path, { { vxm::IDs::length, 2 }, { vxm::IDs::gain, 24.0 } });
    rig.addRow (rig.controller.getEffectListState(),
                { { vxm::IDs::delay_send, 100.0 }, { vxm::IDs::reverb_send, 100.0 }, { vxm::IDs::plate_send, 100.0 } });
    rig.prepare();

    float peak = 0.0f;

    for (int second = 0; second < 8; ++second)
    {
        const auto out = rig.render ((int) rate, second == 0 ? Events().noteOn (0, 60) : Events());
        ASSERT_TRUE (out.allFinite()) << "second " << second;

        for (auto v : out.left)
            peak = std::max (peak, std::abs (v));
    }

    EXPECT_GT (peak, 1.0f) << "the runaway delay is loud, but a number";
}

TEST (PlayerRender, AllNotesOffReleasesEveryVoice)
{
    RenderRig rig;
    rig.setBool ("auto_vexmore", false);
    rig.addSampleRow (rig.writeSample ("dc", 48000, [] (int) { return 0.5f; }), { { vxm::IDs::length, 32 } });
    rig.addRow (rig.controller.getAmplitudeListState(), { { vxm::IDs::fixed_length, false }, { vxm::IDs::amp_release, 0.01 } });
    rig.prepare();

    rig.render (1000, Events().noteOn (0, 60).noteOn (100, 64));
    EXPECT_TRUE (rig.player.isPlaying());

    const auto out = rig.render (2000, Events().message (rig.position + 100, juce::MidiMessage::allNotesOff (1)));
    EXPECT_GT (out.left[50], 0.4f);
    EXPECT_EQ (out.left[100 + 480 + 1], 0.0f);
    EXPECT_FALSE (rig.player.isPlaying());
}

TEST (PlayerRender, TheArpeggiatorPlaysTheHeldKeysInTurn)
{
    RenderRig rig;
    rig.setValue ("arp_mode", 1.0f); // Up
    rig.addSampleRow (rig.writeSample ("sine", 48000,
                                       [] (int i) { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 480.0 * i / rate); }),
                      { { vxm::IDs::length, 8 } }); // 1/8: 12000 samples

    rig.prepare();

    const auto out = rig.render (4 * 12000, Events().noteOn (0, 60).noteOn (1, 72));
    const auto frequencyIn = [&out] (int step)
    {
        const auto from = out.left.begin() + step * 12000 + 500;
        return frequencyOf (std::vector<float> (from, from + 10000));
    };

    // Each key's note-on fires a step; the walk over both keys began with the
    // lower one, so the grid's steps go on upward from there.
    EXPECT_NEAR (frequencyIn (0), 480.0, 1.0);
    EXPECT_NEAR (frequencyIn (1), 960.0, 2.0);
    EXPECT_NEAR (frequencyIn (2), 480.0, 1.0);
    EXPECT_NEAR (frequencyIn (3), 960.0, 2.0);
}

// The audio thread allocates nothing: note starts with every insert kind, the
// arpeggiator, LFOs and routes, the global filter, the sends and the limiter.
TEST (PlayerRender, RenderingAllocatesNothing)
{
    if (! AllocationCount::available)
        GTEST_SKIP() << "the sanitizer owns the allocator";

    RenderRig rig;
    rig.setBool ("safety_limit", true);
    rig.setValue ("arp_mode", 3.0f);
    rig.setValue ("arp_oct", 2.0f);
    rig.setValue ("filter_type", 5.0f);
    rig.setValue ("filter_env_source", 3.0f);
    rig.setValue ("delay_send", 30.0f);
    rig.setBool ("delay_sync", true);
    rig.setValue ("reverb_send", 20.0f);
    rig.setValue ("plate_send", 20.0f);
    rig.setValue ("lfo1_amount", 100.0f);
    rig.setValue ("lfo2_shape", 4.0f);
    rig.setBool ("lfo3_sync", true);

    const auto path = rig.writeSample ("sine", 30000, [] (int i) { return 0.4f * (float) std::sin (i * 0.03); });

    for (int type = 0; type <= 5; ++type)
        rig.addSampleRow (path, { { vxm::IDs::length, 1 }, { vxm::IDs::insert_type, type },
                                  { vxm::IDs::play_mode, type == 3 ? 8 : type == 4 ? 3 : 0 } });

    rig.addRow (rig.controller.getFilterListState(), { { vxm::IDs::filter_type, 2 } });

    // An LFO on the pitch, a macro on the cutoff.
    auto route = [&rig] (int source, int number, int destination)
    {
        juce::ValueTree row (vxm::IDs::Destination);
        row.setProperty (vxm::IDs::type, source, nullptr);
        row.setProperty (source == 1 ? vxm::IDs::lfo_num : vxm::IDs::macro_num, number, nullptr);
        row.setProperty (vxm::IDs::dest_id, destination, nullptr);
        row.setProperty (vxm::IDs::depth, 0.5, nullptr);
        rig.controller.getModulationState().getState().appendChild (row, nullptr);
    };
    route (1, 1, vxm::Modulation::globalPitch);
    route (2, 1, vxm::Modulation::laneCutoff);

    rig.prepare();

    Events events;
    events.noteOn (5, 60).noteOn (300, 64).noteOn (900, 67).noteOff (20000, 64).noteOn (25000, 62);
    events.message (3000, juce::MidiMessage::pitchWheel (1, 12000)).message (4000, juce::MidiMessage::controllerEvent (1, 1, 90));

    // Once through, so lazily built tables of the parameters' own exist.
    rig.render (2 * blockSize);

    std::vector<std::pair<juce::MidiBuffer, int>> blocks;

    for (juce::int64 start = rig.position; start < rig.position + 48000; start += blockSize)
    {
        juce::MidiBuffer midi;

        for (auto it = events.at.lower_bound (start - rig.position); it != events.at.end() && it->first < start - rig.position + blockSize; ++it)
            midi.addEvent (it->second, (int) (it->first - (start - rig.position)));

        blocks.emplace_back (std::move (midi), 0);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    long seen = 0;
    {
        AllocationCount count;

        for (auto& block : blocks)
        {
            buffer.clear();
            rig.player.setBpm (126.0);
            rig.player.process (buffer, block.first, rig.position, true);
            rig.position += blockSize;
        }

        seen = count.seen();
    }

    EXPECT_EQ (seen, 0);
    EXPECT_TRUE (rig.player.isPlaying());
}

//==============================================================================
// The global effects and the note setup's limits, heard

float sineAt (double hertz, int frame)
{
    return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hertz * frame / rate);
}

// With "delay_sync" on, "delay_time" picks one of 96 divisions: 1 is one
// sixteenth note, the middle of the range a triplet, 10000 the 96th, 32
// dotted sixteenths. At 120 BPM a sixteenth is 6000 samples at 48 kHz, 5512.5
// at 44.1 kHz (cut to whole samples) and 12000 at 96 kHz.
TEST (PlayerRender, SyncedDelayTimesAreTempoDivisions)
{
    struct Case
    {
        float delayTime;
        int echoAfter;
        double hostRate = rate;
    };

    for (const auto c : { Case { 1.0f, 6000 }, Case { 5000.0f, 16 * 6000 * 2 / 3 }, Case { 10000.0f, 32 * 9000 },
                          Case { 1.0f, 5512, 44100.0 }, Case { 5000.0f, 16 * 12000 * 2 / 3, 96000.0 } })
    {
        SCOPED_TRACE (std::to_string (c.delayTime) + " at " + std::to_string (c.hostRate));
        RenderRig rig;
        rig.hostRate = c.hostRate;
        rig.setBool ("auto_vexmore", false);
        rig.setBool ("delay_sync", true);
        rig.setValue ("delay_time", c.delayTime);
        rig.setValue ("delay_send", 100.0f);
        rig.setValue ("delay_feedback", 0.0f);
        rig.addSampleRow (rig.writeSample ("click", 2000, click), { { vxm::IDs::length, 4 } });
        rig.prepare();

        const auto out = rig.render (1000 + c.echoAfter + 2000, Events().noteOn (1000, 60));
        EXPECT_EQ (out.onsets(), (std::vector<int> { 1000, 1000 + c.echoAfter }));
    }
}

// A host may send NaN for the delay time: the delay takes the parameter's
// default (1000 ms) instead of a time converted from NaN.
TEST (PlayerRender, ADelayTimeOfNaNFromTheHostPlaysTheDefaultTime)
{
    RenderRig rig;
    rig.setBool ("auto_vexmore", false);
    rig.setValue ("delay_send", 100.0f);
    rig.setValue ("delay_feedback", 0.0f);
    rig.parameter ("delay_time").setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    rig.addSampleRow (rig.writeSample ("click", 2000, click), { { vxm::IDs::length, 4 } });
    rig.prepare();

    const auto echoAfter = (int) rate; // one second
    const auto out = rig.render (1000 + echoAfter + 2000, Events().noteOn (1000, 60));
    EXPECT_EQ (out.onsets(), (std::vector<int> { 1000, 1000 + echoAfter }));
}

// The global filter's choices against the ladder's modes (whose order differs):
// a 100 Hz and an 8 kHz tone through each type at a 1 kHz cutoff, against the
// filter off. Low pass keeps the low tone, high pass the high one, band pass
// neither.
TEST (PlayerRender, EachGlobalFilterTypeShapesTheToneAsItsNameSays)
{
    const auto level = [] (int filterType, double hertz)
    {
        RenderRig rig;
        rig.setBool ("auto_vexmore", false);
        rig.setValue ("filter_type", (float) filterType);
        rig.setValue ("filter_cutoff", 78.155f); // 1 kHz
        rig.addSampleRow (rig.writeSample ("tone", 24000, [hertz] (int i) { return sineAt (hertz, i); }),
                          { { vxm::IDs::length, 16 } });
        rig.prepare();
        return rig.render (20000, Events().noteOn (0, 60)).rms (4000, 20000);
    };

    enum Passes { low, band, high };

    const std::pair<int, Passes> types[] { { 1, low }, { 2, band }, { 3, high }, { 4, low }, { 5, band }, { 6, high } };

    const auto lowOff = level (0, 100.0), highOff = level (0, 8000.0);
    ASSERT_GT (lowOff, 0.3);
    ASSERT_GT (highOff, 0.3);

    for (const auto& [type, passes] : types)
    {
        SCOPED_TRACE (type);
        const auto lowPart = level (type, 100.0) / lowOff;
        const auto highPart = level (type, 8000.0) / highOff;

        EXPECT_TRUE (passes == low ? lowPart > 0.7 : lowPart < 0.5) << lowPart;
        EXPECT_TRUE (passes == high ? highPart > 0.7 : highPart < 0.5) << highPart;

        if (passes != band)
            EXPECT_LT (passes == low ? highPart : lowPart, 0.1);
    }
}

// The global filter follows the envelope of the list "filter_env_source" names,
// scaled by "filter_env_amount" (× 140 cutoff steps). A 1 kHz tone through the
// 12 dB low pass at a cutoff of 0 (20 Hz) is heard only where the envelope
// opens it: the amplitude envelope holds at 1, the filter envelope falls to 0
// within 50 ms, the pitch envelope rises over 200 ms.
TEST (PlayerRender, TheGlobalFilterFollowsTheChosenEnvelopeByItsAmount)
{
    struct Case
    {
        int source; // None, Amplitude, Pitch, Filter
        float amount;
        bool openEarly, openLate;
    };

    const Case cases[] {
        { 0, 1.0f, false, false }, { 1, 1.0f, true, true },   { 2, 1.0f, false, true },
        { 3, 1.0f, true, false },  { 1, 0.0f, false, false }, { 1, -1.0f, false, false },
    };

    const auto render = [] (int source, float amount, int filterType)
    {
        RenderRig rig;
        rig.setBool ("auto_vexmore", false);
        rig.setValue ("filter_type", (float) filterType);
        rig.setValue ("filter_cutoff", 0.0f);
        rig.setValue ("filter_env_source", (float) source);
        rig.setValue ("filter_env_amount", amount);
        rig.addSampleRow (rig.writeSample ("tone", 24000, [] (int i) { return sineAt (1000.0, i); }),
                          { { vxm::IDs::length, 16 } });
        rig.addRow (rig.controller.getAmplitudeListState(),
                    { { vxm::IDs::fixed_length, false }, { vxm::IDs::amp_attack, 0.0 }, { vxm::IDs::amp_sustain, 1.0 } });
        rig.addRow (rig.controller.getFilterListState(),
                    { { vxm::IDs::fixed_length, false }, { vxm::IDs::filter_attack, 0.0 }, { vxm::IDs::filter_decay, 0.05 },
                      { vxm::IDs::filter_sustain, 0.0 } });
        rig.addRow (rig.controller.getPitchListState(),
                    { { vxm::IDs::fixed_length, false }, { vxm::IDs::pitch_attack, 0.2 }, { vxm::IDs::pitch_sustain, 1.0 },
                      { vxm::IDs::pitch_env_amount, 0.0 } });
        rig.prepare();
        return rig.render (20000, Events().noteOn (0, 60));
    };

    const auto open = render (0, 0.0f, 0);
    const auto early = [] (const Rendered& out) { return out.rms (100, 600); };
    const auto late = [] (const Rendered& out) { return out.rms (12000, 20000); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("source " + std::to_string (c.source) + " amount " + std::to_string (c.amount));
        const auto out = render (c.source, c.amount, 1);
        const auto earlyPart = early (out) / early (open), latePart = late (out) / late (open);

        EXPECT_TRUE (c.openEarly ? earlyPart > 0.7 : earlyPart < 0.1) << earlyPart;
        EXPECT_TRUE (c.openLate ? latePart > 0.7 : latePart < 0.1) << latePart;
    }

    // Half the amount opens the filter to 70 (665 Hz): the tone is heard, softer.
    const auto half = late (render (1, 0.5f, 1)) / late (open);
    EXPECT_GT (half, 0.15);
    EXPECT_LT (half, 0.7);
}

// "filter_offset" moves every voice's own filter cutoff by up to the range
// "filter_range" names: Narrow 46.67, Medium 70, Wide 140 cutoff steps. Heard
// as a 1 kHz tone through a voice's low pass: an offset sounds as the same row
// with its cutoff moved by that many steps.
TEST (PlayerRender, TheFilterOffsetMovesTheVoiceCutoffByItsRange)
{
    const auto level = [] (double cutoff, int range, float offset)
    {
        RenderRig rig;
        rig.setBool ("auto_vexmore", false);
        rig.setValue ("filter_range", (float) range);
        rig.setValue ("filter_offset", offset);
        rig.addSampleRow (rig.writeSample ("tone", 24000, [] (int i) { return sineAt (1000.0, i); }),
                          { { vxm::IDs::length, 16 } });
        rig.addRow (rig.controller.getFilterListState(), { { vxm::IDs::filter_type, 1 }, { vxm::IDs::filter_cutoff, cutoff } });
        rig.prepare();
        return rig.render (20000, Events().noteOn (0, 60)).rms (4000, 20000);
    };

    struct Case
    {
        double cutoff;
        int range; // Narrow, Medium, Wide
        float offset;
        double movedCutoff;
    };

    const Case cases[] { { 20.0, 0, 1.0f, 20.0 + 140.0 / 3.0 }, { 20.0, 1, 1.0f, 90.0 }, { 20.0, 2, 0.5f, 90.0 },
                         { 20.0, 2, 0.25f, 55.0 }, { 100.0, 1, -0.5f, 65.0 }, { 100.0, 2, -0.5f, 30.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("cutoff " + std::to_string (c.cutoff) + " range " + std::to_string (c.range) + " offset "
                      + std::to_string (c.offset));
        const auto moved = level (c.movedCutoff, 1, 0.0f);
        EXPECT_NEAR (level (c.cutoff, c.range, c.offset), moved, 0.02 * moved);
        EXPECT_GT (std::abs (level (c.cutoff, c.range, 0.0f) - moved), 0.1 * moved) << "the offset is heard";
    }
}

// The LFOs start their cycle again where the host's time passes 0 while it
// plays, and at a key when their reset is on. LFO 1, a 3 Hz sine, swings the
// pan of a held 0.5 constant: the balance (right minus left) is
// 0.5 × sin(2π × 3 Hz × time since the restart), at whatever rate the host runs.
TEST (PlayerRender, LfosRestartAtTheSongStartAndAtAKey)
{
    constexpr double hertz = 3.0;

    const auto makeRig = [] (RenderRig& rig, bool resetAtKeys, double hostRate)
    {
        rig.hostRate = hostRate;
        rig.setBool ("auto_vexmore", false);
        rig.setValue ("lfo1_shape", 0.0f);
        rig.setValue ("lfo1_speed", (float) hertz);
        rig.setValue ("lfo1_amount", 100.0f);
        rig.setBool ("lfo1_reset", resetAtKeys);
        rig.addRoute ({ { vxm::IDs::type, 1 }, { vxm::IDs::lfo_num, 1 }, { vxm::IDs::dest_id, 3 }, { vxm::IDs::depth, 1.0 } });
        rig.addSampleRow (rig.writeSample ("dc", 96000, [] (int) { return 0.5f; }), { { vxm::IDs::length, 64 } });
        rig.addRow (rig.controller.getAmplitudeListState(),
                    { { vxm::IDs::fixed_length, false }, { vxm::IDs::amp_attack, 0.0 }, { vxm::IDs::amp_release, 0.001 } });
        rig.prepare();
    };

    // The largest distance of the balance over [from, to) from the sine restarted at `restart`.
    const auto distance = [] (const Rendered& out, int restart, int from, int to, double hostRate)
    {
        double worst = 0.0;

        for (int i = from; i < to; ++i)
            worst = std::max (worst, std::abs ((out.right[(size_t) i] - out.left[(size_t) i])
                                               - 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * hertz * (i - restart) / hostRate)));

        return worst;
    };

    for (const auto hostRate : { rate, 44100.0, 96000.0 })
    {
        SCOPED_TRACE (hostRate);

        {
            SCOPED_TRACE ("song start");
            for (const bool playing : { true, false })
            {
                RenderRig rig;
                makeRig (rig, false, hostRate);
                rig.position = -9000; // the key comes 9000 samples before the song's start
                const auto out = rig.render (33000, Events().noteOn (-9000, 60), playing);

                // An LFO works out its output as it advances: the new cycle is heard from the next sample.
                if (playing)
                    EXPECT_LT (distance (out, 9000, 9001, 33000, hostRate), 2.0e-3);
                else
                    EXPECT_GT (distance (out, 9000, 9001, 33000, hostRate), 0.2) << "a stopped host does not restart them";
            }
        }

        {
            SCOPED_TRACE ("key");
            for (const bool resetAtKeys : { true, false })
            {
                RenderRig rig;
                makeRig (rig, resetAtKeys, hostRate);
                const auto out = rig.render (30000, Events().noteOn (0, 60).noteOn (7000, 60));

                EXPECT_LT (distance (out, 0, 100, 7000, hostRate), 2.0e-3);
                EXPECT_LT (distance (out, resetAtKeys ? 7000 : 0, 7200, 30000, hostRate), 2.0e-3);
            }
        }
    }
}

// The note setup keeps a row's loop and stretch numbers within what a voice
// can play: a loop length of 50 plays as 100 and 5000 as 3000, a crossfade of
// 0.8 as 0.5, a speed of 3 as 2; within the limits every value is heard.
TEST (PlayerRender, NoteSetupHoldsLoopAndSpeedToTheirLimits)
{
    const auto render = [] (const juce::NamedValueSet& properties)
    {
        RenderRig rig;
        rig.setBool ("auto_vexmore", false);
        auto row = properties;
        row.set (vxm::IDs::length, 32);
        rig.addSampleRow (rig.writeSample ("ramp", 44100, [] (int i) { return (float) i / 88200.0f + sineAt (480.0, i) * 0.2f; }), row);
        rig.addRow (rig.controller.getAmplitudeListState(),
                    { { vxm::IDs::fixed_length, false }, { vxm::IDs::amp_attack, 0.0 }, { vxm::IDs::amp_sustain, 1.0 } });
        rig.prepare();
        return rig.render (40000, Events().noteOn (0, 60));
    };

    const juce::NamedValueSet looping { { vxm::IDs::play_mode, 0 }, { vxm::IDs::loop_enable, true }, { vxm::IDs::loop_fade, 0.0 } };

    const auto with = [] (juce::NamedValueSet properties, const juce::Identifier& id, const juce::var& value)
    {
        properties.set (id, value);
        return properties;
    };

    struct Case
    {
        const char* what;
        juce::NamedValueSet base;
        juce::Identifier id;
        double beyond, limit, inside;
    };

    const juce::NamedValueSet fading = with (with (looping, vxm::IDs::loop_length, 2000), vxm::IDs::loop_fade, 0.0);
    const juce::NamedValueSet stretching { { vxm::IDs::play_mode, 6 } };

    const Case cases[] {
        { "loop length below", looping, vxm::IDs::loop_length, 50, 100, 150 },
        { "loop length above", looping, vxm::IDs::loop_length, 5000, 3000, 2500 },
        { "crossfade above", fading, vxm::IDs::loop_fade, 0.8, 0.5, 0.3 },
        { "speed above", stretching, vxm::IDs::speed, 3.0, 2.0, 1.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto atLimit = render (with (c.base, c.id, c.limit));
        EXPECT_EQ (firstDifference (render (with (c.base, c.id, c.beyond)), atLimit), -1);
        EXPECT_NE (firstDifference (render (with (c.base, c.id, c.inside)), atLimit), -1);
    }
}

// A loop that would run past the window's end is pulled back to end there:
// started at frame 42,000 of 44,100 with a loop of 3000, the loop starts at
// 41,099, 3000 below the window's last frame 44,099. Heard on a rising ramp in
// the loop mode: the note rises from 42,000, then wraps from the window's end
// to just past the loop start, every 3000 samples.
TEST (PlayerRender, ALoopPastTheWindowEndIsPulledBack)
{
    RenderRig rig;
    rig.setBool ("auto_vexmore", false);
    rig.addSampleRow (rig.writeSample ("ramp", 44100, [] (int i) { return (float) i / 88200.0f; }),
                      { { vxm::IDs::length, 32 }, { vxm::IDs::play_mode, 2 }, { vxm::IDs::loop_length, 3000 },
                        { vxm::IDs::sample_start, 42000 } });
    rig.addRow (rig.controller.getAmplitudeListState(),
                { { vxm::IDs::fixed_length, false }, { vxm::IDs::amp_attack, 0.0 }, { vxm::IDs::amp_sustain, 1.0 } });
    rig.prepare();

    const auto out = rig.render (12000, Events().noteOn (0, 60));
    const auto frame = [&out] (int i) { return (int) std::lround (out.left[(size_t) i] * 88200.0f); };

    EXPECT_EQ (frame (0), 42000);
    std::vector<int> wraps;

    for (int i = 1; i < 12000; ++i)
        if (frame (i) < frame (i - 1))
            wraps.push_back (i);

    ASSERT_GE (wraps.size(), 3u);
    EXPECT_EQ (wraps[0], 2100);
    EXPECT_EQ (wraps[1] - wraps[0], 3000);
    EXPECT_EQ (wraps[2] - wraps[1], 3000);
    EXPECT_EQ (frame (wraps[0] - 1), 44099);
    EXPECT_EQ (frame (wraps[0]), 41100);
}

// The sample editor's playheads: for each sounding voice, in start order, its
// sample's id, its play position and its row. prepare while notes sound stops
// them all and frees every voice, and the next key plays as usual.
TEST (PlayerRender, NotePositionsNameEachVoicesSampleAndRowAndPrepareStopsThem)
{
    RenderRig rig;
    rig.setBool ("auto_vexmore", false);
    const auto first = rig.writeSample ("first", 48000, [] (int) { return 0.25f; });
    const auto second = rig.writeSample ("second", 48000, [] (int) { return 0.25f; });
    rig.addSampleRow (first, { { vxm::IDs::length, 8 } });
    rig.addSampleRow (second, { { vxm::IDs::length, 8 }, { vxm::IDs::sample_start, 1000 } });
    rig.addRow (rig.controller.getAmplitudeListState(), { { vxm::IDs::fixed_length, false }, { vxm::IDs::amp_release, 0.5 } });
    rig.prepare();

    const auto idOf = [] (const juce::String& path) { return (juce::int64) juce::File (path).getFullPathName().hashCode(); };

    rig.render (256, Events().noteOn (0, 60));
    auto notes = rig.player.getNotePositions();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].sampleId, idOf (first));
    EXPECT_NEAR (notes[0].position, 256.0, 1.0);
    EXPECT_EQ (notes[0].rowId, 50);

    // The second key starts the second row; the first voice, released, still sounds.
    rig.render (256, Events().noteOn (rig.position, 62));
    notes = rig.player.getNotePositions();
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].sampleId, idOf (first));
    EXPECT_NEAR (notes[0].position, 512.0, 1.0);
    EXPECT_EQ (notes[0].rowId, 50);
    EXPECT_EQ (notes[1].sampleId, idOf (second));
    EXPECT_NEAR (notes[1].position, 1000.0 + 256.0 * std::pow (2.0, 2.0 / 12.0), 1.0);
    EXPECT_EQ (notes[1].rowId, 101);

    rig.player.prepare (rig.preparedBlockSize, rate);
    EXPECT_FALSE (rig.player.isPlaying());
    EXPECT_TRUE (rig.player.getNotePositions().empty());
    EXPECT_EQ (rig.player.getNumFreeStandardVoices(), vxm::Player::voicesPerPool);
    EXPECT_EQ (rig.player.getNumFreeStretchVoices(), vxm::Player::voicesPerPool);

    EXPECT_EQ (rig.render (4800).rms (0, 4800), 0.0) << "no voice goes on sounding";

    const auto from = rig.position;
    const auto out = rig.render (4800, Events().noteOn (from + 100, 60));
    EXPECT_EQ (out.left[99], 0.0f);
    EXPECT_NEAR (out.left[200], 0.25f, 1.0e-3f);
    ASSERT_EQ (rig.player.getNotePositions().size(), 1u);
}
} // namespace
