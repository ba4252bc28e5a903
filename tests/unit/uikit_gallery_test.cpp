// Every kit control in each of its states on one panel, written as a snapshot at
// each UI scale so a person can look at them together, and probed for the states
// a musician must be able to tell apart.

#include "qlw/uikit/BigKnob.h"
#include "qlw/uikit/HorizontalMultiSwitch.h"
#include "qlw/uikit/HorizontalSlider.h"
#include "qlw/uikit/HorizontalSwitch.h"
#include "qlw/uikit/IconButton.h"
#include "qlw/uikit/MetalKnob.h"
#include "qlw/uikit/PushButton.h"
#include "qlw/uikit/SmallKnob.h"
#include "qlw/uikit/VerticalMultiSwitch.h"
#include "qlw/uikit/VerticalSwitch.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/Snapshots.h"

#include <gtest/gtest.h>

using namespace qlw::UIKit;

namespace
{
// This runs while the program's globals are initialised, before main, and is wanted for its
// effect. Nothing reads the variable, hence the attribute.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

/** A panel in the default skin's background colour holding controls, each with a
    caption beneath it, placed in design units times the UI scale. */
class Gallery : public juce::Component
{
public:
    explicit Gallery (float uiScale) : scale (uiScale) {}

    // The return type is the type passed in, so a caller can go on to use functions of the
    // concrete control. A control passed as a juce::Button comes back as a Button, which is why
    // some callers cast.
    template <typename Control>
    Control& add (std::unique_ptr<Control> control, juce::Rectangle<int> design, const juce::String& caption)
    {
        // The reference is taken before the pointer is moved from. Moving a unique_ptr changes the
        // owner and not the object's address, so the reference stays valid for as long as the
        // gallery lives.
        auto& added = *control;
        addAndMakeVisible (added);
        // The control has no bounds yet. They are set in resized(), so the gallery must be given
        // its size after the last control is added.
        placed.push_back ({ std::move (control), design, caption });
        return added;
    }

    // Each of the four numbers is truncated separately. At a scale of 1.25, { 40, 30, 90, 90 }
    // becomes { 50, 37, 112, 112 }. Layout and captions both use this function, so they stay
    // aligned.
    juce::Rectangle<int> scaled (juce::Rectangle<int> design) const
    {
        return { (int) ((float) design.getX() * scale), (int) ((float) design.getY() * scale),
                 (int) ((float) design.getWidth() * scale), (int) ((float) design.getHeight() * scale) };
    }

    void resized() override
    {
        for (auto& p : placed)
            p.control->setBounds (scaled (p.design));
    }

    // A component paints itself before its children, so the background and captions lie beneath
    // the controls.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (34, 34, 34));
        g.setColour (juce::Colour (190, 190, 191));
        // The font grows more slowly than the panel because of the fixed 3 pixels: 16 at a scale
        // of 1, 29 at a scale of 2.
        g.setFont (juce::Font (13.0f * scale + 3.0f));
        for (const auto& p : placed)
        {
            const auto area = scaled (p.design);
            // The text box reaches 30 pixels past the control on both sides, so a long caption
            // under a narrow control stays centred and has room.
            g.drawText (p.caption, area.getX() - 30, area.getBottom() + 2, area.getWidth() + 60,
                        (int) (18.0f * scale) + 4, juce::Justification::centredTop, false);
        }
    }

private:
    // Owns one control together with what is needed to place and label it. Members are destroyed
    // before the base class, so the controls leave their parent while its Component part still
    // exists.
    struct Placed
    {
        std::unique_ptr<juce::Component> control;
        juce::Rectangle<int> design;
        juce::String caption;
    };

    float scale;
    std::vector<Placed> placed;
};

// Sets up a knob of any of the three kinds. The top of the range is fixed at 1, so a lower end of
// -1 makes it bipolar and 0 makes it unipolar.
template <typename Knob>
std::unique_ptr<Knob> knob (std::unique_ptr<Knob> k, double lo, double value, int dots, int style, bool enabled = true)
{
    // The range must come before the value, because a slider confines its value to the current
    // range. A value of -0.5 would otherwise be raised to the lower end of the default range.
    k->setRange (lo, 1.0);
    k->setValue (value, juce::dontSendNotification);
    // A sweep of 270 degrees. 585 is 360 + 225, the lower left, and 855 is 720 + 135, the lower
    // right.
    k->setAngleRange (585.0, 855.0);
    k->setNumMarkers (dots);
    k->setMarkerStyle (style);
    k->setEnabled (enabled);
    return k;
}

// On and down are separate: on is the lasting toggle state, while down is a press in progress.
// Both are set directly, without mouse events or notifications.
std::unique_ptr<juce::Button> button (std::unique_ptr<juce::Button> b, bool on, bool down, bool enabled = true)
{
    b->setToggleState (on, juce::dontSendNotification);
    b->setEnabled (enabled);
    // The press is set last, because a change of enablement makes a button work out its state
    // again from the mouse.
    if (down)
        b->setState (juce::Button::buttonDown);
    return b;
}

// The step of 1 limits the switch to whole positions, so a last value of 2 gives the three
// positions 0, 1 and 2.
template <typename Switch>
std::unique_ptr<Switch> positions (double value, double last)
{
    auto s = std::make_unique<Switch>();
    s->setRange (0.0, last, 1.0);
    s->setValue (value, juce::dontSendNotification);
    return s;
}

/** Builds the whole gallery at a scale; `probes` collects the controls tests look at. */
struct Probes
{
    // These pointers own nothing. They are null until build() fills them, and are valid only while
    // the gallery that holds the controls exists.
    SmallKnob* litSmall = nullptr;
    SmallKnob* disabledSmall = nullptr;
    IconButton* iconOn = nullptr;
    IconButton* iconOff = nullptr;
    PushButton* pushUp = nullptr;
    PushButton* pushDown = nullptr;
};

void build (Gallery& gallery, Probes& probes)
{
    int x = 40;
    // Returns the current x and then moves on by the width and a gap of 50. After a control of
    // width 90 at 40, the next one starts at 180. Each row sets x back to 40.
    const auto next = [&x] (int width) { const auto at = x; x += width + 50; return at; };

    // Small knobs: dark, light, a ring up to the value, bipolar, a moving glow, tinted, disabled.
    probes.litSmall = &gallery.add (knob (std::make_unique<SmallKnob> (false), 0.0, 0.0, 11, 2), { next (90), 30, 90, 90 }, "small 0");
    gallery.add (knob (std::make_unique<SmallKnob> (false), 0.0, 0.6, 11, 2), { next (90), 30, 90, 90 }, "small 0.6");
    gallery.add (knob (std::make_unique<SmallKnob> (true), 0.0, 1.0, 11, 2), { next (90), 30, 90, 90 }, "light 1");
    gallery.add (knob (std::make_unique<SmallKnob> (false), -1.0, 0.5, 25, 7), { next (90), 30, 90, 90 }, "bipolar +0.5");
    gallery.add (knob (std::make_unique<SmallKnob> (true), -1.0, -0.5, 25, 5), { next (90), 30, 90, 90 }, "light bipolar -0.5");
    gallery.add (knob (std::make_unique<SmallKnob> (false), 0.0, 0.3, 19, 4), { next (90), 30, 90, 90 }, "glow 0.3");
    // The reference returned by add() is used to tint the knob after the gallery has taken
    // ownership of it.
    auto& tinted = gallery.add (knob (std::make_unique<SmallKnob> (false), 0.0, 0.7, 11, 2), { next (90), 30, 90, 90 }, "hue +60");
    tinted.setHueShift (60.0f);
    // The value is 1, at which an enabled knob of this style would light its whole ring. A dark
    // dot is therefore due to the disabled state and not to a low value.
    probes.disabledSmall = &gallery.add (knob (std::make_unique<SmallKnob> (false), 0.0, 1.0, 11, 2, false),
                                         { next (90), 30, 90, 90 }, "disabled");

    // Big and metal knobs.
    x = 40;
    gallery.add (knob (std::make_unique<BigKnob> (false), 0.0, 0.3, 21, 2), { next (170), 170, 170, 170 }, "big 0.3");
    gallery.add (knob (std::make_unique<BigKnob> (true), -1.0, 0.6, 27, 5), { next (170), 170, 170, 170 }, "big light bipolar");
    gallery.add (knob (std::make_unique<BigKnob> (false), 0.0, 0.8, 21, 2, false), { next (170), 170, 170, 170 }, "big disabled");
    // The metal knobs start 30 lower than the big ones but are 60 smaller, so both have their
    // centres at 255.
    gallery.add (knob (std::make_unique<MetalKnob>(), 0.0, 0.0, 23, 2), { next (110), 200, 110, 110 }, "metal 0");
    gallery.add (knob (std::make_unique<MetalKnob>(), -1.0, -0.6, 23, 8), { next (110), 200, 110, 110 }, "metal glow");
    gallery.add (knob (std::make_unique<MetalKnob>(), 0.0, 0.5, 23, 2, false), { next (110), 200, 110, 110 }, "metal disabled");

    // Switches.
    x = 40;
    gallery.add (button (std::make_unique<HorizontalSwitch>(), false, false), { next (80), 400, 80, 40 }, "switch off");
    gallery.add (button (std::make_unique<HorizontalSwitch>(), true, false), { next (80), 400, 80, 40 }, "switch on");
    gallery.add (button (std::make_unique<VerticalSwitch>(), false, false), { next (40), 390, 40, 80 }, "off");
    gallery.add (button (std::make_unique<VerticalSwitch>(), true, false), { next (40), 390, 40, 80 }, "on");
    for (const auto value : { 0.0, 1.0, 2.0 })
        gallery.add (positions<HorizontalMultiSwitch> (value, 2.0), { next (110), 400, 110, 40 }, "3-way " + juce::String ((int) value));
    for (const auto value : { 0.0, 1.0, 2.0 })
        gallery.add (positions<VerticalMultiSwitch> (value, 2.0), { next (40), 380, 40, 110 }, juce::String ((int) value));

    // Buttons and sliders.
    x = 40;
    // The helper returns plain buttons, so the concrete type is recovered by a cast. A cast to a
    // reference throws if the type is wrong and so cannot leave a null probe.
    probes.pushUp = &dynamic_cast<PushButton&> (gallery.add (button (std::make_unique<PushButton>(), false, false), { next (56), 540, 56, 56 }, "push"));
    probes.pushDown = &dynamic_cast<PushButton&> (gallery.add (button (std::make_unique<PushButton>(), true, false), { next (56), 540, 56, 56 }, "pushed"));
    probes.iconOff = &dynamic_cast<IconButton&> (gallery.add (button (std::make_unique<IconButton> (true), false, false), { next (56), 540, 56, 56 }, "off"));
    gallery.add (button (std::make_unique<IconButton> (true), false, true), { next (56), 540, 56, 56 }, "off down");
    probes.iconOn = &dynamic_cast<IconButton&> (gallery.add (button (std::make_unique<IconButton> (true), true, false), { next (56), 540, 56, 56 }, "on"));
    gallery.add (button (std::make_unique<IconButton> (true), true, true), { next (56), 540, 56, 56 }, "on down");
    gallery.add (button (std::make_unique<IconButton> (true), true, false, false), { next (56), 540, 56, 56 }, "disabled");
    for (const auto value : { 0.0, 0.5, 1.0 })
    {
        // The slider is fully set up before it is moved into the gallery, since the local pointer
        // is empty afterwards.
        auto slider = std::make_unique<HorizontalSlider>();
        slider->setRange (0.0, 1.0);
        slider->setValue (value, juce::dontSendNotification);
        gallery.add (std::move (slider), { next (170), 550, 170, 36 }, "slider " + juce::String (value, 1));
    }
}

// Red must both lead blue by more than 90 and be bright in itself. A colour of (160, 100, 80) is
// not amber, because 160 is below 80 + 90.
bool amber (juce::Colour p) { return p.getRed() > p.getBlue() + 90 && p.getRed() > 150; }
// Green must lead both other channels by more than 60, so a white or grey highlight does not
// count: (40, 120, 50) passes, (90, 120, 90) does not.
bool green (juce::Colour p) { return p.getGreen() > p.getRed() + 60 && p.getGreen() > p.getBlue() + 60; }
} // namespace

TEST (UIKitGallery, EveryControlInEachStateAtEachUIScale)
{
    for (const auto scale : vxmtest::uiScales)
    {
        Gallery gallery (scale);
        Probes probes;
        build (gallery, probes);
        // Setting the size is what lays out the controls, so it follows build(). The panel holds
        // the longest row: the last slider starts at 1222 and ends at 1392 in design units, within
        // the 1420.
        gallery.setSize ((int) (1420.0f * scale), (int) (630.0f * scale));

        // The scale is part of the snapshot's name, which keeps the pictures of different scales
        // apart.
        const auto image = vxmtest::snapshotComponent (gallery, "uikit-gallery-" + juce::String (scale));
        ASSERT_TRUE (image.isValid());

        // Takes a point as fractions of a control's width and height, so the same probe works at
        // each scale. The controls are direct children of the gallery, so their bounds are already
        // in the picture's coordinates.
        const auto at = [&image] (juce::Component& c, float fx, float fy)
        {
            const auto b = c.getBounds();
            return image.getPixelAt (b.getX() + (int) ((float) b.getWidth() * fx), b.getY() + (int) ((float) b.getHeight() * fy));
        };

        // The first dot of a ring at its start lights; the same dot of a disabled knob stays dark.
        // Dot 0 at 585 degrees (225 = lower left) on the ring of 112.5 / 361 of the width.
        const auto ring = 112.5f / 361.0f, diagonal = std::sqrt (0.5f);
        // The ring's radius is about 0.312 of the width and its diagonal part about 0.220, which
        // puts the dot at (0.28, 0.72). In a 90 pixel knob that is pixel (25, 64).
        const auto dotX = 0.5f - ring * diagonal, dotY = 0.5f + ring * diagonal;
        // The value here is 0, so this also shows that the first dot is lit at the very start of
        // the range.
        EXPECT_TRUE (amber (at (*probes.litSmall, dotX, dotY))) << scale;
        EXPECT_FALSE (amber (at (*probes.disabledSmall, dotX, dotY))) << scale;

        // The icon button's light, on and off.
        EXPECT_TRUE (green (at (*probes.iconOn, 0.5f, 0.5f))) << scale;
        EXPECT_FALSE (green (at (*probes.iconOff, 0.5f, 0.5f))) << scale;

        // A pressed push button differs from one that is up.
        const auto up = at (*probes.pushUp, 0.4f, 0.4f), down = at (*probes.pushDown, 0.4f, 0.4f);
        // Brightness runs from 0 to 1, so the difference is scaled to 255 steps and must exceed 4.
        // Taking the absolute value lets the pressed state be either darker or lighter.
        EXPECT_GT (std::abs (up.getBrightness() - down.getBrightness()) * 255.0f, 4.0f) << scale;
    }
}
