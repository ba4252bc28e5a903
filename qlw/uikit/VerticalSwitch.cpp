/*
 * Draws and handles an on/off button shaped as a vertical switch. A left release flips the toggle
 * state, and paintButton places the thumb from that state, using SwitchTrack for the shared
 * geometry.
 */
#include "qlw/uikit/VerticalSwitch.h"

#include "qlw/uikit/KitPicture.h"
#include "qlw/uikit/SwitchTrack.h"

#include "UIKitImages.h"

namespace qlw::UIKit
{

VerticalSwitch::VerticalSwitch()
    : juce::Button ({}),
      top (kitPicture (UIKitImages::switch__vert__off__top_png, UIKitImages::switch__vert__off__top_pngSize)),
      middle (kitPicture (UIKitImages::switch__vert__off__mid_png, UIKitImages::switch__vert__off__mid_pngSize)),
      bottom (kitPicture (UIKitImages::switch__vert__off__bottom_png, UIKitImages::switch__vert__off__bottom_pngSize)),
      thumb (kitPicture (UIKitImages::switch__knob_png, UIKitImages::switch__knob_pngSize))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void VerticalSwitch::mouseUp (const juce::MouseEvent& event)
{
    // JUCE still reports the released button in a mouse-up's modifiers, which is why this test
    // works here. Listeners are told synchronously, before setToggleState returns.
    if (event.mods.isLeftButtonDown())
        setToggleState (! getToggleState(), juce::sendNotificationSync);
}

bool VerticalSwitch::hitTest (int x, int y)
{
    const auto fx = (float) x / (float) getWidth(), fy = (float) y / (float) getHeight();
    return fx > 0.15f && fx < 0.85f && fy > 0.1f && fy < 0.9f;
}

void VerticalSwitch::paintButton (juce::Graphics& g, bool, bool)
{
    // At 95 by 200 the scale is 1 and travel is 87, so the thumb's y is -2 when on and 111 when
    // off.
    const SwitchTrack track { (float) getWidth() / SwitchTrack::trackHeight, (float) getHeight() };
    track.drawVertical (g, top, middle, bottom);

    // On is up: the thumb sits at the track's start when the switch is on.
    const auto y = (getToggleState() ? 0.0f : track.length - track.travel()) - 2.0f * track.s;
    g.drawImageTransformed (thumb, track.scale().translated (4.0f * track.s, y));
}

} // namespace qlw::UIKit
