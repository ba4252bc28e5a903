/*
 * Paints a round lit button and, when it is allowed to toggle, flips it on a left release. The
 * press and release handlers replace the base button's, so the usual click handling does not run
 * and mouseUp must clear the pressed look itself. Painting picks one of four pictures by toggle
 * and press state.
 */
#include "qlw/uikit/IconButton.h"

#include "qlw/uikit/KitPicture.h"

#include "UIKitImages.h"

namespace qlw::UIKit
{

IconButton::IconButton (bool shouldToggle)
    : juce::Button ({}),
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

    // Runs for every release, including those that flip nothing, or a drag could leave the button
    // drawn as pressed.
    setState (juce::Button::buttonNormal);
}

bool IconButton::hitTest (int x, int y)
{
    // The circle sits in the top left square, where the picture is drawn too; a side of 55 gives a
    // radius of 20.
    const auto d = juce::jmin (getWidth(), getHeight());
    const auto dx = x - d / 2, dy = y - d / 2;
    return std::sqrt ((float) (dx * dx + dy * dy)) < (float) d / 2.75f;
}

void IconButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    const auto d = (float) juce::jmin (getWidth(), getHeight());
    g.drawImageTransformed (picture (isEnabled() && getToggleState(), isEnabled() && shouldDrawButtonAsDown),
                            juce::AffineTransform::scale (d / 69.0f));
}

const juce::Image& IconButton::picture (bool lit, bool pressed)
{
    // Lit adds 2 and pressed adds 1, so lit and pressed is slot 3. A disabled button is drawn from
    // slot 0.
    auto& slot = pictures[(lit ? 2u : 0u) + (pressed ? 1u : 0u)];
    if (! slot.isValid())
    {
        using namespace UIKitImages;
        slot = lit ? (pressed ? kitPicture (big_push_button__enabled__pressed_png, big_push_button__enabled__pressed_pngSize)
                              : kitPicture (big_push_button__enabled__normal_png, big_push_button__enabled__normal_pngSize))
                   : (pressed ? kitPicture (big_push_button__pressed_png, big_push_button__pressed_pngSize)
                              : kitPicture (big_push_button__normal_png, big_push_button__normal_pngSize));
    }
    return slot;
}

} // namespace qlw::UIKit
