#include "qlw/uikit/IconButton.h"

#include "qlw/uikit/KitPicture.h"

#include "UIKitImages.h"

namespace qlw::UIKit
{

IconButton::IconButton (bool shouldToggle)
    : juce::Button ({}),
      off (kitPicture (UIKitImages::big_push_button__normal_png, UIKitImages::big_push_button__normal_pngSize)),
      offPressed (kitPicture (UIKitImages::big_push_button__pressed_png, UIKitImages::big_push_button__pressed_pngSize)),
      on (kitPicture (UIKitImages::big_push_button__enabled__normal_png, UIKitImages::big_push_button__enabled__normal_pngSize)),
      onPressed (kitPicture (UIKitImages::big_push_button__enabled__pressed_png, UIKitImages::big_push_button__enabled__pressed_pngSize)),
      toggles (shouldToggle)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void IconButton::mouseDown (const juce::MouseEvent&)
{
    // Nothing happens at the press: the button acts at the release, and dragging
    // with the button held shows it pressed through the base button.
}

void IconButton::mouseUp (const juce::MouseEvent& event)
{
    if (toggles && isEnabled() && event.mods.isLeftButtonDown())
        setToggleState (! getToggleState(), juce::sendNotification);

    setState (juce::Button::buttonNormal);
}

bool IconButton::hitTest (int x, int y)
{
    const auto d = juce::jmin (getWidth(), getHeight());
    const auto dx = x - d / 2, dy = y - d / 2;
    return std::sqrt ((float) (dx * dx + dy * dy)) < (float) d / 2.75f;
}

void IconButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    const auto d = (float) juce::jmin (getWidth(), getHeight());
    const auto& picture = ! isEnabled()           ? off
                        : shouldDrawButtonAsDown ? (getToggleState() ? onPressed : offPressed)
                                                 : (getToggleState() ? on : off);
    g.drawImageTransformed (picture, juce::AffineTransform::scale (d / 69.0f));
}

} // namespace qlw::UIKit
