/*
 * Turns mouse input into parameter changes and parameter changes into repaints. Drag and wheel
 * steps move normalisedValue and send it through the attachment, whose callback valueChanged
 * stores the result and raises needsRepaint. The timer turns that flag into a repaint and fades
 * the highlight. A left mouseDown opens the gesture and mouseUp closes it, so drag steps fall
 * between them.
 */
#include "qlw/uikit/ParameterComponent.h"

namespace qlw
{
namespace
{
constexpr int vertical = 1, horizontal = 2;
}

ParameterComponent::ParameterComponent (juce::RangedAudioParameter& p, bool invert)
    : juce::ParameterAttachment (p, [this] (float v) { valueChanged (v); }, nullptr),
      parameter (p),
      inverted (invert)
{
    startTimerHz (30);
    // On the message thread this calls valueChanged at once, and during construction that is this
    // class's version, not a derived override.
    sendInitialUpdate();
}

ParameterComponent::~ParameterComponent()
{
    stopTimer();
}

void ParameterComponent::valueChanged (float newValue)
{
    value = newValue;
    normalisedValue = parameter.convertTo0to1 (newValue);
    needsRepaint.store (true);
}

float ParameterComponent::getHighlight() const noexcept
{
    return juce::jlimit (0.0f, 1.0f, highlight);
}

void ParameterComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    beginGesture();
    lastMousePosition = e.position;
    released = false;
    dragAxis = 0;
}

void ParameterComponent::dragBy (const juce::MouseEvent& e)
{
    const auto delta = dragAxis == horizontal ? e.position.x - lastMousePosition.x
                                              : lastMousePosition.y - e.position.y;
    // Steps count from the last event, so Shift can change mid-drag without a jump: 30 pixels give
    // 0.1, or 0.01 with Shift.
    auto step = delta / (e.mods.isShiftDown() ? fineSensitivity : sensitivity);
    if (inverted)
        step = -step;

    normalisedValue = juce::jlimit (0.0f, 1.0f, normalisedValue + step);
    setValueAsPartOfGesture (parameter.convertFrom0to1 (normalisedValue));
    highlight = 3.0f;
}

// Only a left drag moves the value: the gesture began with a left press.
void ParameterComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    if (dragAxis == 0)
    {
        // The first 10 pixels only choose the direction; they move nothing.
        if (e.getDistanceFromDragStart() > 10)
        {
            const auto offset = e.getOffsetFromDragStart();
            dragAxis = std::abs (offset.y) < std::abs (offset.x) ? horizontal : vertical;
            setMouseCursor (dragAxis == horizontal ? juce::MouseCursor::LeftRightResizeCursor
                                                   : juce::MouseCursor::UpDownResizeCursor);
        }
        // Following the pointer here keeps the skipped distance out of the first step.
        lastMousePosition = e.position;
        return;
    }

    dragBy (e);
    lastMousePosition = e.position;
}

void ParameterComponent::mouseUp (const juce::MouseEvent& e)
{
    // JUCE still reports the released button in a mouse-up's modifiers.
    if (! e.mods.isLeftButtonDown())
        return;

    // Applies movement since the last drag event; a plain click has no axis and changes nothing.
    if (dragAxis != 0)
        dragBy (e);

    endGesture();
    highlight = 3.0f;
    released = true;
    dragAxis = 0;
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void ParameterComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    setValueAsCompleteGesture (parameter.convertFrom0to1 (parameter.getDefaultValue()));
    highlight = 3.0f;
}

void ParameterComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    auto step = 0.1f * wheel.deltaY;
    if (inverted)
        step = -step;

    normalisedValue = juce::jlimit (0.0f, 1.0f, normalisedValue + step);
    setValueAsCompleteGesture (parameter.convertFrom0to1 (normalisedValue));
    highlight = 3.0f;
}

void ParameterComponent::mouseEnter (const juce::MouseEvent&)
{
    // At 1 there is no hold, so the fade starts as soon as the pointer leaves.
    highlight = 1.0f;
    released = false;
}

void ParameterComponent::mouseExit (const juce::MouseEvent&)
{
    released = true;
}

void ParameterComponent::timerCallback()
{
    // Changes since the last tick merge into one repaint, and none is lost between reading and
    // clearing.
    if (needsRepaint.exchange (false))
        repaint();

    if (highlight > 0.0f)
    {
        if (released)
            highlight -= 0.1f;
        repaint();
    }
    else if (highlight < 0.0f)
    {
        // One last repaint once faded out; a resting control then stays still.
        highlight = 0.0f;
        needsRepaint.store (true);
    }
}
} // namespace qlw
