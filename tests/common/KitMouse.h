#pragma once

// Mouse events made by hand, so a test can press and release kit widgets with
// any button through their own handlers, without a window on screen.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vxmtest
{
inline constexpr auto leftButton = juce::ModifierKeys::leftButtonModifier;
inline constexpr auto rightButton = juce::ModifierKeys::rightButtonModifier;
inline constexpr auto middleButton = juce::ModifierKeys::middleButtonModifier;

/** An event on `component` at `position` (its own coordinates) with the given
    buttons and keys held, as its mouseDown/Drag/Up handlers would get it. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, int modifierFlags,
                                      juce::Point<float> downPosition = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (modifierFlags), juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                             &component, now, downPosition, now, 1, false);
}
} // namespace vxmtest
