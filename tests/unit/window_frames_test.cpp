// JUCE's frame timer for a window of its own, slowed and given back to the
// display's rate (the editor's window while the host hides it, or while nothing
// on it moves). Real windows on the test's X display; frames counted as JUCE
// delivers them. A slow machine only makes fewer frames: the rates are bounded
// from above, and a window at the display's rate only has to beat a slowed one.

#include "plugin/WindowFrameRate.h"
#include "tests/common/MessageLoop.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

/** A window on the desktop that counts its frames. */
struct CountedWindow
{
    explicit CountedWindow (int x)
    {
        window.setOpaque (true);
        window.setBounds (x, 0, 200, 100);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    ~CountedWindow() { window.removeFromDesktop(); }

    juce::Component window;
    int frames = 0;
    juce::VBlankAttachment counting { &window, [this] { ++frames; } };
};

/** The frames each window gets in one second of the message loop. */
std::vector<int> framesInOneSecond (std::initializer_list<CountedWindow*> windows)
{
    vxmtest::runMessageLoop (200);  // the last change taking hold
    for (auto* w : windows)
        w->frames = 0;

    const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        vxmtest::runMessageLoop (10);

    std::vector<int> frames;
    for (auto* w : windows)
        frames.push_back (w->frames);
    return frames;
}

std::vector<std::optional<double>> displayRates()
{
    std::vector<std::optional<double>> rates;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        rates.push_back (display.verticalFrequencyHz);
    return rates;
}

TEST (WindowFrameRate, SlowsOneWindowsFramesAndGivesTheDisplaysRateBack)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display";

    CountedWindow slowed (0), beside (300);
    auto* peer = slowed.window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto rates = displayRates();

    // The window system's news of the new windows, which puts the display's
    // rate back, is still to be read (on a busy machine it came seconds
    // late): the slowing holds through it. Until the window system has placed
    // the window, nothing is changed.
    const auto set = [&] (int framesPerSecond) { return vxmtest::waitFor ([&] { return vxm::WindowFrameRate::set (*peer, framesPerSecond); }); };

    ASSERT_TRUE (set (vxm::WindowFrameRate::offScreenFramesPerSecond));
    const auto offScreen = framesInOneSecond ({ &slowed, &beside });
    EXPECT_LE (offScreen[0], 2) << "a frame a second";
    EXPECT_GT (offScreen[1], offScreen[0] + 3) << "the window beside keeps the display's rate";
    EXPECT_EQ (displayRates(), rates) << "JUCE's list of displays is as it was";

    ASSERT_TRUE (set (vxm::WindowFrameRate::restingFramesPerSecond));
    EXPECT_LE (framesInOneSecond ({ &slowed })[0], vxm::WindowFrameRate::restingFramesPerSecond + 2);

    ASSERT_TRUE (set (0));
    const auto back = framesInOneSecond ({ &slowed, &beside });
    EXPECT_GT (back[0], offScreen[0] + 3) << "the display's rate back";
    EXPECT_EQ (displayRates(), rates);

    // From the display's rate straight to a still window's: JUCE keeps its
    // frame timer when the timer's interval in milliseconds equals the new rate,
    // as 10 ms does 10 frames a second on a display that names no rate (100).
    ASSERT_TRUE (set (vxm::WindowFrameRate::stillFramesPerSecond));
    EXPECT_LE (framesInOneSecond ({ &slowed })[0], vxm::WindowFrameRate::stillFramesPerSecond + 2);
    ASSERT_TRUE (set (0));

    // Nothing moved for it.
    EXPECT_EQ (slowed.window.getBounds(), juce::Rectangle<int> (0, 0, 200, 100));
}
} // namespace
