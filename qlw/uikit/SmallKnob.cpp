/*
 * Draws a rotary knob as a body picture with a cropped pointer picture turned over it. The
 * constructor cuts the pointer out, setLight picks the body and its cache key, and setHueShift
 * recolours the pointer. Both resized and paint take their scale from the width alone, so the
 * clickable circle and the pointer stay centred on the body only while the bounds are square.
 */
#include "qlw/uikit/SmallKnob.h"

#include "qlw/graphics/ImageOperations.h"
#include "qlw/uikit/KitPicture.h"

#include "UIKitImages.h"

namespace qlw::UIKit
{
namespace
{
// Half of this, 180.5, is the centre used below: a width of 722 gives scale 2 and a centre at 361.
constexpr float smallKnobNativeSize = 361.0f;
}

SmallKnob::SmallKnob (bool shouldBeLight)
    : pointerArea (kitPictureVisibleArea (UIKitImages::small_knob__indicator_png, UIKitImages::small_knob__indicator_pngSize))
{
    pointer = kitPicture (UIKitImages::small_knob__indicator_png, UIKitImages::small_knob__indicator_pngSize)
                  .getClippedImage (pointerArea);
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setLight (shouldBeLight);
}

void SmallKnob::setLight (bool shouldBeLight)
{
    light = shouldBeLight;
    imageKey = light ? "lightsmallknob" : "smallknob";
}

void SmallKnob::setHueShift (float degrees)
{
    if (! pointerShifted)
    {
        // A first shift is made once and shared by every knob shifted alike
        // (the filter's two knobs of every window), never changed in place.
        pointer = hueShiftedKitPicture (UIKitImages::small_knob__indicator_png, UIKitImages::small_knob__indicator_pngSize,
                                        degrees, pointerArea);
        pointerShifted = true;
    }
    else
    {
        // A further shift adds to the first, on a copy of this knob's own.
        if (! ownsPointer)
        {
            pointer = pointer.createCopy().convertedToFormat (juce::Image::ARGB);
            ownsPointer = true;
        }

        // Works on pixels that are already shifted, so 30 degrees followed by 20 ends at 50.
        applyHueSaturationLightness (pointer, degrees, 100.0f, 0.0f);
    }

    setMarkerHueShift (degrees);
}

void SmallKnob::resized()
{
    juce::Slider::resized();
    const auto s = (float) getWidth() / smallKnobNativeSize;
    setHitCircle ((int) (180.5f * s), (int) (180.5f * s), (float) (int) (125.0f * s));
}

void SmallKnob::paint (juce::Graphics& g)
{
    const auto s = (float) getWidth() / smallKnobNativeSize;
    const auto& body = imageCache->getImageFrom (
        [shade = light]
        {
            return shade ? kitPicture (UIKitImages::small_knob__light_png, UIKitImages::small_knob__light_pngSize)
                         : kitPicture (UIKitImages::small_knob__dark_png, UIKitImages::small_knob__dark_pngSize);
        },
        imageKey, getWidth(), getHeight());
    g.drawImage (body, 0, 0, getWidth(), getHeight(), 0, 0, body.getWidth(), body.getHeight());

    // The body is already drawn by now, so disabling the knob fades the pointer and not the body.
    g.setOpacity (isEnabled() ? 1.0f : 0.25f);
    // The translation comes first because pointerArea is in artwork pixels: at scale 0.5 a crop at
    // x 170 lands at 85 before it is turned about the scaled centre.
    g.drawImageTransformed (pointer, juce::AffineTransform::translation (pointerArea.getPosition().toFloat())
                                         .scaled (s)
                                         .rotated (getValueAngle(), 180.5f * s, 180.5f * s));
    g.setOpacity (1.0f);

    if (markerStyle != 0)
    {
        // Later drawing is relative to the knob's centre, so this stays after the body and
        // pointer.
        g.setOrigin ((int) (180.5f * s), (int) (180.5f * s));
        drawMarkers (g, s, 112.5f * s);
    }
}

} // namespace qlw::UIKit
