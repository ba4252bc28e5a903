/*
 * Runs a switch of several positions as a JUCE slider: the base class turns sideways drags into
 * values, and paint places the thumb from the current value. The press and release callbacks run
 * ahead of the base class, so a press is reported before the value can move. Only the inner part
 * of the component takes the mouse.
 */
#include "qlw/uikit/HorizontalMultiSwitch.h"

#include "qlw/uikit/KitPicture.h"
#include "qlw/uikit/SwitchTrack.h"

#include "UIKitImages.h"

namespace qlw::UIKit
{

HorizontalMultiSwitch::HorizontalMultiSwitch()
    : left (kitPicture (UIKitImages::switch__off__left_png, UIKitImages::switch__off__left_pngSize)),
      middle (kitPicture (UIKitImages::switch__off__mid_png, UIKitImages::switch__off__mid_pngSize)),
      right (kitPicture (UIKitImages::switch__off__right_png, UIKitImages::switch__off__right_pngSize)),
      thumb (kitPicture (UIKitImages::switch__knob_png, UIKitImages::switch__knob_pngSize))
{
    // A rotary style measures the drag from where it began, so a press on the track does not make
    // the thumb jump.
    setSliderStyle (juce::Slider::RotaryHorizontalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

void HorizontalMultiSwitch::mouseDown (const juce::MouseEvent& event)
{
    if (onMouseDown)
        onMouseDown();
    juce::Slider::mouseDown (event);
}

void HorizontalMultiSwitch::mouseUp (const juce::MouseEvent& event)
{
    if (onMouseUp)
        onMouseUp();
    juce::Slider::mouseUp (event);
}

bool HorizontalMultiSwitch::hitTest (int x, int y)
{
    const auto fx = (float) x / (float) getWidth(), fy = (float) y / (float) getHeight();
    return fx > 0.1f && fx < 0.9f && fy > 0.1f && fy < 0.9f;
}

void HorizontalMultiSwitch::paint (juce::Graphics& g)
{
    const SwitchTrack track { (float) getHeight() / SwitchTrack::trackHeight, (float) getWidth() };
    track.drawHorizontal (g, left, middle, right);

    const auto span = getMaximum() - getMinimum();
    // An empty range puts the thumb at the start instead of dividing by zero; over 0 to 2, value 1
    // gives 0.5.
    const auto proportion = span > 0.0 ? (float) ((getValue() - getMinimum()) / span) : 0.0f;
    const auto x = (track.length - track.travel()) * proportion - 3.0f * track.s;
    g.drawImageTransformed (thumb, track.scale().translated (x, 2.0f * track.s));
}

} // namespace qlw::UIKit
