#pragma once

// Mouse events made by hand and handed straight to a component's handlers, so a
// test presses, drags and releases without a real pointer.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vxmtest
{
inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

/** An event at `position` on `component`; `downPosition` is where the press began. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys modifiers, juce::Point<float> downPosition,
                                      int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, downPosition, now, clicks,
                             position != downPosition);
}

inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys modifiers)
{
    return mouseEventAt (component, position, modifiers, position);
}

/** A press and release in place with the given button. */
inline void click (juce::Component& component, juce::Point<float> position, juce::ModifierKeys button = leftButton)
{
    component.mouseDown (mouseEventAt (component, position, button));
    component.mouseUp (mouseEventAt (component, position, button));
}

/** A press at `from`, a drag to `to` and a release there. */
inline void drag (juce::Component& component, juce::Point<float> from, juce::Point<float> to,
                  juce::ModifierKeys button = leftButton)
{
    component.mouseDown (mouseEventAt (component, from, button));
    component.mouseDrag (mouseEventAt (component, to, button, from));
    component.mouseUp (mouseEventAt (component, to, button, from));
}

/** The component painted on its own into a fresh picture. */
inline juce::Image paintAlone (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

} // namespace vxmtest
