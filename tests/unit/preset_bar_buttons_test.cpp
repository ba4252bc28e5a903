/*
 * Paints the preset bar's buttons off screen and probes single pixels, and calls their mouse
 * handlers directly with made-up events, so no window or real pointer is needed. One helper
 * renders a component at one image pixel per unit, and another reads from that image which of the
 * four edges carry a red outline. The probe points are fixed coordinates, so each test sizes its
 * component before painting it. The last test leaves the buttons and checks the listener that
 * hands a parameter's value to a callback, also from a second thread.
 */
#include "qlw/uikit/ArrowButton.h"
#include "qlw/uikit/DiceButton.h"
#include "qlw/uikit/ParamListener.h"
#include "qlw/uikit/PresetButton.h"

#include "tests/common/KitMouse.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/Snapshots.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Nothing reads this constant. It exists for the call in its initialiser, which runs during static
// initialisation.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

// A preset-bar picture as the bar's pictures come: black shapes, no colour of their own.
const juce::String blackSquareSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect x="0" y="0" width="10" height="10"/></svg>)";

// The 60 by 30 size is part of the tests: (30, 15) is the middle of the icon and (6, 15) lies in
// the clear margin beside it.
std::unique_ptr<qlw::PresetButton> makePresetButton()
{
    auto button = std::make_unique<qlw::PresetButton> (blackSquareSvg.toRawUTF8(), blackSquareSvg.getNumBytesAsUTF8());
    button->setSize (60, 30);
    return button;
}

juce::Image paintOf (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

// Holding the four edges in one value lets a single EXPECT_EQ compare them together, and the
// stream operator below makes a failure name the edges.
struct EdgesDrawn
{
    bool left, top, right, bottom;
    bool operator== (const EdgesDrawn& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

std::ostream& operator<< (std::ostream& os, const EdgesDrawn& e)
{
    return os << "left " << e.left << " top " << e.top << " right " << e.right << " bottom " << e.bottom;
}

// Which edges carry the (red) outline, probed half-way along each, away from the corners.
EdgesDrawn edgesOf (const juce::Image& image)
{
    // Red must exceed blue by more than 40, so white and grey do not count as outline, while a red
    // line softened by blending still does, down to a red of 61.
    auto near = [&] (int x, int y)
    {
        const auto c = image.getPixelAt (x, y);
        return c.getRed() > 60 && c.getRed() > c.getBlue() + 40;
    };
    // The last column and row are w - 1 and h - 1: a 60 by 30 image is probed at (0, 15), (30, 0),
    // (59, 15) and (30, 29).
    const auto w = image.getWidth(), h = image.getHeight();
    return { near (0, h / 2), near (w / 2, 0), near (w - 1, h / 2), near (w / 2, h - 1) };
}
} // namespace

TEST (PresetButton, DrawsTheEdgesItsMaskNames)
{
    struct Case
    {
        int mask;
        EdgesDrawn expected;
    };
    // Bit 1 is the left edge, 2 the top, 4 the right and 8 the bottom, so 14 = 2 + 4 + 8 leaves
    // the left open. 16 stands for the full outline by itself.
    const Case cases[] {
        { 14, { false, true, true, true } },  { 16, { true, true, true, true } },
        { 31, { true, true, true, true } },   { 0, { false, false, false, false } },
        { 1, { true, false, false, false } }, { 2 | 8, { false, true, false, true } },
    };

    for (auto& c : cases)
    {
        auto button = makePresetButton();
        // With the background off, an edge without an outline has nothing else painted on it that
        // the probe could take for red.
        button->drawBackground = false;
        button->outlineColour = juce::Colours::red;
        button->edgeMask = c.mask;
        EXPECT_EQ (edgesOf (paintOf (*button)), c.expected) << "mask " << c.mask;
    }
}

TEST (PresetButton, RecoloursTheBlackOfItsPictureEveryTime)
{
    auto button = makePresetButton();
    button->backgroundColour = juce::Colour (0xFF101010);
    const auto centre = [&] { return paintOf (*button).getPixelAt (30, 15); };

    EXPECT_EQ (centre(), juce::Colours::white) << "white until recoloured";

    button->setIconColour (juce::Colour (0xFF00C000));
    EXPECT_EQ (centre(), juce::Colour (0xFF00C000));
    // A second colour is tried because recolouring by looking for black in an already green
    // picture would find none.
    button->setIconColour (juce::Colour (0xFF3060F0));
    EXPECT_EQ (centre(), juce::Colour (0xFF3060F0)) << "the second colour replaces the first";

    // The icon keeps a fifth of the size clear on each side; the background shows there.
    EXPECT_EQ (paintOf (*button).getPixelAt (6, 15), juce::Colour (0xFF101010));

    button->hover = true;
    EXPECT_EQ (paintOf (*button).getPixelAt (6, 15), juce::Colour (0xFF101010).brighter (0.4f));
}

TEST (ArrowButton, PointsItsFirstCornerAlongItsAngle)
{
    struct Case
    {
        float turns;
        juce::Point<float> tip;
    };
    // Turns run clockwise on screen because y grows downwards: a quarter turn points the tip at
    // (50, 80), below the centre.
    const Case cases[] { { 0.0f, { 80, 50 } }, { 0.5f, { 20, 50 } }, { 0.25f, { 50, 80 } } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.turns);
        qlw::ArrowButton arrow (c.turns);
        arrow.setSize (100, 100);

        std::vector<juce::Point<float>> corners;
        // Closing a path adds an element without a corner of its own, so just the start and the
        // lines are collected. Three corners then mean the outline does not repeat its first
        // point.
        for (juce::Path::Iterator it (arrow.getArrowPath()); it.next();)
            if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
                corners.push_back ({ it.x1, it.y1 });

        ASSERT_EQ (corners.size(), 3u);
        EXPECT_NEAR (corners[0].x, c.tip.x, 1.0e-3f);
        EXPECT_NEAR (corners[0].y, c.tip.y, 1.0e-3f);
        for (auto& p : corners)
            EXPECT_NEAR (p.getDistanceFrom ({ 50, 50 }), 30.0f, 1.0e-3f);
    }

    // A wide button sizes its triangle by the shorter side.
    qlw::ArrowButton wide (0.0f);
    // The corners lie 0.3 of the shorter side from the centre: 0.3 * 40 = 12 here, and 0.3 * 100 =
    // 30 in the cases above.
    wide.setSize (200, 40);
    EXPECT_NEAR (wide.getArrowPath().getBounds().getRight(), 100.0f + 12.0f, 1.0e-3f);
}

TEST (ArrowButton, OpenLeftDrawsNoLeftEdge)
{
    qlw::ArrowButton arrow (0.0f);
    arrow.setSize (60, 30);
    arrow.outlineColour = juce::Colours::red;
    arrow.arrowColour = juce::Colours::white;

    EXPECT_EQ (edgesOf (paintOf (arrow)), (EdgesDrawn { true, true, true, true }));
    arrow.openLeft = true;
    EXPECT_EQ (edgesOf (paintOf (arrow)), (EdgesDrawn { false, true, true, true }));
    EXPECT_EQ (paintOf (arrow).getPixelAt (33, 15), juce::Colours::white) << "the arrow itself";
}

TEST (PresetBarButtons, ClickOnALeftReleaseWhereverItIs)
{
    qlw::DiceButton dice;
    qlw::ArrowButton arrow (0.5f);
    auto preset = makePresetButton();
    std::vector<juce::Component*> buttons { &dice, &arrow, preset.get() };

    struct Release
    {
        const char* what;
        int modifiers;
        juce::Point<float> at;
        int clicks;
    };
    const Release releases[] {
        { "left inside", vxmtest::leftButton, { 10, 10 }, 1 },
        { "left released outside", vxmtest::leftButton, { 500, -40 }, 1 },
        { "left with shift", vxmtest::leftButton | juce::ModifierKeys::shiftModifier, { 10, 10 }, 1 },
        { "right", vxmtest::rightButton, { 10, 10 }, 0 },
        { "middle", vxmtest::middleButton, { 10, 10 }, 0 },
    };

    for (auto* button : buttons)
    {
        button->setSize (60, 30);
        int clicks = 0;
        // The loop holds plain juce::Component pointers, which have no onClick, so the address
        // decides which typed button receives the callback.
        std::function<void()> count = [&clicks] { ++clicks; };
        if (button == &dice)
            dice.onClick = count;
        else if (button == &arrow)
            arrow.onClick = count;
        else
            preset->onClick = count;

        for (auto& r : releases)
        {
            clicks = 0;
            button->mouseUp (vxmtest::mouseEventAt (*button, r.at, r.modifiers, { 10, 10 }));
            EXPECT_EQ (clicks, r.clicks) << r.what;
        }
    }

    // Without a callback a click is ignored.
    qlw::DiceButton idle;
    // Calling an empty std::function throws std::bad_function_call, so this passes because mouseUp
    // checks for a callback first.
    idle.mouseUp (vxmtest::mouseEventAt (idle, {}, vxmtest::leftButton));
}

TEST (PresetButton, HoverFollowsThePointer)
{
    auto button = makePresetButton();
    button->mouseEnter (vxmtest::mouseEventAt (*button, { 5, 5 }, 0));
    EXPECT_TRUE (button->hover);
    button->mouseExit (vxmtest::mouseEventAt (*button, { 70, 5 }, 0));
    EXPECT_FALSE (button->hover);
}

TEST (DiceButton, DrawsAWhiteDieWithHoles)
{
    qlw::DiceButton dice;
    dice.setSize (15, 15);
    auto image = paintOf (dice);
    // The enlarged copy is for looking at; the probes below read the 15 by 15 image. A white face
    // at 0.7 has an alpha of about 178, well clear of both limits.
    vxmtest::writeSnapshot (image.rescaled (60, 60), "dice_button");
    EXPECT_GT (image.getPixelAt (11, 3).getAlpha(), 120) << "face, dimmed to 0.7 away from the pointer";
    EXPECT_LT (image.getPixelAt (7, 7).getAlpha(), 60) << "the middle hole";
    EXPECT_LT (image.getPixelAt (4, 4).getAlpha(), 60) << "the first hole";
}

TEST (ParamListener, PassesTheNormalisedValueFromAnyThread)
{
    juce::AudioParameterFloat parameter (juce::ParameterID { "gain", 1 }, "Gain", { -60.0f, 12.0f }, 0.0f);
    qlw::Utils::ParamListener quiet;
    // A parameter keeps a plain pointer to its listener, so each listener is removed before it
    // goes out of scope.
    parameter.addListener (&quiet);
    parameter.setValueNotifyingHost (0.25f); // no onChange set: nothing happens
    parameter.removeListener (&quiet);

    qlw::Utils::ParamListener listener;
    std::vector<float> values;
    std::mutex lock;
    listener.onChange = [&] (float v)
    {
        std::lock_guard<std::mutex> guard (lock);
        values.push_back (v);
    };
    parameter.addListener (&listener);
    // 12 is the top of the range and arrives as 1.0. The assignment notifies because the value
    // differs from the -42 that 0.25 set above.
    parameter = 12.0f;
    std::thread automation ([&] { parameter.setValueNotifyingHost (0.5f); });
    // Joining first fixes the order of the two values and lets the checks below read the vector
    // without the lock.
    automation.join();
    parameter.removeListener (&listener);

    ASSERT_EQ (values.size(), 2u);
    EXPECT_FLOAT_EQ (values[0], 1.0f);
    EXPECT_FLOAT_EQ (values[1], 0.5f);
}
