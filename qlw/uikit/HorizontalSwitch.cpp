/*
 * Paints a two-position switch and flips it when the left button is released. The toggle state
 * kept by the base button is the only state: mouseUp inverts it and paintButton reads it to place
 * the thumb. The hover and press flags are ignored, so neither changes the look.
 */
#include "qlw/uikit/HorizontalSwitch.h"

#include "qlw/uikit/KitPicture.h"
#include "qlw/uikit/SwitchTrack.h"

#include "UIKitImages.h"

namespace qlw::UIKit
{

HorizontalSwitch::HorizontalSwitch()
    : juce::Button ({}),
      left (kitPicture (UIKitImages::switch__off__left_png, UIKitImages::switch__off__left_pngSize)),
      middle (kitPicture (UIKitImages::switch__off__mid_png, UIKitImages::switch__off__mid_pngSize)),
      right (kitPicture (UIKitImages::switch__off__right_png, UIKitImages::switch__off__right_pngSize)),
      thumb (kitPicture (UIKitImages::switch__knob_png, UIKitImages::switch__knob_pngSize))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void HorizontalSwitch::mouseUp (const juce::MouseEvent& event)
{
    // The listeners (and so the parameter) learn of the flip before the release returns.
    if (event.mods.isLeftButtonDown())
        setToggleState (! getToggleState(), juce::sendNotificationSync);
}

bool HorizontalSwitch::hitTest (int x, int y)
{
    // Fractions of the size keep the margin in step with the component: at 100 by 20, x from 4 to
    // 96 and y from 3 to 17 count as hits.
    const auto fx = (float) x / (float) getWidth(), fy = (float) y / (float) getHeight();
    return fx > 0.0333f && fx < 0.9666f && fy > 0.1f && fy < 0.9f;
}

void HorizontalSwitch::paintButton (juce::Graphics& g, bool, bool)
{
    const SwitchTrack track { (float) getHeight() / SwitchTrack::trackHeight, (float) getWidth() };
    track.drawHorizontal (g, left, middle, right);
    g.drawImageTransformed (thumb, track.scale().translated (track.switchThumbOffset (getToggleState()), 2.0f * track.s));
}

} // namespace qlw::UIKit
