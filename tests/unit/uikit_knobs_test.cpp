// The kit's knobs and the parameter attachment: the marker ring, the clickable
// circle, the pointer angle, the mouse, and parameters set from other threads.

#include "plugin/PluginProcessor.h"
#include "qlw/uikit/BigKnob.h"
#include "qlw/uikit/ControlParameterAttachment.h"
#include "qlw/uikit/HorizontalMultiSwitch.h"
#include "qlw/uikit/HorizontalSwitch.h"
#include "qlw/uikit/IconButton.h"
#include "qlw/uikit/LeftClickOnly.h"
#include "qlw/uikit/MetalKnob.h"
#include "qlw/uikit/SmallKnob.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/MouseEvents.h"

#include "UIKitImages.h"

#include <gtest/gtest.h>

#include <thread>

using namespace qlw::UIKit;

namespace
{
// Runs before main, for its effect alone. The attachment tests further down depend on a message
// loop, because a change made on another thread reaches the controls through it.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using Picture = KnobSlider::MarkerPicture;

/** The ring as text: '.' unlit, 'L' lit, 'G' the +80 degree dot, 'R' the -25 degree dot. */
std::string ringText (const KnobSlider& knob)
{
    // Dot 0 comes first, so a position in the text is the index of the dot. Only the dot's picture
    // is read, not its glow, so a ring with a glow still appears as all dots here.
    std::string text;
    for (int i = 0; i < knob.getNumMarkers(); ++i)
    {
        switch (knob.getMarkerLook (i).picture)
        {
            case Picture::unlit: text += '.'; break;
            case Picture::lit: text += 'L'; break;
            case Picture::green: text += 'G'; break;
            case Picture::red: text += 'R'; break;
        }
    }
    return text;
}

float hueDegrees (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getHue() * 360.0f;
}

// Hues lie on a circle, so the shorter way round is taken: 350 and 10 differ by 340 one way and 20
// the other, and the result is 20.
float hueDistance (float a, float b)
{
    const auto d = std::fmod (std::abs (a - b), 360.0f);
    return juce::jmin (d, 360.0f - d);
}

// Gives the live value in the parameter's own units, not normalised. The pointer is dereferenced
// without a check, so the id must be one that the processor has.
std::atomic<float>& rawValue (VexmoreAudioProcessor& processor, const char* id)
{
    return *processor.getParameterState().getRawParameterValue (id);
}
} // namespace

TEST (UIKitKnobs, TheRingShowsTheValueByStyleDotCountAndRange)
{
    struct Case
    {
        int style, dots;
        double lo, hi, value;
        bool enabled;
        std::string ring;
    };

    // The sweep is left at its default here, 216 to 504 degrees. Eleven dots have slices of 288 /
    // 11, about 26.2 degrees. At 0.95 the angle is 489.6, past the last slice's start at 477.8, so
    // the last dot lights; at 0.9 it is 475.2, and it does not. With 25 dots the slices are 11.52
    // degrees and zero falls in dot 12, so +0.5, at 432 degrees, lights dots 12 to 18, and -0.5,
    // at 288, lights dots 7 to 12.
    const Case cases[] = {
        // One dot sits at the start angle; its slice is the whole sweep.
        { 2, 1, 0.0, 1.0, 0.0, true, "L" },
        { 2, 1, 0.0, 1.0, 1.0, true, "L" },
        { 3, 1, 0.0, 1.0, 0.0, true, "L" },
        { 3, 1, 0.0, 1.0, 1.0, true, "." },
        // Lit up to the value: the first dot's slice starts at the start angle.
        { 2, 11, 0.0, 1.0, 0.0, true, "L.........." },
        { 2, 11, 0.0, 1.0, 0.5, true, "LLLLLL....." },
        // The last dot lights once the angle reaches its slice, before the value reaches 1.
        { 2, 11, 0.0, 1.0, 0.95, true, "LLLLLLLLLLL" },
        { 2, 11, 0.0, 1.0, 0.9, true, "LLLLLLLLLL." },
        { 3, 11, 0.0, 1.0, 0.5, true, "......LLLLL" },
        // Bipolar, filled from zero towards the value; dark at exactly zero.
        { 7, 25, -1.0, 1.0, 0.0, true, std::string (25, '.') },
        { 7, 25, -1.0, 1.0, 0.0000009, true, std::string (25, '.') },
        { 7, 25, -1.0, 1.0, 0.0000011, true, std::string (12, '.') + "R" + std::string (12, '.') },
        { 7, 25, -1.0, 1.0, 0.5, true, std::string (12, '.') + std::string (7, 'R') + std::string (6, '.') },
        { 7, 25, -1.0, 1.0, -0.5, true, std::string (7, '.') + std::string (6, 'G') + std::string (12, '.') },
        { 5, 25, -1.0, 1.0, 0.5, true, std::string (12, '.') + std::string (7, 'G') + std::string (6, '.') },
        { 5, 25, -1.0, 1.0, -0.5, true, std::string (7, '.') + std::string (6, 'R') + std::string (12, '.') },
        { 6, 25, -1.0, 1.0, -0.5, true, std::string (7, '.') + std::string (6, 'L') + std::string (12, '.') },
        // Style 1, and any disabled knob, shows every dot unlit.
        { 1, 11, 0.0, 1.0, 1.0, true, std::string (11, '.') },
        { 2, 11, 0.0, 1.0, 1.0, false, std::string (11, '.') },
        { 7, 25, -1.0, 1.0, 0.5, false, std::string (25, '.') },
    };

    // A new knob is made for each case, so nothing set by one row can affect the next.
    for (const auto& c : cases)
    {
        SmallKnob knob (false);
        // The range is set before the value, which would otherwise be confined to the default
        // range and lose its negative values.
        knob.setRange (c.lo, c.hi);
        knob.setValue (c.value, juce::dontSendNotification);
        knob.setNumMarkers (c.dots);
        knob.setMarkerStyle (c.style);
        knob.setEnabled (c.enabled);
        EXPECT_EQ (ringText (knob), c.ring) << "style " << c.style << ", " << c.dots << " dots, value " << c.value
                                            << (c.enabled ? "" : ", disabled");
    }
}

TEST (UIKitKnobs, AGlowStyleLightsTheDotsEitherSideOfTheValueByNearness)
{
    // The upper end is always 1, so a lower end of 0 or -1 decides whether the knob is bipolar.
    // The last field is the picture expected as the glow. For styles 8 and 9 it depends on the
    // sign of the value, with zero counted on the positive side.
    struct Case { int style; double lo, value; Picture glow; };
    const Case cases[] = {
        { 4, 0.0, 0.5, Picture::lit },
        { 8, -1.0, 0.0, Picture::green }, { 8, -1.0, -0.01, Picture::red },
        { 9, -1.0, 0.0, Picture::red }, { 9, -1.0, -0.01, Picture::green },
    };

    for (const auto& c : cases)
    {
        SmallKnob knob (false);
        knob.setRange (c.lo, 1.0);
        knob.setValue (c.value, juce::dontSendNotification);
        knob.setNumMarkers (11);
        knob.setMarkerStyle (c.style);

        // The value angle, rounded to a degree, against each dot's slice edge
        // 216 + i * 288 / 11; glow = 1 - distance / step within one step.
        const auto valueAngle = std::round (216.0 + 288.0 * (c.value - c.lo) / (1.0 - c.lo));
        // Worked for a value of 0.5 from 0: the angle is 360, and dots 5 and 6 start at about
        // 346.9 and 373.1. Both are 13.1 away, half a step, so both glow at 0.5. Dot 4 is 39.3
        // away, more than a step, and does not glow.
        const auto step = 288.0 / 11.0;
        for (int i = 0; i < 11; ++i)
        {
            const auto look = knob.getMarkerLook (i);
            const auto distance = std::abs (valueAngle - (216.0 + i * step));
            const auto expected = distance <= step ? (float) (1.0 - distance / step) : 0.0f;
            // In a glow style the dot's own picture stays unlit, and the light is a second picture
            // laid over it with its own alpha.
            EXPECT_EQ (look.picture, Picture::unlit);
            EXPECT_NEAR (look.glowAlpha, expected, 1e-5f) << "style " << c.style << " dot " << i;
            // The glow's colour is checked for each dot, including those whose alpha is 0, so it
            // must not depend on how near the dot is.
            EXPECT_EQ (look.glow, c.glow) << "style " << c.style;
        }
    }
}

// This test looks at painted pixels, where the tests above ask the knob for its answers. The probe
// points are worked out separately from the picture's geometry, scaled to the knob's size.
TEST (UIKitKnobs, PaintedDotsSitOnTheRingAndADisabledKnobDimsItsPointer)
{
    SmallKnob knob (false);
    knob.setSize (144, 144);
    knob.setRange (0.0, 1.0);
    knob.setValue (1.0, juce::dontSendNotification);
    knob.setNumMarkers (11);
    knob.setMarkerStyle (2);

    // Dot 0 at 216 degrees on a ring of 112.5 s round (180.5 s, 180.5 s), truncated.
    const auto s = 144.0f / 361.0f;
    // Angles run clockwise from the top, so x adds the sine and y subtracts the cosine. At 216
    // degrees both terms lead down and to the left. The probe truncates like the drawing does, to
    // stay on the same pixel.
    const auto origin = (float) (int) (180.5f * s);
    const auto angle = juce::degreesToRadians (216.0f);
    const auto dotX = (int) (origin + std::sin (angle) * 112.5f * s);
    const auto dotY = (int) (origin - std::cos (angle) * 112.5f * s);
    // The pointer at value 1 points to 504 = 144 degrees, along the cap.
    const auto pointerAngle = juce::degreesToRadians (144.0f);
    // A point 65 picture units from the centre lies on the pointer and well inside the dots' ring
    // at 112.5, so the two probes cannot touch the same thing.
    const auto pointerX = (int) (180.5f * s + std::sin (pointerAngle) * 65.0f * s);
    const auto pointerY = (int) (180.5f * s - std::cos (pointerAngle) * 65.0f * s);

    // A lead over blue alone would let a dim amber through, so a minimum red is asked for as well.
    // This is what separates a dimmed pointer from a bright one.
    const auto amber = [] (juce::Colour p) { return p.getRed() > p.getBlue() + 90 && p.getRed() > 150; };

    const auto enabled = vxmtest::paintAlone (knob);
    EXPECT_TRUE (amber (enabled.getPixelAt (dotX, dotY)));
    EXPECT_TRUE (amber (enabled.getPixelAt (pointerX, pointerY)));

    knob.setEnabled (false);
    // The enabled picture was taken before the state changed, so the two can be compared. The last
    // probe, (72, 128), lies straight below the centre, in the gap between the ring's end at 144
    // degrees and its start at 216, away from both dots and pointer.
    const auto disabled = vxmtest::paintAlone (knob);
    EXPECT_FALSE (amber (disabled.getPixelAt (dotX, dotY)));
    EXPECT_FALSE (amber (disabled.getPixelAt (pointerX, pointerY)));
    // The body itself is drawn as before.
    EXPECT_EQ (disabled.getPixelAt (72, 128), enabled.getPixelAt (72, 128));
}

// The kinds have different margins round their caps, so the clickable radius differs as a share of
// the picture: 125 of 361, 165 of 800 and 125 of 370.
TEST (UIKitKnobs, OnlyTheCircleOfEachKnobIsClickable)
{
    SmallKnob small (false);
    BigKnob big (false);
    MetalKnob metal;

    // The last three fields are in the units of the kit's picture: its side length, its centre and
    // the clickable radius. The size is in pixels.
    struct Case { KnobSlider* knob; int size; float native, centre, radius; };
    const Case cases[] = {
        { &small, 72, 361.0f, 180.5f, 125.0f },
        { &big, 160, 800.0f, 400.0f, 165.0f },
        { &metal, 74, 370.0f, 185.0f, 125.0f },
    };

    for (const auto& c : cases)
    {
        c.knob->setSize (c.size, c.size);
        // For the small knob the scale is 72 / 361, so the radius is 24.9, truncated to 24. A
        // point 23 to the right of the centre is inside and one 24 to the right is outside.
        const auto s = (float) c.size / c.native;
        const auto centre = (int) (c.centre * s);
        const auto radius = (int) (c.radius * s);
        // The dynamic type is used, so a failure names the actual kind of knob although the table
        // holds base class pointers.
        const auto name = typeid (*c.knob).name();

        EXPECT_TRUE (c.knob->hitTest (centre, centre)) << name;
        EXPECT_TRUE (c.knob->hitTest (centre + radius - 1, centre)) << name;
        EXPECT_FALSE (c.knob->hitTest (centre + radius, centre)) << name << ": the edge itself is outside";
        EXPECT_TRUE (c.knob->hitTest (centre, centre - radius + 1)) << name;
        EXPECT_FALSE (c.knob->hitTest (centre, centre - radius)) << name;
        // With a radius of 24 this is 16, and the probe is one further on, at (17, 17). Its
        // distance is about 24.04, just outside the circle, though a square of that radius would
        // include it.
        const auto diagonal = (int) ((float) radius / std::sqrt (2.0f));
        EXPECT_EQ (c.knob->hitTest (centre + diagonal + 1, centre + diagonal + 1), false) << name;
        EXPECT_FALSE (c.knob->hitTest (0, 0)) << name << ": the corners fall through";
    }
}

TEST (UIKitKnobs, ThePointerAngleStaysLinearInTheValueUnderASkewedRange)
{
    SmallKnob knob (false);
    // The skew of 0.3 changes how the value maps to a proportion, and the pointer must not follow
    // it. At 25 the linear angle is 585 + 67.5 = 652.5, where the skewed proportion of about 0.66
    // would give roughly 763.
    knob.setNormalisableRange ({ 0.0, 100.0, 0.0, 0.3 });
    knob.setAngleRange (585.0, 855.0);

    for (const auto value : { 0.0, 25.0, 50.0, 100.0 })
    {
        knob.setValue (value, juce::dontSendNotification);
        const auto expected = juce::degreesToRadians (585.0 + 270.0 * value / 100.0);
        EXPECT_NEAR (knob.getValueAngle(), expected, 1e-5) << value;
    }
}

// The dots' places reach both ends of the sweep, so the spacing is the sweep divided by one less
// than the count: 270 / 3 = 90 degrees. The slices that decide which dots light divide it by the
// count itself.
TEST (UIKitKnobs, TheRingSpreadsItsDotsEvenlyFromTheStartToTheEndAngle)
{
    SmallKnob knob (false);
    knob.setAngleRange (585.0, 855.0);
    knob.setNumMarkers (4);
    // Positions are unit vectors from the centre, with y growing downwards, so they do not depend
    // on the knob's size.
    const auto& positions = knob.getMarkerPositions();
    ASSERT_EQ (positions.size(), 4u);

    for (int i = 0; i < 4; ++i)
    {
        const auto theta = juce::degreesToRadians (585.0 + i * 90.0);
        EXPECT_NEAR (positions[(size_t) i].first, std::sin (theta), 1e-9);
        EXPECT_NEAR (positions[(size_t) i].second, -std::cos (theta), 1e-9);
    }

    // With one dot the count less one is zero, so it cannot be used as a divisor. The dot is
    // expected at the start angle.
    knob.setNumMarkers (1);
    ASSERT_EQ (knob.getMarkerPositions().size(), 1u);
    EXPECT_NEAR (knob.getMarkerPositions()[0].first, std::sin (juce::degreesToRadians (585.0)), 1e-9);
}

// The right drag comes first and makes the same movement as the left one. The value must still be
// 0 after it, so that the second drag starts from a known place.
TEST (UIKitKnobs, ARightPressIsIgnoredAndALeftDragTurnsTheKnob)
{
    LeftClickOnly<SmallKnob> knob (false);
    knob.setSize (72, 72);
    knob.setRange (0.0, 1.0);
    // Counts both callbacks, because an ignored press must not report a release either.
    int presses = 0, releases = 0;
    knob.onMouseDown = [&] { ++presses; };
    knob.onMouseUp = [&] { ++releases; };

    vxmtest::drag (knob, { 36.0f, 36.0f }, { 36.0f, -89.0f }, vxmtest::rightButton);
    EXPECT_EQ (knob.getValue(), 0.0);
    EXPECT_EQ (presses + releases, 0);

    // Up raises the value; 250 pixels cover the range.
    vxmtest::drag (knob, { 36.0f, 36.0f }, { 36.0f, -89.0f });
    // The drag goes from y = 36 to y = -89, which is 125 pixels up, half of the 250 that cover the
    // range from 0 to 1.
    EXPECT_NEAR (knob.getValue(), 0.5, 1e-9);
    EXPECT_EQ (presses, 1);
    EXPECT_EQ (releases, 1);
}

TEST (UIKitKnobs, ADoubleClickReturnsTheParameterToItsDefault)
{
    // The processor is declared first so that it is destroyed last. The attachment refers to its
    // parameter state.
    VexmoreAudioProcessor processor;
    ControlParameterAttachment attachment (processor.getParameterState(), "gain", ControlParameterAttachment::smallKnob);
    attachment.setBounds (0, 0, 72, 72);
    auto& knob = *attachment.getSlider();

    // A synchronous notification carries the change to the parameter before the call returns, so
    // the next line can read it without running the message loop. It also moves the value away
    // from the default first.
    knob.setValue (-20.0, juce::sendNotificationSync);
    EXPECT_NEAR (rawValue (processor, "gain").load(), -20.0f, 1e-4f);

    // The final 2 is the click count. Both the parameter and the knob are checked afterwards,
    // because the knob could return to its default without telling the parameter, or the other way
    // round.
    knob.mouseDoubleClick (vxmtest::mouseEventAt (knob, { 36.0f, 36.0f }, vxmtest::leftButton, { 36.0f, 36.0f }, 2));
    EXPECT_NEAR (rawValue (processor, "gain").load(), 0.0f, 1e-4f);
    EXPECT_NEAR (knob.getValue(), 0.0, 1e-4);
}

TEST (UIKitKnobs, MarkerHueShiftsAddUp)
{
    // Three knobs are needed: one shifted by 60 at once, one shifted by 30 twice, and one left
    // alone as the reference.
    SmallKnob once (false), twice (false), fresh (false);
    once.setMarkerHueShift (60.0f);
    twice.setMarkerHueShift (30.0f);
    twice.setMarkerHueShift (30.0f);

    const auto& original = fresh.getMarkerImage (Picture::lit);
    const auto& shiftedTwice = twice.getMarkerImage (Picture::lit);
    // Two shifts of 30 must end 60 from the original. If the second call replaced the first, the
    // distance would be 30. The tolerance allows for colours rounded to bytes.
    EXPECT_NEAR (hueDistance (hueDegrees (shiftedTwice, 40, 40), hueDegrees (original, 40, 40)), 60.0f, 3.0f);
    EXPECT_LT (hueDistance (hueDegrees (shiftedTwice, 40, 40), hueDegrees (once.getMarkerImage (Picture::lit), 40, 40)), 2.0f);

    // The shift stays with its knob: the others keep their amber dot, and the
    // green and red dots are left alone.
    EXPECT_NEAR (hueDegrees (original, 40, 40), hueDegrees (SmallKnob (false).getMarkerImage (Picture::lit), 40, 40), 0.5f);
    // Measured against the unshifted amber, green stays 80 degrees away and red 25, although this
    // knob's lit dot has moved by 60.
    EXPECT_NEAR (hueDistance (hueDegrees (twice.getMarkerImage (Picture::green), 40, 40), hueDegrees (original, 40, 40)), 80.0f, 3.0f);
    EXPECT_NEAR (hueDistance (hueDegrees (twice.getMarkerImage (Picture::red), 40, 40), hueDegrees (original, 40, 40)), 25.0f, 3.0f);
}

TEST (UIKitKnobs, ASmallKnobsHueShiftRecoloursItsPointerAndDotsButNoOtherKnob)
{
    // Both knobs get the same size and value, so the pointer covers the same pixels in each and
    // its hue can be compared at one point.
    SmallKnob tinted (false), plain (false);
    for (auto* knob : { &tinted, &plain })
    {
        knob->setSize (144, 144);
        knob->setRange (0.0, 1.0);
        knob->setValue (0.0, juce::dontSendNotification);
    }
    tinted.setHueShift (60.0f);

    // The pointer at 216 degrees, along the cap.
    const auto s = 144.0f / 361.0f;
    const auto angle = juce::degreesToRadians (216.0f);
    // The same geometry as in the painted test above: 65 picture units along the pointer, here at
    // the start angle of 216 degrees, which is the value 0.
    const auto x = (int) (180.5f * s + std::sin (angle) * 65.0f * s);
    const auto y = (int) (180.5f * s - std::cos (angle) * 65.0f * s);

    const auto plainHue = hueDegrees (vxmtest::paintAlone (plain), x, y);
    const auto tintedHue = hueDegrees (vxmtest::paintAlone (tinted), x, y);
    // The pointer is read from a painted knob, where scaling blends colours, so it gets a wider
    // tolerance than the dot read straight from its image.
    EXPECT_NEAR (hueDistance (plainHue, tintedHue), 60.0f, 6.0f);
    EXPECT_NEAR (hueDistance (hueDegrees (tinted.getMarkerImage (Picture::lit), 40, 40),
                              hueDegrees (plain.getMarkerImage (Picture::lit), 40, 40)), 60.0f, 3.0f);
}

// The order of the shifts is the point of this test. The second knob reaches 60 like the first and
// then moves on to 90. Had that recoloured the shared picture in place, the first knob would
// change too, and so would the one shifted to 60 afterwards.
TEST (UIKitKnobs, KnobsShiftedAlikeShareAPointerThatAFurtherShiftLeavesAlone)
{
    SmallKnob first (false), twice (false), later (false), plain (false);
    for (auto* knob : { &first, &twice, &later, &plain })
    {
        knob->setSize (144, 144);
        knob->setRange (0.0, 1.0);
        knob->setValue (0.0, juce::dontSendNotification);
    }
    first.setHueShift (60.0f);
    twice.setHueShift (60.0f);
    twice.setHueShift (30.0f);
    later.setHueShift (60.0f);

    const auto s = 144.0f / 361.0f;
    const auto angle = juce::degreesToRadians (216.0f);
    const auto x = (int) (180.5f * s + std::sin (angle) * 65.0f * s);
    const auto y = (int) (180.5f * s - std::cos (angle) * 65.0f * s);
    // The untinted hue is the base for the distances below, so the test does not depend on the
    // exact amber of the picture.
    const auto plainHue = hueDegrees (vxmtest::paintAlone (plain), x, y);

    EXPECT_NEAR (hueDistance (plainHue, hueDegrees (vxmtest::paintAlone (twice), x, y)), 90.0f, 6.0f);
    const auto firstPicture = vxmtest::paintAlone (first);
    const auto laterPicture = vxmtest::paintAlone (later);
    EXPECT_NEAR (hueDistance (plainHue, hueDegrees (firstPicture, x, y)), 60.0f, 6.0f) << "untouched by the further shift";
    // Exact equality is asked for here, with no tolerance, because both knobs should draw from the
    // same shifted picture.
    EXPECT_EQ (firstPicture.getPixelAt (x, y), laterPicture.getPixelAt (x, y));
}

// These keys also name the entries of the resized image cache in the tests below. A shade that did
// not change the key would let a light knob pick up a dark body of the same size.
TEST (UIKitKnobs, TheFinishedKnobsNameTheirBodiesByKindAndShade)
{
    SmallKnob small (false);
    BigKnob big (true);
    MetalKnob metal;
    EXPECT_EQ (small.getImageKey(), "smallknob");
    EXPECT_EQ (big.getImageKey(), "lightbigknob");
    EXPECT_EQ (metal.getImageKey(), "metalknob");
    // The key must follow a later change of shade and not stay as the constructor set it, so each
    // knob is switched to the other shade.
    small.setLight (true);
    big.setLight (false);
    EXPECT_EQ (small.getImageKey(), "lightsmallknob");
    EXPECT_EQ (big.getImageKey(), "bigknob");
}

TEST (UIKitKnobs, ABigKnobTurnsItsPointerAtOnceAndDimsItWhenDisabled)
{
    BigKnob knob (false);
    knob.setSize (160, 160);
    knob.setRange (0.0, 1.0);

    // The big knob's picture is 800 wide, so the scale is 0.2. The 405 wide pointer becomes 81,
    // and (160 - 81) / 2 = 39.5 is truncated to 39.
    const auto s = 160.0f / 800.0f;
    EXPECT_EQ (knob.getMarker().getBounds(), juce::Rectangle<int> (39, 39, 81, 81)); // d = (int) (405 s)
    bool clicks = true, childClicks = true;
    // Both flags start as true, so the check fails if the call leaves them untouched.
    knob.getMarker().getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks) << "presses fall through the pointer to the knob";

    for (const auto value : { 0.25, 1.0 })
    {
        // The value is sent synchronously, and the transform is read straight away without running
        // the message loop.
        knob.setValue (value, juce::sendNotificationSync);
        // The pointer turns about the centre of the knob, (80, 80), and not about its own corner.
        // The two translation terms depend on that pivot and are larger numbers, so they get a
        // looser tolerance than the rotation terms.
        const auto expected = juce::AffineTransform::rotation (knob.getValueAngle(), 400.0f * s, 400.0f * s);
        const auto actual = knob.getMarker().getTransform();
        EXPECT_NEAR (actual.mat00, expected.mat00, 1e-5f);
        EXPECT_NEAR (actual.mat01, expected.mat01, 1e-5f);
        EXPECT_NEAR (actual.mat02, expected.mat02, 1e-4f);
        EXPECT_NEAR (actual.mat12, expected.mat12, 1e-4f);
    }

    knob.setEnabled (false);
    // A component stores its alpha in 8 bits, so a quarter cannot be held exactly. Full opacity
    // can, and is compared more strictly after the knob is enabled again.
    EXPECT_NEAR (knob.getMarker().getAlpha(), 0.25f, 0.01f);
    knob.setEnabled (true);
    EXPECT_FLOAT_EQ (knob.getMarker().getAlpha(), 1.0f);
}

TEST (UIKitKnobs, KnobsOfOneKindAndSizeShareOneResizedBody)
{
    // The cache is shared by the whole process, so entries from earlier tests are cleared first.
    // Otherwise a body resized elsewhere could satisfy the checks.
    juce::SharedResourcePointer<ResizedImageCache> cache;
    cache->clear();

    SmallKnob first (false), second (false), light (true);
    first.setSize (60, 60);
    second.setSize (60, 60);
    light.setSize (60, 60);
    // Just this knob is painted so far. Giving a knob its size is not expected to fill the cache;
    // painting is.
    vxmtest::paintAlone (first);

    // An invalid image is passed as the source, so the call can return a body that is already
    // there but has nothing to make a new one from. This turns the lookup into a test of what the
    // cache holds.
    const juce::Image unused;
    const auto& darkBody = cache->getImage (unused, "smallknob", 60, 60);
    ASSERT_TRUE (darkBody.isValid()) << "the first paint resized the body";
    vxmtest::paintAlone (second);
    // Comparing two juce::Image objects asks whether they share the same pixel data, not whether
    // the pixels look alike, so this proves that the second paint made no body of its own.
    EXPECT_TRUE (cache->getImage (unused, "smallknob", 60, 60) == darkBody);
    EXPECT_FALSE (cache->getImage (unused, "lightsmallknob", 60, 60).isValid()) << "not painted yet";
}

TEST (UIKitKnobs, AControlDecodesOnlyThePictureItDrawsAndOnlyForASizeNotYetResized)
{
    juce::SharedResourcePointer<ResizedImageCache> cache;
    // Without this, a body of 90 x 90 left by another test would remove the need to decode, and
    // the checks below would prove nothing.
    cache->clear();
    // Decoded pictures stay in JUCE's cache, under their bytes' address, while anything holds them.
    const auto decoded = [] (const char* data)
    {
        // Images held by the cache alone are released first, so a hit means that something else,
        // such as a control, still holds the decoded picture. The look-up key is the address of
        // the embedded bytes.
        juce::ImageCache::releaseUnusedImages();
        return juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int) data).isValid();
    };
    using namespace qlw::UIKitImages;

    {
        // A knob made dark and turned light before it is drawn, as a light skin does.
        BigKnob knob (false);
        // The shade changes before anything is painted, so the dark picture that the constructor
        // chose must not be decoded at any point.
        knob.setLight (true);
        knob.setSize (90, 90);
        EXPECT_FALSE (decoded (large_knob__dark_png));
        EXPECT_FALSE (decoded (large_knob__light_png)) << "nothing is decoded before the first paint";

        vxmtest::paintAlone (knob);
        EXPECT_FALSE (decoded (large_knob__dark_png));
        EXPECT_TRUE (cache->getImage ({}, "lightbigknob", 90, 90).isValid()) << "the light body was resized";
    }
    EXPECT_FALSE (decoded (large_knob__light_png)) << "the resized body is kept, the decoded one let go";

    BigKnob another (true);
    // The size equals the first knob's, so the resized body is already in the cache under the same
    // key although that knob is gone.
    another.setSize (90, 90);
    vxmtest::paintAlone (another);
    EXPECT_FALSE (decoded (large_knob__light_png)) << "a size resized before needs no decoding";
    // 70 x 70 has no entry yet, so the knob has to go back to the full-size picture.
    another.setSize (70, 70);
    vxmtest::paintAlone (another);
    EXPECT_TRUE (cache->getImage ({}, "lightbigknob", 70, 70).isValid()) << "a new size is resized from a fresh decode";

    // The round buttons of the settings popups decode a state's picture when first drawn in it.
    IconButton button (true);
    button.setSize (40, 40);
    EXPECT_FALSE (decoded (big_push_button__normal_png));
    vxmtest::paintAlone (button);
    // Unlike the knobs' bodies, this picture remains held after painting, so it is still found
    // once the unused images have been released.
    EXPECT_TRUE (decoded (big_push_button__normal_png));
    EXPECT_FALSE (decoded (big_push_button__enabled__normal_png));
    // Toggling alone is not the trigger. The picture for the on state is looked for after the next
    // paint.
    button.setToggleState (true, juce::dontSendNotification);
    vxmtest::paintAlone (button);
    EXPECT_TRUE (decoded (big_push_button__enabled__normal_png));
}

TEST (UIKitKnobs, TheAttachmentMakesTheControlOfEachCodeAndBindsIt)
{
    // One processor serves all the cases. Each attachment ends with its turn of the loop, so cases
    // that name the same parameter are not bound to it at the same time.
    VexmoreAudioProcessor processor;
    auto& state = processor.getParameterState();

    struct Case { int code; const char* parameter; bool isSlider; };
    // In this table the codes up to 8 make sliders and those from 10 make buttons. Each is paired
    // with a parameter that suits it, such as a choice for the multi-position switch.
    const Case cases[] = {
        { 0, "macro_1", true }, { 1, "macro_1", true }, { 2, "gain", true }, { 3, "gain", true }, { 4, "filter_drive", true },
        { 6, "reverb_size", true }, { 7, "timing", true }, { 8, "filter_type", true },
        { 10, "delay_pingpong", false }, { 11, "delay_sync", false }, { 12, "reverb_freeze", false }, { 13, "safety_limit", false },
    };

    for (const auto& c : cases)
    {
        ControlParameterAttachment attachment (state, c.parameter, c.code);
        ASSERT_NE (attachment.getComponent(), nullptr) << c.code;
        // The two checks together ask for exactly one of the two accessors to give a control, so a
        // caller can tell the kind by testing for null.
        EXPECT_EQ (attachment.getSlider() != nullptr, c.isSlider) << c.code;
        EXPECT_EQ (attachment.getButton() != nullptr, ! c.isSlider) << c.code;
        // The attachment creates the control but does not put it on screen.
        EXPECT_EQ (attachment.getComponent()->getParentComponent(), nullptr) << "the owner adds it";

        // The odd sizes show how halves are handled: 41 / 2 is 20 and 21 / 2 is 10 in whole
        // numbers, so the corner is at (80, 40).
        attachment.setCentredBounds (100, 50, 41, 21);
        EXPECT_EQ (attachment.getComponent()->getBounds(), juce::Rectangle<int> (80, 40, 41, 21)) << c.code;

        // The control starts from the parameter: the safety limiter is on by default.
        if (c.code == 13)
            EXPECT_TRUE (attachment.getButton()->getToggleState());
    }

    ControlParameterAttachment bigKnob (state, "gain", 3);
    // Code 3 is the light version of the big knob, which shows in its image key.
    EXPECT_EQ (bigKnob.getBigKnob()->getImageKey(), "lightbigknob");
    ControlParameterAttachment selector (state, "filter_type", 8);
    // The control takes its range from the parameter. A maximum of 6 with positions counted from 0
    // means seven filter types.
    EXPECT_EQ (selector.getHorizontalMultiSwitch()->getMaximum(), 6.0);
}

// A wrong id must not leave the owner without a control or crash when the control is moved. The
// value stays in the knob and goes no further.
TEST (UIKitKnobs, AKnobOnAnUnknownParameterStillTurnsWithoutEffect)
{
    VexmoreAudioProcessor processor;
    ControlParameterAttachment attachment (processor.getParameterState(), "no_such_parameter", 0);
    ASSERT_NE (attachment.getSlider(), nullptr);
    attachment.getSlider()->setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (attachment.getSlider()->getValue(), 0.5);
}

// Models host automation, which can arrive on a thread where components must not be touched. The
// test first shows that nothing moved at once and then lets the message loop deliver the change.
TEST (UIKitKnobs, AParameterSetFromAnotherThreadMovesTheKnobOnTheMessageThread)
{
    VexmoreAudioProcessor processor;
    ControlParameterAttachment knob (processor.getParameterState(), "gain", ControlParameterAttachment::bigKnob);
    ControlParameterAttachment toggle (processor.getParameterState(), "reverb_freeze", ControlParameterAttachment::horizontalSwitch);
    knob.setBounds (0, 0, 160, 160);
    // The parameters are looked up before the thread starts, so the thread itself does nothing but
    // set values.
    auto* gain = processor.getParameterState().getParameter ("gain");
    auto* freeze = processor.getParameterState().getParameter ("reverb_freeze");

    std::thread automation ([gain, freeze]
    {
        // The host interface takes values from 0 to 1, so 6 in the parameter's own units is
        // converted first. For the switch, 1 already means on.
        gain->setValueNotifyingHost (gain->convertTo0to1 (6.0f));
        freeze->setValueNotifyingHost (1.0f);
    });
    // After the join both parameters have been set. This thread has not run the message loop
    // since, so a control that had already moved must have been changed directly by the other
    // thread.
    automation.join();

    // Nothing reached the controls on the automation thread.
    EXPECT_NEAR (knob.getSlider()->getValue(), 0.0, 1e-6);
    EXPECT_FALSE (toggle.getButton()->getToggleState());

    // The message loop delivers it; how soon is up to the machine.
    ASSERT_TRUE (vxmtest::waitFor ([&]
    {
        // Both controls must arrive before the wait ends. The knob is allowed 0.05, since its
        // value has been through the conversion to 0 to 1 and back.
        return std::abs (knob.getSlider()->getValue() - 6.0) < 0.05 && toggle.getButton()->getToggleState();
    }));

    // The big knob's pointer followed the host's change as well.
    const auto turned = juce::AffineTransform::rotation (knob.getBigKnob()->getValueAngle(), 80.0f, 80.0f);
    // The knob is 160 wide, so it turns about (80, 80). This matrix term depends on the angle
    // alone and shows that the pointer was turned, not just that the value was stored.
    EXPECT_NEAR (knob.getBigKnob()->getMarker().getTransform().mat01, turned.mat01, 1e-5f);
}
