// The kit's switches, buttons and slider: where they can be clicked, where their
// thumbs are drawn, and how a press and a release reach them and their parameter.

#include "plugin/PluginProcessor.h"
#include "qlw/uikit/ControlParameterAttachment.h"
#include "qlw/uikit/HorizontalMultiSwitch.h"
#include "qlw/uikit/HorizontalSlider.h"
#include "qlw/uikit/HorizontalSwitch.h"
#include "qlw/uikit/IconButton.h"
#include "qlw/uikit/LeftClickOnly.h"
#include "qlw/uikit/PushButton.h"
#include "qlw/uikit/VerticalMultiSwitch.h"
#include "qlw/uikit/VerticalSwitch.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/MouseEvents.h"

#include <gtest/gtest.h>

using namespace qlw::UIKit;

namespace
{
// The call is made for its effect while the program's statics are being set up. Nothing reads the
// constant afterwards, hence maybe_unused.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

/** Brightness 0..255 of a painted pixel, transparent pixels counting as black. */
int brightness (const juce::Image& image, int x, int y)
{
    const auto p = image.getPixelAt (x, y);
    // JUCE hands back the colour without its alpha multiplied in, so the alpha is applied here:
    // white at half opacity gives about 127, not 255. A point outside the image reads as
    // transparent black and so gives 0.
    return (int) (p.getBrightness() * 255.0f * p.getFloatAlpha());
}

bool thumbAt (const juce::Image& image, int x, int y)
{
    // The thumb is light grey, the track nearly black.
    return brightness (image, x, y) > 110;
}

struct ClickCounter : juce::Button::Listener
{
    void buttonClicked (juce::Button*) override { ++clicks; }
    int clicks = 0;
};

float parameterValue (VexmoreAudioProcessor& processor, const char* id)
{
    // The value is in the parameter's own units, not normalised. JUCE returns null for an ID it
    // does not know, so the id must name an existing parameter.
    return processor.getParameterState().getRawParameterValue (id)->load();
}
} // namespace

TEST (UIKitSwitches, EachControlIsHitOnlyInsideItsOwnArea)
{
    HorizontalSwitch horizontal;
    VerticalSwitch vertical;
    HorizontalMultiSwitch horizontalMulti;
    VerticalMultiSwitch verticalMulti;
    PushButton push;
    IconButton icon (true);
    HorizontalSlider slider;

    // x and y are local to the control, since hitTest is called on it directly. That way no parent
    // or visibility is needed.
    struct Case { juce::Component* control; int x, y; bool hit; };
    for (auto* c : std::initializer_list<juce::Component*> { &horizontal, &vertical, &horizontalMulti, &verticalMulti,
                                                             &push, &icon, &slider })
        c->setSize (300, 100);
    push.setSize (90, 120); // the button's circle follows the shorter side
    icon.setSize (110, 110);

    // The limits are exclusive, and the points sit on either side of them. For the horizontal
    // switch 9/300 = 0.03 misses and 10/300 = 0.03333 just passes 0.0333, while 10/100 equals the
    // lower y limit and misses. For the push button x = 74 lies 29 from the centre and hits; x =
    // 75 lies exactly 30 away and misses.
    const Case cases[] = {
        // 0.0333 < x/300 < 0.9666, 0.1 < y/100 < 0.9
        { &horizontal, 150, 50, true }, { &horizontal, 9, 50, false }, { &horizontal, 10, 50, true },
        { &horizontal, 290, 50, false }, { &horizontal, 289, 50, true }, { &horizontal, 150, 10, false },
        { &horizontal, 150, 11, true }, { &horizontal, 150, 90, false },
        // 0.15 < x/300 < 0.85
        { &vertical, 45, 50, false }, { &vertical, 46, 50, true }, { &vertical, 255, 50, false },
        { &vertical, 254, 89, true }, { &vertical, 254, 90, false },
        // 0.1 < x/300 < 0.9
        { &horizontalMulti, 30, 50, false }, { &horizontalMulti, 31, 50, true }, { &horizontalMulti, 269, 50, true },
        { &horizontalMulti, 270, 50, false },
        // 0.15 < x/300 < 0.85, 0.0333 < y/100 < 0.9666
        { &verticalMulti, 46, 4, true }, { &verticalMulti, 46, 3, false }, { &verticalMulti, 46, 96, true },
        { &verticalMulti, 46, 97, false },
        // d = 90: centre (45, 45), radius 30 (integer third)
        { &push, 45, 45, true }, { &push, 74, 45, true }, { &push, 75, 45, false }, { &push, 45, 16, true },
        { &push, 45, 15, false }, { &push, 2, 2, false }, { &push, 45, 100, false },
        // d = 110: centre (55, 55), radius 40
        { &icon, 94, 55, true }, { &icon, 95, 55, false }, { &icon, 55, 16, true }, { &icon, 1, 1, false },
        // the slider takes the whole component
        { &slider, 0, 0, true }, { &slider, 299, 99, true },
    };

    // The controls are held by their base class, so typeid on the dereferenced pointer is what
    // puts the concrete class into a failure message.
    for (const auto& c : cases)
        EXPECT_EQ (c.control->hitTest (c.x, c.y), c.hit) << c.control->getName() << " "
                                                          << typeid (*c.control).name() << " at " << c.x << "," << c.y;
}

TEST (UIKitSwitches, APressAtACornerOutsideARoundButtonReachesTheComponentBeneath)
{
    juce::Component panel;
    PushButton push;
    IconButton icon (true);
    panel.setSize (200, 100);
    // A JUCE component starts out invisible, and getComponentAt returns null for an invisible one,
    // so without this line even the panel itself would not be found.
    panel.setVisible (true);
    panel.addAndMakeVisible (push);
    panel.addAndMakeVisible (icon);
    push.setBounds (0, 0, 85, 85);
    icon.setBounds (100, 0, 69, 69);

    EXPECT_EQ (panel.getComponentAt (42, 42), &push);
    EXPECT_EQ (panel.getComponentAt (2, 2), &panel);
    EXPECT_EQ (panel.getComponentAt (134, 34), &icon);
    // Points are in the panel's coordinates: (166, 66) is (66, 66) within the icon button, inside
    // its 69 x 69 bounds but outside its circle, so the search falls through to the panel. (134,
    // 34) above is (34, 34), the button's middle.
    EXPECT_EQ (panel.getComponentAt (166, 66), &panel);
}

TEST (UIKitSwitches, TheHorizontalSwitchThumbSitsAtEachEnd)
{
    // 190 x 95: the thumb is drawn at x = -3 when off and at 190 - 87 - 3 = 100 when on;
    // the thumb's disc is centred 43.5 pixels into its picture.
    HorizontalSwitch toggle;
    // At a height of 95 the drawing scale is 1, so the pixel offsets below need no scaling.
    toggle.setSize (190, 95);

    auto off = vxmtest::paintAlone (toggle);
    // The sampled columns are the two thumb centres rounded down: -3 + 43.5 = 40.5 gives 40, and
    // 100 + 43.5 = 143.5 gives 143. Row 47 is the middle of 95.
    EXPECT_TRUE (thumbAt (off, 40, 47));
    EXPECT_FALSE (thumbAt (off, 143, 47));

    toggle.setToggleState (true, juce::dontSendNotification);
    auto on = vxmtest::paintAlone (toggle);
    EXPECT_FALSE (thumbAt (on, 40, 47));
    EXPECT_TRUE (thumbAt (on, 143, 47));

    // Near the thumb's edges, -3 + 43.5 - 27 and 100 + 43.5 + 27 (its disc's radius is 27).
    EXPECT_FALSE (thumbAt (off, 11, 47));
    // The disc runs from 13.5 to 67.5 when off and from 116.5 to 170.5 when on. The samples keep a
    // few pixels away from those edges, where smoothing makes the brightness uncertain.
    EXPECT_TRUE (thumbAt (off, 20, 47));
    EXPECT_TRUE (thumbAt (on, 164, 47));
    EXPECT_FALSE (thumbAt (on, 174, 47));
}

TEST (UIKitSwitches, TheVerticalSwitchIsOnWhenItsThumbIsUp)
{
    VerticalSwitch toggle;
    toggle.setSize (48, 120);
    const auto s = 48.0f / 95.0f;
    const auto thumbX = (int) ((4.0f + 43.5f) * s);

    // The off picture has to be taken before the state changes, because both pictures come from
    // the same switch.
    auto off = vxmtest::paintAlone (toggle);
    toggle.setToggleState (true, juce::dontSendNotification);
    auto on = vxmtest::paintAlone (toggle);

    const auto upperY = (int) ((-2.0f + 45.5f) * s);
    // With s = 48/95, about 0.505, upperY is 21 and lowerY is 98, the thumb's centre near the top
    // and near the bottom of the 120 pixels.
    const auto lowerY = (int) (120.0f - 87.0f * s - 2.0f * s + 45.5f * s);
    EXPECT_TRUE (thumbAt (on, thumbX, upperY));
    EXPECT_FALSE (thumbAt (on, thumbX, lowerY));
    EXPECT_TRUE (thumbAt (off, thumbX, lowerY));
    EXPECT_FALSE (thumbAt (off, thumbX, upperY));
}

TEST (UIKitSwitches, MultiSwitchThumbsFollowTheValueAlongTheRange)
{
    HorizontalMultiSwitch horizontal;
    horizontal.setRange (0.0, 4.0, 1.0);
    horizontal.setSize (250, 50);
    const auto s = 50.0f / 95.0f;
    // This amount is taken off the width to get the distance the thumb moves: 87 * 50/95 is about
    // 45.8, which leaves 250 - 45.8 = 204.2 pixels between the range's two ends.
    const auto travel = 87.0f * s;

    VerticalMultiSwitch vertical;
    vertical.setRange (0.0, 2.0, 1.0);
    vertical.setSize (40, 160);
    const auto vs = 40.0f / 95.0f;

    for (const auto value : { 0.0, 2.0, 4.0 })
    {
        horizontal.setValue (value, juce::dontSendNotification);
        const auto image = vxmtest::paintAlone (horizontal);
        // Value 2 of 4 gives 102.1 - 1.6 + 22.9 = 123.4, so column 123 is sampled; values 0 and 4
        // give columns 21 and 225.
        const auto centre = (250.0f - travel) * (float) value / 4.0f - 3.0f * s + 43.5f * s;
        EXPECT_TRUE (thumbAt (image, (int) centre, 25)) << value;
        // A step of 30 s is about 15.8 pixels, just beyond the disc's radius of 27 s = 14.2, so
        // this also catches a thumb drawn too large or too far right.
        EXPECT_FALSE (thumbAt (image, (int) (centre + 30.0f * s), 25)) << value;
    }

    // At the range's start the thumb is drawn at y = height - 83 s - 3 s; at its end at -3 s.
    for (const auto value : { 0.0, 2.0 })
    {
        vertical.setValue (value, juce::dontSendNotification);
        const auto image = vxmtest::paintAlone (vertical);
        const auto top = value == 0.0 ? 160.0f - 83.0f * vs - 3.0f * vs : -3.0f * vs;
        // A larger value puts the thumb higher: with vs = 40/95 the centre row is 142 at value 0
        // and 17 at value 2. The second sample, 12 rows lower, is still inside the 160 pixel
        // image.
        const auto centreY = (int) (top + 45.5f * vs);
        EXPECT_TRUE (thumbAt (image, (int) (47.5f * vs), centreY)) << value;
        EXPECT_FALSE (thumbAt (image, (int) (47.5f * vs), centreY + (int) (30.0f * vs))) << value;
    }
}

TEST (UIKitSwitches, AReleaseWithTheLeftButtonFlipsASwitchAtOnceAndNothingElseDoes)
{
    HorizontalSwitch toggle;
    toggle.setSize (190, 95);
    ClickCounter counter;
    toggle.addListener (&counter);
    const juce::Point<float> centre { 95.0f, 47.0f };

    // The right click comes first, while the switch is off and the counter is zero, so a flip or a
    // notification caused by it would show.
    vxmtest::click (toggle, centre, vxmtest::rightButton);
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (counter.clicks, 0);

    vxmtest::click (toggle, centre);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (counter.clicks, 1) << "listeners hear of the flip before the release returns";

    vxmtest::click (toggle, centre);
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (counter.clicks, 2);

    // The counter is declared after the switch and is destroyed before it, so it is unregistered
    // here to keep the switch from holding a dangling listener.
    toggle.removeListener (&counter);
}

TEST (UIKitSwitches, AMultiSwitchCallsItsPressAndReleaseCallbacksAndDragsThroughItsSteps)
{
    LeftClickOnly<HorizontalMultiSwitch> selector;
    selector.setRange (0.0, 4.0, 1.0);
    selector.setSize (200, 40);
    int presses = 0, releases = 0;
    selector.onMouseDown = [&] { ++presses; };
    selector.onMouseUp = [&] { ++releases; };

    vxmtest::drag (selector, { 100.0f, 20.0f }, { 225.0f, 20.0f }, vxmtest::rightButton);
    // Both counters can only grow, so a sum of zero means that neither callback ran.
    EXPECT_EQ (presses + releases, 0);
    EXPECT_EQ (selector.getValue(), 0.0);

    // 250 pixels to the right cover the range; half of it lands on the middle step.
    vxmtest::drag (selector, { 100.0f, 20.0f }, { 225.0f, 20.0f });
    EXPECT_EQ (presses, 1);
    EXPECT_EQ (releases, 1);
    // The right-button drag left the value at 0. Moving 125 of 250 pixels adds half of the range
    // of 4, which is 2. The drag ends at x = 225, beyond the control's width of 200, and still
    // counts.
    EXPECT_EQ (selector.getValue(), 2.0);
}

TEST (UIKitSwitches, APushButtonIsSetAtThePressAndClearedAtAReleaseOutside)
{
    VexmoreAudioProcessor processor;
    // The attachment works on the processor's parameter state, so it is declared after the
    // processor and destroyed before it.
    ControlParameterAttachment attachment (processor.getParameterState(), "delay_pingpong",
                                           ControlParameterAttachment::pushButton);
    auto& button = *attachment.getComponent();
    attachment.setBounds (0, 0, 85, 85);

    // Press and release are sent separately here, not as one click, so that the state between them
    // can be checked.
    button.mouseDown (vxmtest::mouseEventAt (button, { 42.0f, 42.0f }, vxmtest::leftButton));
    EXPECT_TRUE (attachment.getButton()->getToggleState());
    EXPECT_EQ (parameterValue (processor, "delay_pingpong"), 1.0f);

    button.mouseUp (vxmtest::mouseEventAt (button, { 400.0f, -300.0f }, vxmtest::leftButton, { 42.0f, 42.0f }));
    EXPECT_FALSE (attachment.getButton()->getToggleState());
    EXPECT_EQ (parameterValue (processor, "delay_pingpong"), 0.0f);

    // The right button does nothing at all.
    button.mouseDown (vxmtest::mouseEventAt (button, { 42.0f, 42.0f }, vxmtest::rightButton));
    // The release above left the parameter at 0, so a right press that had any effect would show
    // as 1.
    EXPECT_EQ (parameterValue (processor, "delay_pingpong"), 0.0f);
}

TEST (UIKitSwitches, AnIconButtonFlipsItsParameterOnlyWhenItToggles)
{
    // One processor serves all the cases, so each case has to leave the parameter at 0 for the
    // next. The second click does this for the toggling case; in the others the value never leaves
    // 0.
    VexmoreAudioProcessor processor;
    struct Case { bool toggles; bool enabled; juce::ModifierKeys button; float afterOneClick; };
    const Case cases[] = {
        { true, true, vxmtest::leftButton, 1.0f },
        { true, true, vxmtest::rightButton, 0.0f },
        { true, false, vxmtest::leftButton, 0.0f },
        { false, true, vxmtest::leftButton, 0.0f },
    };

    for (const auto& c : cases)
    {
        // A fresh attachment per case is destroyed at the end of its pass, so two never act on the
        // parameter together.
        ControlParameterAttachment attachment (processor.getParameterState(), "reverb_freeze",
                                               ControlParameterAttachment::iconButton, c.toggles);
        auto& button = *attachment.getComponent();
        attachment.setBounds (0, 0, 69, 69);
        button.setEnabled (c.enabled);

        vxmtest::click (button, { 34.0f, 34.0f }, c.button);
        EXPECT_EQ (parameterValue (processor, "reverb_freeze"), c.afterOneClick)
            << "toggles " << c.toggles << " enabled " << c.enabled;
        // After the release the button must be neither held down nor highlighted, whether or not
        // the click changed the parameter.
        EXPECT_EQ (attachment.getButton()->getState(), juce::Button::buttonNormal);

        // A second left click on a toggling, enabled button flips it back: once per release.
        vxmtest::click (button, { 34.0f, 34.0f }, c.button);
        EXPECT_EQ (parameterValue (processor, "reverb_freeze"), 0.0f);
    }
}

TEST (UIKitSwitches, AnIconButtonShowsItsStateAndDimsToOffWhenDisabled)
{
    IconButton button (true);
    button.setSize (69, 69);

    // The light in the middle is green only while the button is on and enabled.
    const auto green = [&button]
    {
        const auto p = vxmtest::paintAlone (button).getPixelAt (34, 34);
        // Green must lead both other channels by more than 60, which no grey or white pixel can do
        // however bright it is. The sums are made as int, so they do not wrap at 255.
        return p.getGreen() > p.getRed() + 60 && p.getGreen() > p.getBlue() + 60;
    };

    EXPECT_FALSE (green());
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (green());
    // The toggle state is still on here, so the light going out comes from disabling alone.
    button.setEnabled (false);
    EXPECT_FALSE (green());
}

TEST (UIKitSwitches, TheSliderThumbRunsBetweenTheTrackEnds)
{
    HorizontalSlider slider;
    slider.setRange (0.0, 1.0);
    slider.setSize (240, 53);

    for (const auto value : { 0.0, 0.5, 1.0 })
    {
        slider.setValue (value, juce::dontSendNotification);
        const auto image = vxmtest::paintAlone (slider);
        // The thumb's amber centre line at (240 - 83) * value + 41.
        const auto lineX = (int) ((240.0f - 83.0f) * (float) value) + 41;
        const auto p = image.getPixelAt (lineX, 26);
        EXPECT_GT ((int) p.getRed(), (int) p.getBlue() + 80) << value;
        // A faint amber pixel could pass the colour test, since its channels are read without the
        // alpha, so the line must also be nearly opaque.
        EXPECT_GT (p.getAlpha(), 200) << value;
    }
}
