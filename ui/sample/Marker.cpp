/*
 * Turns dragging a marker into a new sample start or end. mouseDown arms the drag, mouseDrag moves
 * the component within its limits, and mouseUp converts the final x into a position for the
 * controller. limit, viewStart and viewWidth are set from outside and must match the current view,
 * or the marker stops or lands in the wrong place.
 */
#include "ui/sample/Marker.h"

#include "model/Controller.h"

namespace vxm
{
Marker::Marker (bool start, Controller* c) : controller (c), isStart (start)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setBufferedToImage (true);
}

void Marker::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    // Remembering where the marker was grabbed keeps it from jumping to the pointer on the first
    // move.
    grabOffset = e.x;
    dragging = true;
}

void Marker::mouseDrag (const juce::MouseEvent& e)
{
    auto* parent = getParentComponent();
    if (! dragging || parent == nullptr)
        return;

    // Measured in the parent, because the marker's own coordinates shift as it moves.
    auto x = e.getEventRelativeTo (parent).x - grabOffset;

    if (isStart)
    {
        // The line (5 pixels in) stops at the left edge and short of the end marker.
        if (x < -4)
            x = -5;
        if (x >= limit)
            x = limit;
    }
    else
    {
        // In a parent 800 wide the end marker stops at x 795, which puts its line at 800. The
        // limit is applied after this, so it wins if the two conflict.
        const int right = parent->getWidth() - 5;
        if (x >= right)
            x = right;
        if (x <= limit)
            x = limit;
    }

    setTopLeftPosition (x, 0);

    if (onMove)
        onMove();
}

void Marker::mouseUp (const juce::MouseEvent& e)
{
    auto* parent = getParentComponent();
    if (! dragging || parent == nullptr || parent->getWidth() <= 0)
    {
        // Ends the drag on this path too; the width test also prevents a division by zero below.
        dragging = false;
        return;
    }

    dragging = false;
    // The 5 moves from the component's edge to its line. At x 195 in a parent 800 wide, with the
    // view starting at 0.2 and 0.5 wide, this gives 0.2 + 200 / 800 * 0.5 = 0.325.
    const double position = viewStart + ((getX() + 5) / (double) parent->getWidth()) * viewWidth;
    const bool snap = e.mods.isShiftDown();

    if (isStart)
        controller->setSelectedSampleStart (snap, position);
    else
        controller->setSelectedSampleEnd (snap, position);

    if (onMove)
        onMove();
}

bool Marker::hitTest (int x, int)
{
    // Only the flag's half takes the mouse, so the waveform under the line stays reachable.
    const int middle = getWidth() / 2;
    return isStart ? x >= middle : x <= middle;
}

void Marker::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto middle = w / 2.0f;
    g.setColour (layout->getColour ("ColourSampleMarker"));
    g.fillRect (juce::Rectangle<float> (middle - 0.5f, 0.0f, 1.0f, (float) getHeight()));

    juce::Path flag;
    // The flag points right for the start marker and left for the end marker, the same half
    // hitTest accepts.
    flag.addTriangle (middle, 0.0f, isStart ? w : 0.0f, 0.0f, middle, middle);
    g.fillPath (flag);
}
} // namespace vxm
