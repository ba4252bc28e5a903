/*
 * Drives three small JUCE widgets without a window: a parameter control, a three-bar button and an
 * options menu. Mouse events are made by hand and passed straight to the handlers, and results are
 * read back from the parameter, a rendered image, a click count or the menu's items. The drag
 * tests share a fixture whose one parameter is what the control under test changes, so its value
 * carries over from one gesture to the next within a test.
 */
#include "qlw/uikit/BurgerMenu.h"
#include "qlw/uikit/Options.h"
#include "qlw/uikit/ParameterComponent.h"

#include "tests/common/KitMouse.h"
#include "tests/common/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
// Nothing reads this constant; it exists so that its initialiser makes the call during static
// initialisation.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

struct Dragging : ::testing::Test
{
    // The default 5 lies midway in 0 to 10, so it is 0.5 normalised. GoogleTest builds a new
    // fixture for each test, which starts the parameter there again.
    juce::AudioParameterFloat parameter { juce::ParameterID { "amount", 1 }, "Amount", { 0.0f, 10.0f }, 5.0f };

    // Presses at `start`, then drags through each offset from it, then releases at the last.
    static void drag (qlw::ParameterComponent& c, juce::Point<float> start, std::vector<juce::Point<float>> offsets,
                      int modifiers = vxmtest::leftButton)
    {
        // Offsets count from the press, not from the previous move, and the list must not be empty
        // because the release uses its last entry.
        c.mouseDown (vxmtest::mouseEventAt (c, start, modifiers, start));
        for (auto o : offsets)
            c.mouseDrag (vxmtest::mouseEventAt (c, start + o, modifiers, start));
        c.mouseUp (vxmtest::mouseEventAt (c, start + offsets.back(), modifiers, start));
    }
};
} // namespace

TEST_F (Dragging, PicksAnAxisAfterTenPixelsAndMovesByItsSensitivity)
{
    struct Case
    {
        const char* what;
        std::vector<juce::Point<float>> offsets;
        int modifiers;
        bool inverted;
        float expectedChange;
    };
    // The move that passes 10 pixels only picks the axis; travel counts from there. So 11 to 41 is
    // 30 pixels and gives 0.1, or 1/300 of the range per pixel, and a tenth of that with Shift.
    // Exactly 10 pixels is still too few.
    const Case cases[] {
        { "within 10 pixels", { { 4, 0 }, { 7, 5 }, { 10, 0 } }, vxmtest::leftButton, false, 0.0f },
        { "30 px right after the decision", { { 11, 0 }, { 26, 0 }, { 41, 0 } }, vxmtest::leftButton, false, 0.1f },
        { "with Shift", { { 11, 0 }, { 26, 0 }, { 41, 0 } }, vxmtest::leftButton | juce::ModifierKeys::shiftModifier,
          false, 0.01f },
        { "30 px up", { { 0, -11 }, { 0, -26 }, { 0, -41 } }, vxmtest::leftButton, false, 0.1f },
        { "30 px down, inverted", { { 0, 11 }, { 0, 41 } }, vxmtest::leftButton, true, 0.1f },
        { "horizontal axis ignores vertical moves", { { 11, 2 }, { 11, 60 } }, vxmtest::leftButton, false, 0.0f },
        { "a right drag moves nothing", { { 11, 0 }, { 41, 0 } }, vxmtest::rightButton, false, 0.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The parameter outlives each control, so it goes back to 0.5 normalised before the next
        // one is built.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (5.0f));
        qlw::ParameterComponent control (parameter, c.inverted);
        drag (control, { 50, 50 }, c.offsets, c.modifiers);
        EXPECT_NEAR (control.getNormalisedValue() - 0.5f, c.expectedChange, 1.0e-5f);
        EXPECT_NEAR (parameter.convertTo0to1 (parameter.get()) - 0.5f, c.expectedChange, 1.0e-5f);
    }
}

TEST_F (Dragging, StaysWithinTheRangeAndRestoresTheDefault)
{
    qlw::ParameterComponent control (parameter, false);
    // Past the first 11 pixels, 1989 remain, over six times the full range at 1/300 per pixel, so
    // the value must stop at the end.
    drag (control, { 0, 0 }, { { 11, 0 }, { 2000, 0 } });
    EXPECT_FLOAT_EQ (parameter.get(), 10.0f);
    drag (control, { 0, 0 }, { { -11, 0 }, { -5000, 0 } });
    EXPECT_FLOAT_EQ (parameter.get(), 0.0f);

    control.mouseDoubleClick (vxmtest::mouseEventAt (control, {}, vxmtest::leftButton));
    EXPECT_FLOAT_EQ (parameter.get(), 5.0f);

    juce::MouseWheelDetails wheel {};
    // A wheel delta of 1 moves a tenth of the range, here from 5 to 6.
    wheel.deltaY = 1.0f;
    control.mouseWheelMove (vxmtest::mouseEventAt (control, {}, 0), wheel);
    EXPECT_NEAR (parameter.get(), 6.0f, 1.0e-4f);
}

TEST_F (Dragging, HighlightStaysFullThenFadesOnceReleased)
{
    qlw::ParameterComponent control (parameter, false);
    control.stopTimer();
    drag (control, { 0, 0 }, { { 11, 0 }, { 20, 0 } });

    // The check comes before the tick, so full highlight is required after 0 to 19 ticks; ten
    // ticks after the twentieth it must be gone.
    for (int tick = 0; tick < 20; ++tick)
    {
        EXPECT_FLOAT_EQ (control.getHighlight(), 1.0f) << tick;
        control.timerCallback();
    }
    for (int tick = 0; tick < 10; ++tick)
        control.timerCallback();
    EXPECT_NEAR (control.getHighlight(), 0.0f, 1.0e-5f);
}

TEST (BurgerMenu, DrawsThreeBarsAndClicksOnAnyRelease)
{
    qlw::BurgerMenu burger (juce::Colours::white, juce::Colours::red, 0.0f);
    burger.setSize (40, 70);
    auto image = burger.createComponentSnapshot (burger.getLocalBounds(), true, 1.0f);

    std::vector<int> barRows;
    for (int y = 0; y < 70; ++y)
        if (image.getPixelAt (20, y).getAlpha() > 200)
            barRows.push_back (y);
    std::vector<int> expected;
    // Three bars of 10 pixels with gaps of 20 fill the height of 70.
    for (int top : { 0, 30, 60 })
        for (int y = top; y < top + 10; ++y)
            expected.push_back (y);
    EXPECT_EQ (barRows, expected);

    int clicks = 0;
    burger.onClick = [&] { ++clicks; };
    // The release lies far outside the 40 by 70 button, uses the right button and follows no
    // press, yet counts as a click.
    burger.mouseUp (vxmtest::mouseEventAt (burger, { 500, 500 }, vxmtest::rightButton));
    EXPECT_EQ (clicks, 1);
}

TEST (OptionsButton, MenuEndsWithAboutAfterTheOwnersItems)
{
    struct Owner : qlw::Options::Owner
    {
        void showAbout() override { ++abouts; }
        void addMenuItems (juce::PopupMenu& m) override { m.addItem (100, "First"); }
        void addMoreMenuItems (juce::PopupMenu& m) override { m.addItem (101, "Second"); }
        int abouts = 0;
    } owner;

    qlw::Options options (&owner, 2.0f, juce::Colours::white, juce::Colours::grey, juce::Colours::darkgrey);
    auto menu = options.getMenu();

    juce::StringArray texts;
    std::function<void()> about;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        texts.add (it.getItem().text);
        if (it.getItem().text == "About...")
            about = it.getItem().action;
    }
    EXPECT_EQ (texts, juce::StringArray ({ "First", "Second", "About..." }));
    // Calling an empty std::function would throw, so the test stops here if no action was found.
    ASSERT_TRUE ((bool) about);
    about();
    EXPECT_EQ (owner.abouts, 1);
}
