/*
 * Presents a juce::Slider as a tall switch with several positions. The base class handles dragging
 * and the value, the two optional mouse hooks run ahead of it, and paint turns the value into a
 * thumb height, with the maximum at the top.
 */
#include "qlw/uikit/VerticalMultiSwitch.h"

#include "qlw/uikit/KitPicture.h"
#include "qlw/uikit/SwitchTrack.h"

#include "UIKitImages.h"

#include <cmath>

namespace qlw::UIKit
{

VerticalMultiSwitch::VerticalMultiSwitch()
    : top (kitPicture (UIKitImages::switch__vert__off__top_png, UIKitImages::switch__vert__off__top_pngSize)),
      middle (kitPicture (UIKitImages::switch__vert__off__mid_png, UIKitImages::switch__vert__off__mid_pngSize)),
      bottom (kitPicture (UIKitImages::switch__vert__off__bottom_png, UIKitImages::switch__vert__off__bottom_pngSize)),
      thumb (kitPicture (UIKitImages::switch__knob_png, UIKitImages::switch__knob_pngSize))
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

void VerticalMultiSwitch::mouseDown (const juce::MouseEvent& event)
{
    if (onMouseDown)
        onMouseDown();
    juce::Slider::mouseDown (event);
}

void VerticalMultiSwitch::mouseUp (const juce::MouseEvent& event)
{
    // Runs before the slider ends its drag, so the hook comes ahead of whatever the base class
    // does on release.
    if (onMouseUp)
        onMouseUp();
    juce::Slider::mouseUp (event);
}

bool VerticalMultiSwitch::hitTest (int x, int y)
{
    const auto fx = (float) x / (float) getWidth(), fy = (float) y / (float) getHeight();
    // Leaves a margin around the track unclickable: at 100 by 300, x from 16 to 84 and y from 10
    // to 289 count.
    return fx > 0.15f && fx < 0.85f && fy > 0.0333f && fy < 0.9666f;
}

void VerticalMultiSwitch::paint (juce::Graphics& g)
{
    // Placed on whole pixels, unlike the two-position switches, so the pieces of
    // a tall stack of positions meet without a seam.
    const auto s = (float) getWidth() / 95.0f;
    const auto height = (float) getHeight();
    const auto cap = 7.0f * s;
    const auto end = 39.0f * s - 0.5f;
    // At 95 by 200 the scale is 1, end is 38.5 and run is 200 - 77 - 7 = 116, so the middle covers
    // 38 to 154. The bottom piece then starts at 153, overlapping it by one pixel.
    const auto run = height - std::ceil (2.0f * end) - cap;
    const auto travel = 76.0f * s + cap;
    const auto scale = juce::AffineTransform::scale (s);

    g.drawImageTransformed (top, scale);
    g.drawImageTransformed (middle, scale.scaled (1.0f, run / (76.0f * s)).translated (0.0f, std::floor (end)));
    g.drawImageTransformed (bottom, scale.translated (0.0f, std::floor (height - end - cap) - 1.0f));

    const auto span = getMaximum() - getMinimum();
    // An empty range would divide by zero, so it rests the thumb at the bottom. At 95 by 200 the
    // thumb's y runs from 114 at the minimum to -3 at the maximum.
    const auto proportion = span > 0.0 ? (float) ((getValue() - getMinimum()) / span) : 0.0f;
    g.drawImageTransformed (thumb, scale.translated (4.0f * s, (height - travel) * (1.0f - proportion) - 3.0f * s));
}

} // namespace qlw::UIKit
