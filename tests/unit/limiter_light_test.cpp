// The limiter lamp: how the limiting reports of successive ticks become its
// brightness, what it paints in each state, and that it lets clicks through.

#include "tests/common/RenderRig.h"
#include "tests/common/ShellFixture.h"
#include "ui/shell/LimiterLight.h"

#include <deque>

namespace
{
using vxmtest::ShellTest;

/** A lamp fed from a scripted sequence of limiting reports, one per tick. */
struct ScriptedLamp
{
    // The lambda captures this, so the lamp goes on reading from the ScriptedLamp it was built in;
    // moving or copying the struct would leave it tied to the old object's queue.
    ScriptedLamp() : lamp ([this] { return takeNext(); }) { lamp.setSize (20, 20); }

    bool takeNext()
    {
        // An empty queue reads as no limiting. That is what lets extra ticks run past the script,
        // and calling front() on an empty deque would be undefined.
        if (reports.empty())
            return false;
        const auto next = reports.front();
        reports.pop_front();
        return next;
    }

    std::vector<float> run (const std::vector<bool>& sequence, int extraTicks)
    {
        // Only the queue is replaced. The lamp keeps its brightness and hold, so a second run on
        // the same object carries on from where the first ended.
        reports.assign (sequence.begin(), sequence.end());
        std::vector<float> seen;
        for (size_t i = 0; i < sequence.size() + (size_t) extraTicks; ++i)
        {
            lamp.timerCallback();
            // Repeated steps of a tenth pick up float error. Rounding to a whole number of tenths
            // and dividing again gives the same float as the literal, 3 / 10.0f being 0.3f, so the
            // vectors can be compared exactly.
            seen.push_back (std::round (lamp.getBrightness() * 10.0f) / 10.0f);
        }
        return seen;
    }

    std::deque<bool> reports;
    vxm::LimiterLight lamp;
};

struct FlagCase
{
    const char* name;
    std::vector<bool> reports;
    int extraTicks;
    std::vector<float> brightness;
};

class LimiterLightTest : public ShellTest {};

TEST_F (LimiterLightTest, LimitingReportsBecomeBrightness)
{
    const std::vector<bool> one { true };
    const std::vector<bool> always (14, true);
    // Reports fall on ticks 1 and 6. A report counts for ten ticks including its own, so the
    // second keeps the lamp up through tick 15 and tick 16 is the first to fall, to 0.9.
    const std::vector<bool> twoBursts { true, false, false, false, false, true };

    // Vectors are compared whole, so each brightness list needs one entry per report plus one per
    // extra tick: 1 + 19 = 20 in the first case, 6 + 14 = 20 in the third.
    const FlagCase cases[] {
        { "one report rises ten ticks, then falls ten", one, 19,
          { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f,
            0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.0f } },
        { "steady limiting reaches red and stays", always, 0,
          { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
        { "a second report restarts the hold", twoBursts, 14,
          { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
            0.9f, 0.8f, 0.7f, 0.6f, 0.5f } },
        { "no limiting stays green", { false, false, false }, 0, { 0.0f, 0.0f, 0.0f } },
    };

    for (const auto& flagCase : cases)
    {
        ScriptedLamp scripted;
        EXPECT_EQ (flagCase.brightness, scripted.run (flagCase.reports, flagCase.extraTicks)) << flagCase.name;
    }
}

juce::Colour centreColour (vxm::LimiterLight& lamp)
{
    auto image = lamp.createComponentSnapshot (lamp.getLocalBounds(), false, 1.0f);
    return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
}

TEST_F (LimiterLightTest, PaintsUnlitGreenAndRedAndSwitchingOffShowsUnlitAtOnce)
{
    ScriptedLamp scripted;
    auto& lamp = scripted.lamp;
    lamp.setSize (40, 40);

    // Taken before the first setActive (true), so this relies on a new lamp starting switched off.
    // It is the reference for the switched-off check further down.
    const auto unlit = centreColour (lamp);
    lamp.setActive (true);
    const auto green = centreColour (lamp);
    EXPECT_GT (green.getGreen(), green.getRed() + 40) << green.toString();
    EXPECT_GT (green.getBrightness(), unlit.getBrightness());

    // Ten reports make exactly ten ticks, just enough to climb from 0.0 to 1.0.
    scripted.run (std::vector<bool> (10, true), 0);
    const auto red = centreColour (lamp);
    EXPECT_GT (red.getRed(), red.getGreen() + 40) << red.toString();

    lamp.setActive (false);
    // Switching off changes what is painted and not the level: the pixel is unlit again while the
    // brightness still reads 1.0.
    EXPECT_EQ (unlit, centreColour (lamp));
    EXPECT_FLOAT_EQ (1.0f, lamp.getBrightness());

    // The fall goes on unseen, so the lamp comes back green.
    scripted.run ({}, 0);
    // The last report still holds for nine ticks and the fall takes ten, so 19 ticks reach zero
    // and the twentieth is spare. The run above has no reports and no extra ticks, so it ticks
    // nothing.
    for (int i = 0; i < 20; ++i)
        lamp.timerCallback();
    lamp.setActive (true);
    EXPECT_EQ (green, centreColour (lamp));

    for (auto scale : vxmtest::uiScales)
    {
        lamp.setSize (juce::roundToInt (30 * scale), juce::roundToInt (30 * scale));
        vxmtest::snapshotComponent (lamp, "limiter_light_green_" + juce::String (scale));
    }
}

TEST_F (LimiterLightTest, ClicksReachTheButtonBeneath)
{
    juce::Component parent;
    parent.setSize (100, 100);
    parent.setVisible (true);
    juce::TextButton button;
    button.setBounds (0, 0, 100, 100);
    parent.addAndMakeVisible (button);

    vxm::LimiterLight lamp (*processor);
    lamp.setBounds (40, 40, 20, 20);
    // Added after the button, the lamp lies on top of it. A lamp that took clicks would itself be
    // the component found at (50, 50), its centre.
    parent.addAndMakeVisible (lamp);

    EXPECT_EQ (&button, parent.getComponentAt (50, 50));
}

// The lamp's source: a loud note through the switched-on limiter raises the
// Player's flag once per reduction; one read clears it.
TEST (PlayerLimitingFlag, RaisedByLoudPlayingAndClearedByOneRead)
{
    vxmtest::RenderRig rig;
    // A full-scale square wave: 40 samples at 1, then 40 at -1, so the block is at its peak
    // throughout.
    rig.addSampleRow (rig.writeSample ("loud", 48000, [] (int i) { return (i / 40) % 2 == 0 ? 1.0f : -1.0f; }));
    rig.prepare();
    rig.setBool ("safety_limit", true);
    rig.setValue ("gain", 12.0f);

    // Read before anything is rendered, so the flag seen after the render can only come from that
    // render.
    EXPECT_FALSE (rig.player.getAndClearLimiting());
    rig.render (4096, vxmtest::MidiEvents().noteOn (0, 60));
    EXPECT_TRUE (rig.player.getAndClearLimiting());
    EXPECT_FALSE (rig.player.getAndClearLimiting());

    // Quiet playing leaves it down.
    rig.setValue ("gain", -40.0f);
    rig.render (4096);
    rig.player.getAndClearLimiting(); // the gain glides down over the first block
    rig.render (4096);
    EXPECT_FALSE (rig.player.getAndClearLimiting());
}
} // namespace
