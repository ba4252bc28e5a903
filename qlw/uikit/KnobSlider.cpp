/*
 * Gives a knob its pointer angle, its ring of marker dots, a round hit area and press callbacks,
 * on top of a JUCE slider. Angles are set in degrees, with zero at the top and growing clockwise.
 * Dot positions depend only on the sweep and the dot count and are rebuilt when either is set,
 * while the look of each dot is worked out from the current value at every draw. drawMarkers joins
 * the two.
 */
#include "qlw/uikit/KnobSlider.h"

#include "qlw/graphics/ImageOperations.h"
#include "qlw/uikit/KitPicture.h"

#include "UIKitImages.h"

#include <cmath>

namespace qlw::UIKit
{
namespace
{
// Dividing degrees by this gives radians; multiplying radians by it gives degrees.
constexpr double degreesPerRadian = 180.0 / juce::MathConstants<double>::pi;

// Below this a bipolar knob counts as sitting at zero and shows no dots.
constexpr double bipolarZero = 0.000001;
} // namespace

// unlitShown is cut from unlitMarker by unlitArea, so both must stay declared before it: members
// are initialised in the order of their declaration.
KnobSlider::KnobSlider()
    : litMarker (kitPicture (UIKitImages::little_light__on_png, UIKitImages::little_light__on_pngSize)),
      unlitMarker (kitPicture (UIKitImages::little_light__off_png, UIKitImages::little_light__off_pngSize)),
      unlitArea (kitPictureVisibleArea (UIKitImages::little_light__off_png, UIKitImages::little_light__off_pngSize)),
      unlitShown (unlitMarker.getClippedImage (unlitArea)),
      greenMarker (hueShiftedKitPicture (UIKitImages::little_light__on_png, UIKitImages::little_light__on_pngSize, 80.0f)),
      redMarker (hueShiftedKitPicture (UIKitImages::little_light__on_png, UIKitImages::little_light__on_pngSize, -25.0f))
{
    rebuildMarkerPositions();
}

void KnobSlider::setAngleRange (double startDegrees, double endDegrees)
{
    startAngle = startDegrees;
    endAngle = endDegrees;
    rebuildMarkerPositions();
}

void KnobSlider::setNumMarkers (int count)
{
    numMarkers = count;
    rebuildMarkerPositions();
}

void KnobSlider::setMarkerStyle (int style)
{
    markerStyle = style;
}

// Changes the pixels in place, so a second call starts from the colours the first one left. The
// green and red dots are separate pictures and keep their hue.
void KnobSlider::setMarkerHueShift (float degrees)
{
    // Every knob shares the decoded dot until one recolours its own.
    if (! ownsLitMarker)
    {
        litMarker = ownKitPicture (UIKitImages::little_light__on_png, UIKitImages::little_light__on_pngSize);
        ownsLitMarker = true;
    }

    applyHueSaturationLightness (litMarker, degrees, 100.0f, 0.0f);
}

// The circle is in the component's own pixels and does not follow a resize, so it has to be set
// again when the size changes.
void KnobSlider::setHitCircle (int centreX, int centreY, float radius)
{
    hitCentreX = centreX;
    hitCentreY = centreY;
    hitRadius = radius;
}

// Returns radians. With a sweep of -150 to 150 degrees and a range of 0 to 10, value 7.5 gives 75
// degrees, about 1.309. An empty range gives the start angle.
float KnobSlider::getValueAngle() const
{
    // Linear in the value: a skewed range bends the drag, not the pointer.
    const auto span = getMaximum() - getMinimum();
    const auto proportion = span != 0.0 ? (getValue() - getMinimum()) / span : 0.0;
    return (float) ((startAngle + (endAngle - startAngle) * proportion) / degreesPerRadian);
}

void KnobSlider::rebuildMarkerPositions()
{
    markerPositions.clear();
    // Dividing by one less than the count puts a dot on both ends of the sweep: 11 dots over -150
    // to 150 stand 30 degrees apart. A single dot sits at the start angle.
    const auto step = numMarkers > 1 ? (endAngle - startAngle) / (numMarkers - 1) : 0.0;

    for (int i = 0; i < numMarkers; ++i)
    {
        const auto theta = (startAngle + i * step) / degreesPerRadian;
        // Unit vectors with y pointing down, as on screen: -150 degrees gives about (-0.5, 0.87),
        // the lower left. drawMarkers multiplies them by the radius.
        markerPositions.emplace_back (std::sin (theta), -std::cos (theta));
    }
}

KnobSlider::MarkerLook KnobSlider::getMarkerLook (int index) const
{
    if (numMarkers <= 0)
        return {};

    const auto lo = getMinimum(), hi = getMaximum(), v = getValue();
    // Each dot decides on the lower edge of its slice of the sweep and the range.
    const auto valueStep = (hi - lo) / numMarkers;
    // Divided by the count, unlike the drawn spacing. With 10 dots over -150 to 150 the last one
    // is drawn at 150 but decides at -150 + 9 * 30 = 120.
    const auto angleStep = (endAngle - startAngle) / numMarkers;
    // The angle has been through a float in radians; whole degrees let a value standing exactly on
    // a dot compare as equal.
    const auto valueAngle = std::round ((double) getValueAngle() * degreesPerRadian);
    // A disabled knob takes style 1, which ends in the default case whatever style was set.
    const auto style = isEnabled() ? markerStyle : 1;

    const auto dotAngle = startAngle + index * angleStep;
    const auto dotValue = lo + index * valueStep;
    const auto roundedDotAngle = std::round (dotAngle);

    switch (style)
    {
        // Fills the ring up to the value: with those 10 dots, a value at 0 degrees lights dots 0
        // to 5.
        case 2:
            return { roundedDotAngle <= valueAngle ? MarkerPicture::lit : MarkerPicture::unlit };

        case 3:
            return { roundedDotAngle >= valueAngle ? MarkerPicture::lit : MarkerPicture::unlit };

        case 4:
        case 8:
        case 9:
        {
            MarkerLook look;
            // The glow falls evenly from 1 at the dot to 0 one step away. With steps of 30 and the
            // value at 10 degrees, the dot at 0 gets about 0.67 and the one at 30 about 0.33, so
            // the light slides between neighbours.
            if (dotAngle - angleStep <= valueAngle && valueAngle <= dotAngle + angleStep && angleStep != 0.0)
                look.glowAlpha = juce::jlimit (0.0f, 1.0f, (float) (1.0 - std::abs (valueAngle - dotAngle) / angleStep));

            if (style == 4)
                look.glow = MarkerPicture::lit;
            else if (style == 8)
                look.glow = v >= 0.0 ? MarkerPicture::green : MarkerPicture::red;
            else
                look.glow = v >= 0.0 ? MarkerPicture::red : MarkerPicture::green;
            return look;
        }

        case 5:
        case 6:
        case 7:
        {
            const auto positive = style == 5 ? MarkerPicture::green : style == 6 ? MarkerPicture::lit : MarkerPicture::red;
            const auto negative = style == 5 ? MarkerPicture::red : style == 6 ? MarkerPicture::lit : MarkerPicture::green;

            // Lights the dots from the value up to zero. For a range of -1 to 1 with 10 dots over
            // -150 to 150, value -0.5 points to -75 degrees and lights dots 3 to 5.
            if (v < 0.0)
                return { (valueAngle > roundedDotAngle || dotValue > 0.0) ? MarkerPicture::unlit : negative };

            // Lights the dots from about zero up to the value; in the same setup, value 0.5 lights
            // dots 4 to 7.
            if (v > bipolarZero)
                return { ((valueAngle > dotAngle && dotValue < -valueStep) || (dotValue > v && dotValue > 0.0))
                             ? MarkerPicture::unlit
                             : positive };

            return {};
        }

        default:
            return {};
    }
}

const juce::Image& KnobSlider::getMarkerImage (MarkerPicture picture) const
{
    switch (picture)
    {
        case MarkerPicture::lit: return litMarker;
        case MarkerPicture::green: return greenMarker;
        case MarkerPicture::red: return redMarker;
        case MarkerPicture::unlit: break;
    }
    return unlitMarker;
}

void KnobSlider::drawMarkers (juce::Graphics& g, float dotScale, float radius) const
{
    // Centres each dot both ways, and the lit pictures too, so the dot pictures need to be square
    // and of one size.
    const auto half = (float) (unlitMarker.getHeight() / 2);

    const auto drawDot = [&g, this] (MarkerPicture picture, const juce::AffineTransform& transform)
    {
        // The unlit dot is a small disc in a large picture: drawn as its visible
        // area alone. And each dot is clipped to its own few pixels first, where
        // the renderer otherwise turned the knob's whole clip into an edge table
        // for every dot of the ring.
        const auto& image = picture == MarkerPicture::unlit ? unlitShown : getMarkerImage (picture);
        // Moves the cut-out back to its place in the whole picture first, so the same transform
        // fits both kinds of dot.
        const auto placed = picture == MarkerPicture::unlit
                              ? juce::AffineTransform::translation (unlitArea.getPosition().toFloat()).followedBy (transform)
                              : transform;
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (image.getBounds().toFloat().transformedBy (placed).getSmallestIntegerContainer().expanded (1));
        g.drawImageTransformed (image, placed);
    };

    for (int i = 0; i < (int) markerPositions.size(); ++i)
    {
        const auto [px, py] = markerPositions[(size_t) i];
        // The ring is centred on the origin of the graphics context, which the caller must have
        // moved to the knob's centre.
        const auto transform = juce::AffineTransform::scale (dotScale)
                                   .translated ((float) px * radius - half * dotScale, (float) py * radius - half * dotScale);
        const auto look = getMarkerLook (i);

        drawDot (look.picture, transform);

        if (look.glowAlpha > 0.0f)
        {
            g.setOpacity (look.glowAlpha);
            drawDot (look.glow, transform);
            // Put back so the glow's opacity does not carry over to the next dot.
            g.setOpacity (1.0f);
        }
    }
}

void KnobSlider::mouseDown (const juce::MouseEvent& event)
{
    if (onMouseDown)
        onMouseDown();
    juce::Slider::mouseDown (event);
}

void KnobSlider::mouseUp (const juce::MouseEvent& event)
{
    // Runs before the slider ends its drag, so the callback comes ahead of the drag-end
    // notification.
    if (onMouseUp)
        onMouseUp();
    juce::Slider::mouseUp (event);
}

bool KnobSlider::hitTest (int x, int y)
{
    const auto dx = x - hitCentreX, dy = y - hitCentreY;
    return std::sqrt ((double) (dx * dx + dy * dy)) < hitRadius;
}

void KnobSlider::enablementChanged()
{
    juce::Slider::enablementChanged();
    setMouseCursor (isEnabled() ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

} // namespace qlw::UIKit
