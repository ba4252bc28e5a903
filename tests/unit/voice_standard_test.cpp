// The standard voice rendering generated samples: onsets forwards and in
// reverse, pitch, the window's end, loops with and without crossfade, ping-pong
// turns, pan and gain, the filter, the saturation after an overshoot, and
// non-finite values kept out of the output.

#include "tests/common/GeneratedVoiceData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace vxmtest;

TEST (StandardVoice, ClickOnsetForwardsAndReversed)
{
    // A click at frame 300 of 2000; rates equal, so a frame is a sample.
    struct Case
    {
        const char* name;
        int playMode;
        juce::int64 start;
        double pitch;
        int expectedOnset;
    };

    const Case cases[] {
        { "forwards from 0", 0, 0, 60.0, 300 },
        { "forwards from 100", 0, 100, 60.0, 200 },
        { "forwards an octave up", 0, 0, 72.0, 150 },
        { "forwards an octave down", 0, 0, 48.0, 600 },
        { "loop mode", 2, 0, 60.0, 300 },
        { "ping-pong mode", 3, 0, 60.0, 300 },
        { "reverse from frame 1998", 1, 0, 60.0, 1698 },
        { "reverse an octave up", 1, 0, 72.0, 849 },
    };

    const auto data = clickData (2000, 300);

    for (const auto& c : cases)
    {
        vxm::StandardNote voice;
        setUpVoice (voice, data, c.playMode, c.start);
        voice.pitch = c.pitch;
        voice.start();

        const auto left = leftOf (render (voice, 2000));
        EXPECT_EQ (onsetOf (left, 0.75f), c.expectedOnset) << c.name;
        EXPECT_FLOAT_EQ (left[(size_t) c.expectedOnset], 1.0f) << c.name;
    }
}

// Reading down at an increment that falls between frames (a file at another
// rate than the host's, a pitch other than the written one), each sample is
// the sample data where the voice stands: between the frame below and the one
// above, as reading up hears it.
TEST (StandardVoice, ReadingDownBetweenFramesHearsTheDataWhereTheVoiceStands)
{
    const auto data = rampData (2000);

    for (const auto sourceRate : { 36000.0, 24000.0, 44100.0 })
    {
        SCOPED_TRACE (sourceRate);
        vxm::StandardNote voice;
        setUpVoice (voice, data, 1);
        voice.sourceRate = sourceRate;
        voice.start();

        const auto increment = sourceRate / hostRate;
        const auto left = leftOf (render (voice, 1500));

        for (int n = 0; n < 1500; ++n)
            ASSERT_NEAR (left[(size_t) n], rampValue (1998.0 - increment * n), 1.0e-6) << "sample " << n;
    }
}

TEST (StandardVoice, PitchScalesTheFrequency)
{
    // A 440 Hz sine; every way of raising the pitch by an octave doubles it.
    struct Case
    {
        const char* name;
        double pitch;
        int note;
        double pitchOffset;
        double pitchEnvelopeAmount;
        int sourceRate;
        double expectedHz;
    };

    const Case cases[] {
        { "written pitch", 60.0, 60, 0.0, 0.0, 48000, 440.0 },
        { "pitch row +12", 72.0, 60, 0.0, 0.0, 48000, 880.0 },
        { "pitch row -12", 48.0, 60, 0.0, 0.0, 48000, 220.0 },
        { "played note +12", 60.0, 72, 0.0, 0.0, 48000, 880.0 },
        { "pitch modulation +12", 60.0, 60, 12.0, 0.0, 48000, 880.0 },
        { "pitch envelope at full level, amount 1/3", 60.0, 60, 0.0, 1.0 / 3.0, 48000, 880.0 },
        { "fifth up", 67.0, 60, 0.0, 0.0, 48000, 440.0 * std::pow (2.0, 7.0 / 12.0) },
        { "sample at 24 kHz", 60.0, 60, 0.0, 0.0, 24000, 440.0 },
    };

    for (const auto& c : cases)
    {
        // 440 Hz at the sample's own rate: the voice reads it at that rate.
        const auto data = sineData (96000, 440.0, 0.5f, c.sourceRate);
        vxm::StandardNote voice;
        setUpVoice (voice, data);
        voice.pitch = c.pitch;
        voice.note = c.note;
        voice.pitchEnvelopeAmount = c.pitchEnvelopeAmount;
        voice.start();

        const auto left = leftOf (render (voice, 24000, { c.pitchOffset }));
        EXPECT_NEAR (frequencyOf (left), c.expectedHz, 0.001 * c.expectedHz) << c.name;
    }
}

TEST (StandardVoice, ForwardsStopsAtTheWindowEndAndReleases)
{
    // Region 0 to 500 of a constant: frames up to 499 are read, then nothing;
    // the 10 ms release (480 samples) runs and the voice reports done.
    const auto data = constantData (1000, 0.5f);
    vxm::StandardNote voice;
    setUpVoice (voice, data, 0, 0, 500);
    voice.start();

    const auto frames = render (voice, 500);
    for (const auto& frame : frames)
        ASSERT_FLOAT_EQ (frame.left, 0.5f);

    EXPECT_TRUE (voice.isPlaying());
    const auto after = render (voice, 1);
    EXPECT_EQ (after[0].left, 0.0f) << "nothing beyond the window end is read";
    EXPECT_FALSE (voice.isPlaying());
    EXPECT_EQ (voice.freeAmplitudeEnvelope.getStage(), vxm::EnvelopeBase::releaseStage);
    EXPECT_EQ (voice.freePitchEnvelope.getStage(), vxm::EnvelopeBase::releaseStage);

    int renders = 1;
    while (! voice.isDone() && renders < 5000)
    {
        render (voice, 1);
        ++renders;
    }

    EXPECT_EQ (renders, 481);
    EXPECT_EQ (voice.getSampleId(), 0);
}

TEST (StandardVoice, LoopModeWrapsToTheLoopStartWithoutTheFlag)
{
    // Mode 2, flag clear, increment 1.5: window end + 0.5 becomes loop start + 0.5.
    const auto data = rampData (2000);
    vxm::StandardNote voice;
    setUpVoice (voice, data, 2, 0, 1000);
    voice.sourceRate = 72000.0;
    voice.position = 998.0;
    voice.loopStart = 100;
    voice.start();

    auto frames = render (voice, 1);
    EXPECT_FLOAT_EQ (frames[0].left, rampValue (998.0));
    EXPECT_DOUBLE_EQ (voice.position, 999.5);

    frames = render (voice, 1);
    EXPECT_NEAR (frames[0].left, rampValue (100.5), 1.0e-6);
    EXPECT_DOUBLE_EQ (voice.position, 102.0);
}

TEST (StandardVoice, LoopCrossfadeBlendsLinearlyAfterEachWrap)
{
    // Loop length 1000 from frame 0, fade 0.5: on the sample after the position
    // passes 1000 it wraps to 1, and for the next 500 samples the outgoing
    // reading (continuing past the loop end) fades into the wrapped one.
    for (const auto playMode : { 0, 2, 4 })
    {
        SCOPED_TRACE ("mode " + std::to_string (playMode));
        const auto data = rampData (5000);
        vxm::StandardNote voice;
        setUpVoice (voice, data, playMode);
        voice.loopEnabled = true;
        voice.loopLength = 1000;
        voice.loopStart = 0;
        voice.loopFade = 0.5;
        voice.start();

        const auto left = leftOf (render (voice, 3001));

        for (int n = 0; n <= 1000; ++n)
            ASSERT_NEAR (left[(size_t) n], rampValue (n), 1.0e-6) << n;

        for (int wrap = 0; wrap < 2; ++wrap)
            for (int k = 0; k < 1000; ++k)
            {
                const auto n = 1001 + 1000 * wrap + k;
                const auto incoming = std::min (1.0, (1.0 + k) / 500.0);
                const auto expected = (1.0 - incoming) * rampValue (1001 + k) + incoming * rampValue (1 + k);
                ASSERT_NEAR (left[(size_t) n], expected, 2.0e-6) << "sample " << n;
            }
    }
}

TEST (StandardVoice, LoopCrossfadeLeavesNoDiscontinuity)
{
    // A 441 Hz sine does not fit a 1000-frame loop: a hard wrap jumps, the
    // crossfaded one moves no faster than the sine itself (plus the fade's slope).
    const auto data = sineData (20000, 441.0);
    const auto naturalStep = 2.0 * 3.14159265358979323846 * 441.0 / 48000.0 * 0.5;

    struct Case
    {
        int playMode;
        double fade;
        bool smooth;
    };

    for (const auto& c : { Case { 2, 0.5, true }, Case { 0, 0.25, true }, Case { 1, 0.5, true }, Case { 2, 0.0, false },
                           Case { 1, 0.0, false } })
    {
        SCOPED_TRACE ("mode " + std::to_string (c.playMode) + ", fade " + std::to_string (c.fade));
        vxm::StandardNote voice;
        setUpVoice (voice, data, c.playMode, 5000, 15000);
        voice.loopEnabled = true;
        voice.loopLength = 1000;
        voice.loopFade = c.fade;
        voice.start();

        const auto left = leftOf (render (voice, 20000));
        double largestStep = 0.0;

        for (size_t i = 1; i < left.size(); ++i)
            largestStep = std::max (largestStep, (double) std::abs (left[i] - left[i - 1]));

        EXPECT_TRUE (voice.isPlaying()) << "a looping voice keeps reading";

        // While fading, the blend's own slope adds at most the full swing per fade length.
        if (c.smooth)
            EXPECT_LT (largestStep, naturalStep + 1.0 / (1000.0 * c.fade) + 1.0e-4);
        else
            EXPECT_GT (largestStep, naturalStep * 3.0);
    }
}

TEST (StandardVoice, ReverseLoopRepeatsTheLoopLengthBelowItsStart)
{
    const auto data = rampData (20000);
    vxm::StandardNote voice;
    setUpVoice (voice, data, 1, 2000, 10002); // starts at 10000, reading down
    voice.loopEnabled = true;
    voice.loopLength = 1000;
    voice.start();

    double lowest = voice.position, highest = voice.position;

    for (int n = 0; n < 10000; ++n)
    {
        render (voice, 1);
        lowest = std::min (lowest, voice.position);
        highest = std::max (highest, voice.position);
    }

    EXPECT_TRUE (voice.isPlaying());
    EXPECT_GE (lowest, 9000.0 - 1.0);
    EXPECT_LE (highest, 10000.0);
}

TEST (StandardVoice, PingPongTurnsAtBothEnds)
{
    struct Case
    {
        const char* name;
        int playMode;
        bool loopFlag;
        int low, high; // the frames it turns at
    };

    const Case cases[] {
        { "window, mode 3", 3, false, 0, 1000 },
        { "window, mode 5", 5, false, 0, 1000 },
        { "loop window", 3, true, 0, 300 },
    };

    const auto data = rampData (3000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        vxm::StandardNote voice;
        setUpVoice (voice, data, c.playMode, 0, 1001);
        voice.loopEnabled = c.loopFlag;
        voice.loopLength = 300;
        voice.loopStart = 0;
        voice.start();

        const auto span = c.high - c.low;
        const auto left = leftOf (render (voice, 3 * span + 2));

        // Up to the top, down to the bottom (read twice at the turn), up to the top again.
        for (int n = 0; n < (int) left.size(); ++n)
        {
            int frame;

            if (n <= span)
                frame = n;
            else if (n <= 2 * span)
                frame = 2 * span - n;
            else if (n == 2 * span + 1)
                frame = 0;
            else
                frame = n - (2 * span + 1);

            ASSERT_NEAR (left[(size_t) n], rampValue (c.low + frame), 1.0e-6) << "sample " << n;
        }
    }
}

TEST (StandardVoice, PingPongTurnsDownwardWithoutAJump)
{
    // Increment 1 from 0.5: the position 1000.5 is out of the window 0 to 1000
    // and becomes 999.5, read downward.
    const auto data = rampData (2000);
    vxm::StandardNote voice;
    setUpVoice (voice, data, 3, 0, 1001);
    voice.position = 0.5;
    voice.start();

    render (voice, 1000);
    EXPECT_DOUBLE_EQ (voice.position, 1000.5);
    EXPECT_TRUE (voice.forward);

    render (voice, 1);
    EXPECT_FALSE (voice.forward);
    EXPECT_DOUBLE_EQ (voice.position, 998.5);
}

TEST (StandardVoice, PanAndGainLevels)
{
    struct Case
    {
        const char* name;
        float sampleLeft, sampleRight;
        double pan, panOffset, sampleGain, amplitudeGain, sustain;
        float left, right;
    };

    const Case cases[] {
        { "centre", 0.5f, 0.5f, 0.0, 0.0, 1.0, 1.0, 1.0, 0.5f, 0.5f },
        { "hard right", 0.5f, 0.5f, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0f, 0.5f },
        { "half left", 0.5f, 0.5f, -0.5, 0.0, 1.0, 1.0, 1.0, 0.5f, 0.25f },
        { "pan modulated past the end", 0.5f, 0.5f, 0.5, 0.75, 1.0, 1.0, 1.0, 0.0f, 0.5f },
        { "pan offset back to centre", 0.5f, 0.5f, -0.25, 0.25, 1.0, 1.0, 1.0, 0.5f, 0.5f },
        { "gains multiply", 0.5f, 0.5f, 0.0, 0.0, 0.5, 0.5, 1.0, 0.125f, 0.125f },
        { "gain -6 dB and 0 dB", 0.8f, 0.8f, 0.0, 0.0, 0.501187, 1.0, 1.0, 0.40095f, 0.40095f },
        { "envelope at sustain 0.5", 0.5f, 0.5f, 0.0, 0.0, 1.0, 1.0, 0.5, 0.25f, 0.25f },
        { "stereo sides stay apart", 0.3f, -0.2f, 0.0, 0.0, 1.0, 1.0, 1.0, 0.3f, -0.2f },
    };

    for (const auto& c : cases)
    {
        const auto data = makeData (4000, [&] (int channel, int) { return channel == 0 ? c.sampleLeft : c.sampleRight; });
        vxm::StandardNote voice;
        setUpVoice (voice, data);
        voice.pan = c.pan;
        voice.sampleGain = c.sampleGain;
        voice.amplitudeGain = c.amplitudeGain;
        voice.freeAmplitudeEnvelope.setTimeParameters (hostRate, 0.0, 0.0, 0.001, c.sustain, 0.01);
        voice.start();

        const auto frames = render (voice, 100, { 0.0, c.panOffset });
        EXPECT_NEAR (frames.back().left, c.left, 1.0e-5) << c.name;
        EXPECT_NEAR (frames.back().right, c.right, 1.0e-5) << c.name;
    }
}

TEST (StandardVoice, MonoDataPlaysOnBothSides)
{
    const auto data = makeData (1000, [] (int, int frame) { return 0.001f * (float) (frame % 100); }, 1);
    vxm::StandardNote voice;
    setUpVoice (voice, data);
    voice.start();

    for (const auto& frame : render (voice, 900))
        ASSERT_EQ (frame.left, frame.right);
}

TEST (StandardVoice, AmplitudeEnvelopeShapesTheOutputToTheSample)
{
    // Fixed length 1000: attack 100 samples, decay 200 to 0.5, release the last 100.
    const auto data = constantData (4000, 0.5f);
    vxm::StandardNote voice;
    setUpVoice (voice, data);
    voice.amplitudeFixed = true;
    voice.fixedAmplitudeEnvelope.setLengthParameters (1000, 0.1, 0.0, 0.2, 0.5, 0.1);
    voice.start();

    const auto left = leftOf (render (voice, 1000));

    const std::pair<int, double> levels[] { { 0, 0.0 }, { 50, 0.5 }, { 100, 1.0 }, { 200, 0.75 },
                                            { 300, 0.5 }, { 899, 0.5 }, { 950, 0.25 }, { 999, 0.005 } };

    for (const auto& [n, level] : levels)
        EXPECT_NEAR (left[(size_t) n], 0.5 * level, 1.0e-6) << "sample " << n;

    EXPECT_FALSE (voice.isDone());
    render (voice, 1);
    EXPECT_TRUE (voice.isDone());
}

TEST (StandardVoice, FilterFollowsCutoffEnvelopeAndModulation)
{
    // A 6 kHz sine through the voice's low-pass. e^(3 + 0.05 c): c 40 is about
    // 148 Hz (blocked), c 140 is 22 kHz (passed).
    struct Case
    {
        const char* name;
        double cutoff, envelopeAmount, filterOffset, cutoffModulation;
        bool passes;
    };

    const Case cases[] {
        { "low cutoff", 40.0, 0.0, 0.0, 0.0, false },
        { "open cutoff", 140.0, 0.0, 0.0, 0.0, true },
        { "envelope opens it", 40.0, 0.75, 0.0, 0.0, true },
        { "modulation opens it", 40.0, 0.0, 0.0, 100.0, true },
        { "filter offset opens it", 40.0, 0.0, 100.0, 0.0, true },
        { "modulation closes it", 140.0, 0.0, 0.0, -100.0, false },
    };

    for (const auto& c : cases)
    {
        const auto data = sineData (20000, 6000.0);
        vxm::StandardNote voice;
        setUpVoice (voice, data);
        voice.filter.setEnabled (true);
        voice.filter.setMode (VAStateVariableFilter::lowPass);
        voice.cutoff = c.cutoff;
        voice.filterEnvelopeAmount = c.envelopeAmount;
        voice.start();

        const auto left = leftOf (render (voice, 10000, { 0.0, 0.0, c.filterOffset, c.cutoffModulation }));
        float peak = 0.0f;
        for (size_t i = 5000; i < left.size(); ++i)
            peak = std::max (peak, std::abs (left[i]));

        if (c.passes)
            EXPECT_GT (peak, 0.4f) << c.name;
        else
            EXPECT_LT (peak, 0.01f) << c.name;
    }
}

TEST (StandardVoice, OvershootSaturatesTheChannelFor1000Samples)
{
    // Left: 0.6 at frames 0 and 1500, 0.05 elsewhere; right 0.05 throughout;
    // gain 2 makes the left overshoot (1.2) twice.
    const auto data = makeData (5000, [] (int channel, int frame)
                                { return channel == 0 && (frame == 0 || frame == 1500) ? 0.6f : 0.05f; });
    vxm::StandardNote voice;
    setUpVoice (voice, data);
    voice.sampleGain = 2.0;
    voice.start();

    const auto frames = render (voice, 3000);
    const auto tanh01 = std::tanh (0.1f);

    EXPECT_NEAR (frames[0].left, std::tanh (1.2f), 1.0e-3);
    EXPECT_NEAR (frames[0].left, 0.8337f, 1.0e-3);

    for (int n = 1; n < 1000; ++n)
        ASSERT_NEAR (frames[(size_t) n].left, tanh01, 1.0e-4) << "still saturated at " << n;

    EXPECT_FLOAT_EQ (frames[1000].left, 0.1f);
    EXPECT_NEAR (frames[1500].left, std::tanh (1.2f), 1.0e-3);
    EXPECT_NEAR (frames[2499].left, tanh01, 1.0e-4);
    EXPECT_FLOAT_EQ (frames[2500].left, 0.1f);

    for (const auto& frame : frames)
        ASSERT_FLOAT_EQ (frame.right, 0.1f) << "the other channel is not saturated";
}

TEST (StandardVoice, NonFiniteValuesNeverLeaveTheVoice)
{
    // NaN and infinity in the sample data, with the filter off (the caller's 0
    // stays) and on (the filter's memory must not keep the NaN for good).
    const auto clean = sineData (8000, 300.0);
    const auto broken = makeData (8000, [&] (int channel, int frame)
                                  {
                                      if (frame == 1000)
                                          return std::numeric_limits<float>::quiet_NaN();
                                      if (frame == 1200 && channel == 1)
                                          return std::numeric_limits<float>::infinity();
                                      return clean->buffer.getSample (channel, frame);
                                  });

    for (const bool filterOn : { false, true })
    {
        SCOPED_TRACE (filterOn ? "filter on" : "filter off");

        const auto play = [&] (const std::shared_ptr<vxm::AudioData>& data)
        {
            vxm::StandardNote voice;
            setUpVoice (voice, data);
            voice.filter.setEnabled (filterOn);
            voice.cutoff = 80.0; // about 1 kHz
            voice.start();
            return render (voice, 7000);
        };

        const auto expected = play (clean);
        const auto frames = play (broken);

        for (size_t n = 0; n < frames.size(); ++n)
        {
            ASSERT_TRUE (std::isfinite (frames[n].left) && std::isfinite (frames[n].right)) << "sample " << n;

            if (! filterOn && (n == 999 || n == 1000))
            {
                EXPECT_EQ (frames[n].left, 0.0f) << "sample " << n;
            }

            if (n < 999 || n > 4000)
            {
                ASSERT_NEAR (frames[n].left, expected[n].left, 1.0e-4) << "sample " << n;
                ASSERT_NEAR (frames[n].right, expected[n].right, 1.0e-4) << "sample " << n;
            }
        }
    }
}

TEST (StandardVoice, NonFiniteSettingsAndModulationAreCaught)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* name;
        Modulation modulation;
        double gain;
    };

    const Case cases[] {
        { "pitch modulation NaN", { nan }, 1.0 },
        { "pitch modulation infinite", { inf }, 1.0 },
        { "pan modulation NaN", { 0.0, nan }, 1.0 },
        { "filter offset NaN", { 0.0, 0.0, nan }, 1.0 },
        { "cutoff modulation infinite", { 0.0, 0.0, 0.0, -inf }, 1.0 },
        { "resonance modulation NaN", { 0.0, 0.0, 0.0, 0.0, nan }, 1.0 },
        { "infinite gain", {}, inf },
    };

    for (const auto& c : cases)
    {
        const auto data = sineData (20000, 440.0);
        vxm::StandardNote voice;
        setUpVoice (voice, data);
        voice.filter.setEnabled (true);
        voice.sampleGain = c.gain;
        voice.start();

        const auto frames = render (voice, 2000, c.modulation);
        for (const auto& frame : frames)
            ASSERT_TRUE (std::isfinite (frame.left) && std::isfinite (frame.right)) << c.name;

        // The voice goes on normally once the modulation is back.
        voice.sampleGain = 1.0;
        const auto after = leftOf (render (voice, 4000));
        EXPECT_NEAR (frequencyOf (after), 440.0, 1.0) << c.name;
    }
}
} // namespace
