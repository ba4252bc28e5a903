/*
 * Draws a knob body from a size-keyed image cache and lays a separate pointer component over it.
 * Every measure is given in the pixels of an 800-pixel picture and scaled by the width, so layout,
 * hit area and pointer stay in step. A value change only alters the pointer's transform.
 */
#include "qlw/uikit/BigKnob.h"

#include "qlw/uikit/KitPicture.h"

#include "UIKitImages.h"

namespace qlw::UIKit
{
namespace
{
constexpr float bigKnobNativeSize = 800.0f;
constexpr float markerSize = 405.0f;
} // namespace

BigKnob::Marker::Marker()
    : area (kitPictureVisibleArea (UIKitImages::large_knob__indicator_png, UIKitImages::large_knob__indicator_pngSize))
{
    // Only the visible part is kept, so paint() shifts it back by the area's position before
    // scaling.
    picture = kitPicture (UIKitImages::large_knob__indicator_png, UIKitImages::large_knob__indicator_pngSize)
                  .getClippedImage (area);
    setInterceptsMouseClicks (false, false);
}

void BigKnob::Marker::paint (juce::Graphics& g)
{
    // The whole picture stretched over the component, as its area alone.
    g.drawImageTransformed (picture, juce::AffineTransform::translation (area.getPosition().toFloat())
                                         .scaled ((float) getWidth() / markerSize, (float) getHeight() / markerSize));
}

BigKnob::BigKnob (bool shouldBeLight)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setLight (shouldBeLight);
    addAndMakeVisible (marker);
    onValueChange = [this] { turnMarker(); };
}

void BigKnob::setLight (bool shouldBeLight)
{
    light = shouldBeLight;
    // The key tells the two shades apart in the cache, so it must change together with the flag
    // paint() loads by.
    imageKey = light ? "lightbigknob" : "bigknob";
}

void BigKnob::turnMarker()
{
    const auto s = (float) getWidth() / bigKnobNativeSize;
    // A component's transform works in its parent's coordinates, so the pivot is the knob's
    // centre, not the pointer's.
    marker.setTransform (juce::AffineTransform::rotation (getValueAngle(), 400.0f * s, 400.0f * s));
}

void BigKnob::resized()
{
    juce::Slider::resized();
    const auto s = (float) getWidth() / bigKnobNativeSize;
    // At a width of 200 the scale is 0.25: centre 100, hit radius 41, pointer side 101.
    setHitCircle ((int) (400.0f * s), (int) (400.0f * s), (float) (int) (165.0f * s));

    const auto d = (int) (markerSize * s);
    marker.setTransform ({});
    marker.setBounds ((getWidth() - d) / 2, (getHeight() - d) / 2, d, d);
    // The pivot depends on the width, so a resize needs the turn set again even when the value
    // stays the same.
    turnMarker();
}

void BigKnob::enablementChanged()
{
    juce::Slider::enablementChanged();
    marker.setAlpha (isEnabled() ? 1.0f : 0.25f);
}

void BigKnob::paint (juce::Graphics& g)
{
    const auto s = (float) getWidth() / bigKnobNativeSize;
    const auto& body = imageCache->getImageFrom (
        [shade = light]
        {
            return shade ? kitPicture (UIKitImages::large_knob__light_png, UIKitImages::large_knob__light_pngSize)
                         : kitPicture (UIKitImages::large_knob__dark_png, UIKitImages::large_knob__dark_pngSize);
        },
        imageKey, getWidth(), getHeight());
    g.drawImage (body, 0, 0, getWidth(), getHeight(), 0, 0, body.getWidth(), body.getHeight());

    if (markerStyle != 0)
    {
        // This moves the origin for all later drawing, so the body has to be drawn first.
        g.setOrigin ((int) (400.0f * s), (int) (400.0f * s));
        drawMarkers (g, s, 180.0f * s);
    }
}

} // namespace qlw::UIKit
