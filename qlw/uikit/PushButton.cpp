/*
 * Draws one of two pictures for a toggle state that follows the mouse button: a press turns it on,
 * a release turns it off, and both notify listeners. The two flags JUCE passes to the paint call
 * are ignored.
 */
#include "qlw/uikit/PushButton.h"

#include "qlw/uikit/KitPicture.h"

#include "UIKitImages.h"

namespace qlw::UIKit
{

PushButton::PushButton()
    : juce::Button ({}),
      up (kitPicture (UIKitImages::push_button__normal_png, UIKitImages::push_button__normal_pngSize)),
      pressed (kitPicture (UIKitImages::push_button__pressed_png, UIKitImages::push_button__pressed_pngSize))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PushButton::mouseDown (const juce::MouseEvent&)
{
    setToggleState (true, juce::sendNotification);
}

void PushButton::mouseUp (const juce::MouseEvent&)
{
    setToggleState (false, juce::sendNotification);
}

bool PushButton::hitTest (int x, int y)
{
    // The circle sits in the top-left square of side d. At 90 x 60, d is 60, the centre (30, 30)
    // and the radius 20, so (49, 30) hits and (50, 30) misses.
    const auto d = juce::jmin (getWidth(), getHeight());
    const auto dx = x - d / 2, dy = y - d / 2;
    return std::sqrt ((float) (dx * dx + dy * dy)) < (float) (d / 3);
}

void PushButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto d = (float) juce::jmin (getWidth(), getHeight());
    // The scale is 1 at d = 85, so d = 170 doubles the picture.
    g.drawImageTransformed (getToggleState() ? pressed : up, juce::AffineTransform::scale (d / 85.0f));
}

} // namespace qlw::UIKit
