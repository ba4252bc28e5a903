/*
 * Draws a knob from three pictures that share one 370-pixel square: a fixed body, and an overlay
 * and pointer that turn about its centre. The constructor cuts the two turning pictures to their
 * visible areas, resized() keeps the clickable circle in step with the width, and paint() works
 * out the placement again from the width on each call.
 */
#include "qlw/uikit/MetalKnob.h"

#include "qlw/uikit/KitPicture.h"

#include "UIKitImages.h"

namespace qlw::UIKit
{
namespace
{
constexpr float metalKnobNativeSize = 370.0f;
}

MetalKnob::MetalKnob()
    : pointerArea (kitPictureVisibleArea (UIKitImages::metal_knob__indicator_png, UIKitImages::metal_knob__indicator_pngSize)),
      overlayArea (kitPictureVisibleArea (UIKitImages::metal_knob__overlay_png, UIKitImages::metal_knob__overlay_pngSize))
{
    pointer = kitPicture (UIKitImages::metal_knob__indicator_png, UIKitImages::metal_knob__indicator_pngSize)
                  .getClippedImage (pointerArea);
    overlay = kitPicture (UIKitImages::metal_knob__overlay_png, UIKitImages::metal_knob__overlay_pngSize)
                  .getClippedImage (overlayArea);
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    imageKey = "metalknob";
}

void MetalKnob::resized()
{
    juce::Slider::resized();
    // Only the width sets the scale. At width 185, s is 0.5, and truncation gives a circle centred
    // on (92, 92) with radius 62.
    const auto s = (float) getWidth() / metalKnobNativeSize;
    setHitCircle ((int) (185.0f * s), (int) (185.0f * s), (float) (int) (125.0f * s));
}

void MetalKnob::paint (juce::Graphics& g)
{
    const auto s = (float) getWidth() / metalKnobNativeSize;
    const auto& resized = imageCache->getImageFrom (
        [] { return kitPicture (UIKitImages::metal_knob__body_png, UIKitImages::metal_knob__body_pngSize); }, imageKey,
        getWidth(), getHeight());
    g.drawImage (resized, 0, 0, getWidth(), getHeight(), 0, 0, resized.getWidth(), resized.getHeight());

    const auto turn = [this, s] (juce::Rectangle<int> area)
    {
        // The cut picture first goes back to its place in the full picture, is then scaled, and
        // last turned about the scaled centre. Turning it before the offset is restored would
        // swing it off the axis.
        return juce::AffineTransform::translation (area.getPosition().toFloat())
            .scaled (s)
            .rotated (getValueAngle(), 185.0f * s, 185.0f * s);
    };
    g.drawImageTransformed (overlay, turn (overlayArea));
    g.setOpacity (isEnabled() ? 1.0f : 0.25f);
    g.drawImageTransformed (pointer, turn (pointerArea));
    g.setOpacity (1.0f);

    if (markerStyle != 0)
    {
        g.setOrigin ((int) (185.0f * s), (int) (185.0f * s));
        drawMarkers (g, s / 2.0f, 145.0f * s);
    }
}

} // namespace qlw::UIKit
