/*
 * Paints a fader over a JUCE slider, which keeps the value and handles the drag. Everything is
 * scaled by one factor, the component's height over the thumb picture's height, so the width only
 * stretches the middle of the track. The thumb is drawn last, over the track.
 */
#include "qlw/uikit/HorizontalSlider.h"

#include "qlw/uikit/KitPicture.h"

#include "UIKitImages.h"

namespace qlw::UIKit
{

HorizontalSlider::HorizontalSlider()
    : trackLeft (kitPicture (UIKitImages::slider__track__hori__bottom_png, UIKitImages::slider__track__hori__bottom_pngSize)),
      trackMiddle (kitPicture (UIKitImages::slider__track__hori__mid_png, UIKitImages::slider__track__hori__mid_pngSize)),
      trackRight (kitPicture (UIKitImages::slider__track__hori__top_png, UIKitImages::slider__track__hori__top_pngSize)),
      thumb (kitPicture (UIKitImages::slider__knob__hori_png, UIKitImages::slider__knob__hori_pngSize))
{
    setSliderStyle (juce::Slider::RotaryHorizontalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

void HorizontalSlider::paint (juce::Graphics& g)
{
    // Without a thumb picture its height is zero, and the scale below would divide by it.
    if (! thumb.isValid())
        return;

    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto s = height / (float) thumb.getHeight();
    const auto whole = [] (float v) { return (int) v; };
    const auto drawInto = [&g] (const juce::Image& picture, int x, int y, int w, int h)
    { g.drawImage (picture, x, y, w, h, 0, 0, picture.getWidth(), picture.getHeight()); };

    // The track runs between the thumb's centres at either end of the range.
    const auto leftWidth = (float) trackLeft.getWidth() * s;
    const auto rightWidth = whole ((float) trackRight.getWidth() * s);
    // The left cap ends and the right cap begins half a thumb in from the edges. For example, a 40
    // by 40 thumb and caps 8 wide in a 200 by 20 component give a scale of 0.5, x0 = 10 - 4 = 6
    // and xRight = 190; the middle then starts at 10 and is 190 - 6 - 4 = 180 wide.
    const auto x0 = whole ((float) thumb.getWidth() * s / 2.0f - leftWidth);
    const auto y0 = whole ((float) whole (height / 2.0f) - (float) trackLeft.getHeight() * s / 2.0f);
    const auto xRight = whole (width - (float) thumb.getWidth() * s / 2.0f);

    drawInto (trackLeft, x0, y0, whole (leftWidth), whole ((float) trackLeft.getHeight() * s));
    drawInto (trackRight, xRight, y0, rightWidth, whole ((float) trackRight.getHeight() * s));
    drawInto (trackMiddle, whole ((float) x0 + leftWidth), y0, (xRight - x0) - rightWidth,
              whole ((float) trackMiddle.getHeight() * s));

    const auto span = getMaximum() - getMinimum();
    // In that example a proportion of 0.5 puts the thumb's left edge at (200 - 20) * 0.5 = 90.
    const auto proportion = span > 0.0 ? (float) ((getValue() - getMinimum()) / span) : 0.0f;
    drawInto (thumb, whole ((width - (float) thumb.getWidth() * s) * proportion), 0,
              whole ((float) thumb.getWidth() * s), whole ((float) thumb.getHeight() * s));
}

} // namespace qlw::UIKit
