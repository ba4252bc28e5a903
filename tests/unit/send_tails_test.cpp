// What the send effects and the ladder do once a note has rung out: their tails
// fall to exact silence instead of settling on a floor, and a send that went
// quiet sounds again for the next note as it did for the first.

#include "engine/ModulationDestinations.h"
#include "engine/Player.h"
#include "tests/common/RenderRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
using namespace vxmtest;

constexpr int rate = (int) RenderRig::rate;

/** A Player playing a sine row through the sends and the ladder named in `settings`
    (all of them when empty). */
struct SendsRig : RenderRig
{
    explicit SendsRig (std::vector<std::pair<const char*, float>> settings = {})
    {
        if (settings.empty())
            settings = { { "filter_type", 4.0f }, { "delay_send", 30.0f }, { "delay_feedback", 0.5f },
                         { "reverb_send", 30.0f }, { "plate_send", 30.0f } };

        setValue ("filter_cutoff", 90.0f);
        setValue ("delay_time", 100.0f);

        for (const auto& [id, value] : settings)
            setValue (id, value);

        const auto sine = [] (int frame) { return 0.5f * (float) std::sin (frame * 0.05); };
        addSampleRow (writeSample ("sine", rate, sine), { { vxm::IDs::length, 32 } });
        prepare();
    }

    /** One note of a fifth of a second from `when`. */
    static MidiEvents note (juce::int64 when) { return MidiEvents().noteOn (when, 60).noteOff (when + rate / 5, 60); }
};

float peakOf (const std::vector<float>& samples, size_t from, size_t to)
{
    float peak = 0.0f;

    for (auto i = from; i < to; ++i)
        peak = std::max (peak, std::abs (samples[i]));

    return peak;
}

TEST (SendTails, FallToExactSilenceOnceTheyHaveRungOut)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> settings;
    };

    const Case cases[] {
        { "the send reverb", { { "reverb_send", 30.0f } } },
        { "the send reverb, large and dark", { { "reverb_send", 50.0f }, { "reverb_size", 0.8f }, { "reverb_damping", 0.7f } } },
        { "the plate", { { "plate_send", 30.0f } } },
        { "the ladder", { { "filter_type", 4.0f }, { "filter_res", 0.8f } } },
        { "the delay with feedback", { { "delay_send", 30.0f }, { "delay_feedback", 0.5f } } },
        { "everything at once", {} },
    };

    // As the processor runs the Player.
    const juce::ScopedNoDenormals noDenormals;

    for (const auto& c : cases)
    {
        SendsRig rig (c.settings);
        const auto out = rig.render (20 * rate, SendsRig::note (0));

        // The note did sound...
        EXPECT_GT (peakOf (out.left, 0, (size_t) rate), 0.05f) << c.name;

        // ...and the last seconds are silence itself, not a floor just under hearing.
        EXPECT_EQ (peakOf (out.left, 18 * (size_t) rate, out.left.size()), 0.0f) << c.name;
        EXPECT_EQ (peakOf (out.right, 18 * (size_t) rate, out.right.size()), 0.0f) << c.name;
    }
}

TEST (SendTails, OnceTheTailsAreGoneTheNextNoteSoundsAsInAPlayerThatNeverPlayed)
{
    const juce::ScopedNoDenormals noDenormals;

    // One Player plays a note and rings out (its delay's echoes take some
    // fifteen seconds to reach zero), the other stays silent as long; then both
    // play the same note.
    SendsRig played, untouched;
    played.render (16 * rate, SendsRig::note (0));
    untouched.render (16 * rate);

    const auto after = played.render (3 * rate, SendsRig::note (played.position));
    const auto fresh = untouched.render (3 * rate, SendsRig::note (untouched.position));

    // Sends, delay and ladder all heard the note.
    EXPECT_GT (peakOf (fresh.left, (size_t) rate / 2, (size_t) rate), 1.0e-4f);

    float largest = 0.0f;

    for (size_t i = 0; i < fresh.left.size(); ++i)
        largest = std::max ({ largest, std::abs (after.left[i] - fresh.left[i]), std::abs (after.right[i] - fresh.right[i]) });

    EXPECT_LT (largest, 1.0e-6f);
}

// After a long silence the Player stops running the tails, the LFOs and the
// clock sample by sample and moves them on a block at a time; the next note
// must sound as it does in a Player kept on the sample-by-sample path (an
// unused controller message in every block keeps it there), with an LFO
// swinging the pan so its phase is heard.
TEST (SendTails, ANoteAfterALongSilenceSoundsAsIfEverySampleHadRun)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto playAfterSilence = [] (bool eventInEveryBlock)
    {
        SendsRig rig;
        rig.setValue ("lfo1_shape", 0.0f); // Sine
        rig.setValue ("lfo1_speed", 1.3f);
        rig.setValue ("lfo1_amount", 100.0f);
        rig.addRoute ({ { vxm::IDs::type, 1 }, { vxm::IDs::lfo_num, 1 }, { vxm::IDs::dest_id, vxm::Modulation::globalPan },
                        { vxm::IDs::depth, 1.0 } });
        rig.prepare();

        // Long enough for the delay's whole line to fill with silence.
        const int silence = 64 * rate;
        auto events = SendsRig::note (0);

        if (eventInEveryBlock)
            for (juce::int64 at = 0; at < silence; at += RenderRig::blockSize)
                events.message (at, juce::MidiMessage::controllerEvent (1, 20, 0));

        rig.render (silence, events);
        return rig.render (2 * rate, SendsRig::note (rig.position));
    };

    const auto skipped = playAfterSilence (false);
    const auto stepped = playAfterSilence (true);

    EXPECT_GT (peakOf (stepped.left, 0, stepped.left.size()), 0.05f);

    float largest = 0.0f;

    for (size_t i = 0; i < stepped.left.size(); ++i)
        largest = std::max ({ largest, std::abs (skipped.left[i] - stepped.left[i]), std::abs (skipped.right[i] - stepped.right[i]) });

    EXPECT_LT (largest, 1.0e-6f);
}

} // namespace
