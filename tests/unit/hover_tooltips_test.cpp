// A window's tooltip window exists only while the pointer moves over the window:
// JUCE's tooltip window looks for the pointer eight times a second, and has JUCE
// ask the X server for it ten times a second, for as long as it exists. The
// pointer's moves reach the window as the window system hands them on (the X
// server's own pointer stays where it is: other tests share the display).

#include "qlw/uikit/HoverTooltips.h"
#include "tests/common/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

TEST (HoverTooltips, ATooltipWindowOnlyWhileThePointerMovesOverTheWindow)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display";

    juce::Component window;
    juce::Label tipped;
    window.addAndMakeVisible (tipped);
    tipped.setBounds (0, 0, 200, 100);
    window.setBounds (100, 100, 200, 100);
    window.addToDesktop (0);
    window.setVisible (true);

    qlw::HoverTooltips tooltips (window, 700);
    const auto moveTo = [&] (float x, float y)
    {
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { x, y }, {},
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };
    const auto away = [&] { moveTo (-100.0f, -100.0f); };
    away();
    vxmtest::runMessageLoop (300);
    EXPECT_EQ (tooltips.getTooltipWindow(), nullptr);

    // The pointer comes over one of the window's components: the tooltip
    // window is made; it leaves, and the tooltip window goes with it.
    moveTo (50.0f, 50.0f);
    ASSERT_NE (tooltips.getTooltipWindow(), nullptr);
    away();
    EXPECT_TRUE (vxmtest::waitFor ([&] { return tooltips.getTooltipWindow() == nullptr; }));

    // It comes back and rests: while a tip shows the tooltip window stays; with
    // none showing it goes once the pointer has rested a while, and comes back
    // when the pointer moves.
    moveTo (50.0f, 50.0f);
    ASSERT_NE (tooltips.getTooltipWindow(), nullptr);
    tooltips.getTooltipWindow()->displayTip (window.localPointToGlobal (juce::Point<int> (50, 50)), "Length");
    vxmtest::runMessageLoop (qlw::HoverTooltips::restingMs + 1500);
    ASSERT_NE (tooltips.getTooltipWindow(), nullptr) << "a tip was taken away from under a resting pointer";
    tooltips.getTooltipWindow()->hideTip();
    EXPECT_TRUE (vxmtest::waitFor ([&] { return tooltips.getTooltipWindow() == nullptr; })) << "kept while resting";
    moveTo (60.0f, 50.0f);
    EXPECT_NE (tooltips.getTooltipWindow(), nullptr);

    // A window going off screen lets it go at once.
    tooltips.release();
    EXPECT_EQ (tooltips.getTooltipWindow(), nullptr);
    away();
    window.removeFromDesktop();
}
} // namespace
