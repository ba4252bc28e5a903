/*
 * Checks the value bubble shown beside a slider on hover or drag, using pointer events sent
 * through a real desktop window. A test skips without a display, builds a Window, sets the popup's
 * triggers, host, timeout and offsets, moves the pointer and examines what getCurrentPopupDisplay
 * returns. With both offsets at zero that is JUCE's own popup; with either one set it is a
 * separate bubble, and the slider's own stays null. Between two hovers of one slider the pointer
 * has to leave and some time has to pass, or the bubble may not open again.
 */
#include "qlw/laf/LeftPopupsLaF.h"
#include "qlw/laf/SharedLookAndFeel.h"
#include "qlw/uikit/SliderValuePopup.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/Snapshots.h"

#include <gtest/gtest.h>

namespace
{
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using qlw::UIKit::getCurrentPopupDisplay;
using qlw::UIKit::setPopupDisplayEnabled;

// A plug-in window on the desktop with a knob in it, driven by pointer events
// through the window's peer, as the host's pointer would.
struct Window
{
    // The knob is added after the panel it overlaps, so it lies on top and gets the pointer. It
    // spans 270 to 330 across in a window 600 wide, which leaves room for a bubble on either side.
    Window()
    {
        window.setBounds (100, 100, 600, 400);
        window.addToDesktop (0);
        window.setVisible (true);
        window.addAndMakeVisible (panel);
        panel.setBounds (40, 30, 500, 340);
        panel.addAndMakeVisible (inner);
        inner.setBounds (20, 10, 400, 300);

        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob.setRange (0.0, 100.0, 1.0);
        knob.setValue (40.0, juce::dontSendNotification);
        window.addAndMakeVisible (knob);
        knob.setBounds (270, 150, 60, 60);
    }

    // Leaves the pointer in the screen's corner, away from where the next test's window opens.
    ~Window() { juce::Desktop::getInstance().getMainMouseSource().setScreenPosition ({ 0, 0 }); }

    // JUCE asks the display where the pointer really is before it shows a hover
    // bubble, so the pointer is moved there too.
    void sendMouse (juce::Point<int> inWindow, bool down)
    {
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (window.localPointToGlobal (inWindow).toFloat());
        // The peer takes positions within the window. `down` is the state of the button, not a
        // click: the first true is a press, further ones are a drag, and false after true is a
        // release.
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow.toFloat(),
                                            down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)
                                                 : juce::ModifierKeys(),
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation,
                                            juce::Time::currentTimeMillis());
    }

    juce::Point<int> centreOf (juce::Component& c) { return window.getLocalPoint (&c, c.getLocalBounds().getCentre()); }

    void hover (juce::Component& c) { hover (c, c.getLocalBounds().getCentre()); }

    // Two events a pixel apart, so at least one of them is a move wherever the pointer was before.
    void hover (juce::Component& c, juce::Point<int> inComponent)
    {
        const auto at = window.getLocalPoint (&c, inComponent);
        sendMouse (at + juce::Point<int> (1, 1), false);
        sendMouse (at, false);
    }

    void leave()
    {
        sendMouse ({ 5, 5 }, false);
        vxmtest::runMessageLoop (300); // past the guard against reopening at once
    }

    // Members are destroyed in reverse order: the knob goes before the components that hold it,
    // and the look and feel goes last.
    qlw::SharedLookAndFeel lookAndFeel;
    juce::Component window, panel, inner;
    juce::Slider knob;
};

bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

// Where a bubble placed left or right of its target points: the middle of its
// side that faces the target.
juce::Point<int> arrowTipOf (const juce::Rectangle<int>& bubble, int targetX)
{
    // A bubble from x = 10 to 110 with its target at 110 has its middle at 60, left of the target,
    // so the tip is on its right edge.
    return { bubble.getCentreX() < targetX ? bubble.getRight() : bubble.getX(), bubble.getY() + bubble.getHeight() / 2 };
}
} // namespace

// GTEST_SKIP returns from the function it stands in, so this belongs in the test's own body, ahead
// of the Window that needs the display.
#define NEEDS_DISPLAY()                                                                                                \
    if (! hasDisplay())                                                                                                \
    GTEST_SKIP() << "needs a display (export DISPLAY=:99)"

TEST (SliderValuePopup, ZeroOffsetKeepsJucesPlacementBesideTheWholeSlider)
{
    NEEDS_DISPLAY();
    Window w;
    setPopupDisplayEnabled (w.knob, true, true, &w.window, 2000, 0, 0);

    w.hover (w.knob);
    auto* bubble = getCurrentPopupDisplay (w.knob);
    ASSERT_NE (bubble, nullptr);
    EXPECT_EQ (bubble, w.knob.getCurrentPopupDisplay()) << "JUCE's own popup";
    EXPECT_EQ (bubble->getParentComponent(), &w.window);

    // 15 pixels from the slider with a 10-pixel arrow: the tip is 5 pixels inside
    // the bubble's bounds and touches the slider's side at its middle.
    const auto b = bubble->getBounds(), k = w.knob.getBounds();
    // The knob spans 270 to 330, so a bubble on its left ends at 275 and one on its right starts
    // at 325.
    EXPECT_TRUE (b.getRight() - 5 == k.getX() || b.getX() + 5 == k.getRight()) << b.toString();
    EXPECT_NEAR (b.getCentreY(), k.getCentreY(), 1);
}

TEST (SliderValuePopup, NonZeroOffsetPointsAtTheMovedCorner)
{
    NEEDS_DISPLAY();
    struct Case { int x, y; };
    // One offset other than zero is enough to leave JUCE's popup; 150 and -20 put the point
    // outside the 60-pixel knob.
    for (auto [x, y] : { Case { 0, 1 }, Case { 1, 0 }, Case { 10, 30 }, Case { 150, 30 }, Case { -20, 5 } })
    {
        SCOPED_TRACE (juce::String (x) + ", " + juce::String (y));
        Window w;
        setPopupDisplayEnabled (w.knob, true, true, &w.window, 2000, x, y);

        w.hover (w.knob);
        auto* bubble = getCurrentPopupDisplay (w.knob);
        ASSERT_NE (bubble, nullptr);
        EXPECT_EQ (w.knob.getCurrentPopupDisplay(), nullptr) << "JUCE's popup stays off";
        EXPECT_EQ (bubble->getParentComponent(), &w.window);

        // The knob's corner is at (270, 150), so offsets of 10 and 30 put the point at (280, 180).
        const auto anchor = w.knob.getPosition() + juce::Point<int> (x, y);
        const auto tip = arrowTipOf (bubble->getBounds(), anchor.x);
        EXPECT_TRUE (tip == anchor || tip == anchor + juce::Point<int> (1, 0)) << tip.toString() << " " << anchor.toString();
    }
}

TEST (SliderValuePopup, DesktopBubbleOfANestedSliderSitsAtItsScreenCornerPlusTheOffset)
{
    NEEDS_DISPLAY();
    Window w;
    // Takes the knob out of the window and into the inner component. Its corner then lies at 40 +
    // 20 + 120 = 180 across and 30 + 10 + 80 = 120 down in the window.
    w.inner.addAndMakeVisible (w.knob);
    w.knob.setBounds (120, 80, 50, 50);
    setPopupDisplayEnabled (w.knob, true, true, nullptr, 2000, 10, 30);

    // Rest the pointer where the bubble will not cover it.
    w.hover (w.knob, { 3, 3 });
    auto* bubble = getCurrentPopupDisplay (w.knob);
    ASSERT_NE (bubble, nullptr);
    EXPECT_TRUE (bubble->isOnDesktop());

    const auto anchor = w.knob.getScreenPosition() + juce::Point<int> (10, 30);
    const auto tip = arrowTipOf (bubble->getScreenBounds(), anchor.x);
    EXPECT_TRUE (tip == anchor || tip == anchor + juce::Point<int> (1, 0)) << tip.toString() << " " << anchor.toString();
}

TEST (SliderValuePopup, NewOffsetsMoveTheNextBubbleNotTheOneShowing)
{
    NEEDS_DISPLAY();
    Window w;
    setPopupDisplayEnabled (w.knob, true, true, &w.window, 2000, 10, 30);
    w.hover (w.knob);
    auto* showing = getCurrentPopupDisplay (w.knob);
    ASSERT_NE (showing, nullptr);
    const auto before = showing->getBounds();

    // The UI scale changed: the caller sets the popups again.
    setPopupDisplayEnabled (w.knob, true, true, &w.window, 2000, 20, 50);
    // Sent synchronously, so the bubble can follow the value without the message loop running.
    w.knob.setValue (77.0, juce::sendNotificationSync);
    ASSERT_EQ (getCurrentPopupDisplay (w.knob), showing);
    // Only the height is compared, since x may shift with the width of the new text.
    EXPECT_EQ (showing->getPosition().y, before.getY()) << "follows the value, keeps its spot";

    w.leave();
    EXPECT_EQ (getCurrentPopupDisplay (w.knob), nullptr);
    w.hover (w.knob);
    ASSERT_NE (getCurrentPopupDisplay (w.knob), nullptr);
    // The vertical offset went from 30 to 50, so the new bubble sits 20 pixels lower.
    EXPECT_EQ (getCurrentPopupDisplay (w.knob)->getBounds().getCentreY() - before.getCentreY(), 20);

    // Back to no offset: JUCE's own popup again, and no offset bubble.
    w.leave();
    setPopupDisplayEnabled (w.knob, true, true, &w.window, 2000, 0, 0);
    w.hover (w.knob);
    EXPECT_NE (w.knob.getCurrentPopupDisplay(), nullptr);
    EXPECT_EQ (getCurrentPopupDisplay (w.knob), w.knob.getCurrentPopupDisplay());
}

TEST (SliderValuePopup, ShowsTheValueWhileDraggingAndHidesAfterwards)
{
    NEEDS_DISPLAY();
    Window w;
    setPopupDisplayEnabled (w.knob, true, false, &w.window, 2000, 10, 30);

    w.hover (w.knob);
    EXPECT_EQ (getCurrentPopupDisplay (w.knob), nullptr) << "hover is off";

    const auto start = w.centreOf (w.knob);
    w.sendMouse (start, true);
    ASSERT_NE (getCurrentPopupDisplay (w.knob), nullptr);
    // 40 pixels up from the centre at y = 180 is 140, above the knob's top at 150: the drag
    // carries on outside the slider.
    w.sendMouse (start + juce::Point<int> (0, -40), true);
    EXPECT_GT (w.knob.getValue(), 40.0);
    auto* bubble = getCurrentPopupDisplay (w.knob);
    ASSERT_NE (bubble, nullptr);

    for (auto scale : vxmtest::uiScales)
        vxmtest::writeSnapshot (bubble->createComponentSnapshot (bubble->getLocalBounds(), true, scale),
                                "slider_value_popup_" + juce::String (scale));

    // The bubble has to go with the release, without waiting for its 2000 ms timeout.
    w.sendMouse (start + juce::Point<int> (0, -40), false);
    EXPECT_EQ (getCurrentPopupDisplay (w.knob), nullptr);
}

TEST (SliderValuePopup, HoverBubbleHidesAfterItsTimeout)
{
    NEEDS_DISPLAY();
    Window w;
    setPopupDisplayEnabled (w.knob, true, true, &w.window, 150, 10, 30);
    w.hover (w.knob);
    ASSERT_NE (getCurrentPopupDisplay (w.knob), nullptr);
    EXPECT_TRUE (vxmtest::waitFor ([&] { return getCurrentPopupDisplay (w.knob) == nullptr; }));
    // The two that remain are the panel and the knob.
    EXPECT_EQ (w.window.getNumChildComponents(), 2) << "the bubble left its host";
}

TEST (SliderValuePopup, LeftPopupsStayLeftWithoutRoom)
{
    NEEDS_DISPLAY();
    Window w;
    qlw::LeftPopupsLaF left;
    w.knob.setLookAndFeel (&left);
    w.knob.setBounds (4, 150, 60, 60);
    setPopupDisplayEnabled (w.knob, true, true, &w.window, 2000, 2, 30);

    w.hover (w.knob);
    auto* bubble = getCurrentPopupDisplay (w.knob);
    ASSERT_NE (bubble, nullptr);
    // The point is at 4 + 2 = 6, so the bubble ends there and the rest of it runs past the
    // window's left edge instead of changing sides.
    EXPECT_EQ (bubble->getRight(), 6);
    // `left` is destroyed before the window and its knob, so the bubble is closed and the look
    // taken off the knob first.
    w.leave();
    w.knob.setLookAndFeel (nullptr);
}

TEST (SliderValuePopup, DeletingTheSliderTakesItsBubble)
{
    NEEDS_DISPLAY();
    Window w;
    auto knob = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    w.window.addAndMakeVisible (*knob);
    knob->setBounds (100, 100, 40, 40);
    setPopupDisplayEnabled (*knob, true, true, &w.window, 2000, 10, 30);
    w.hover (*knob);
    ASSERT_NE (getCurrentPopupDisplay (*knob), nullptr);
    // The panel, both knobs and the bubble make four; deleting the slider has to take two of them
    // away.
    const auto children = w.window.getNumChildComponents();

    knob.reset();
    EXPECT_EQ (w.window.getNumChildComponents(), children - 2);

    // A new slider, possibly at the same address, starts without an offset popup.
    juce::Slider fresh;
    EXPECT_EQ (getCurrentPopupDisplay (fresh), nullptr);
}
