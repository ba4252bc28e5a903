/*
 * Turns a size and an angle into a triangle path on layout, then paints it over a filled, outlined
 * box; hover and press only change colours.
 */
#include "qlw/uikit/ArrowButton.h"

namespace qlw
{
ArrowButton::ArrowButton (float turns)
    : angle (6.2831855f * turns)
{
    // The component repaints itself on enter, leave, press and release, which paint() needs as it
    // reads the mouse state directly.
    setRepaintsOnMouseActivity (true);
}

void ArrowButton::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const juce::Point<float> centre (w / 2.0f, h / 2.0f);
    const auto r = 0.3f * juce::jmin (w, h);

    // A third of a turn separates the corners. With turns 0.5 in a 40 x 20 box, r is 6 and the
    // first corner lies at (14, 10), left of the centre.
    const auto third = juce::AffineTransform::rotation (2.0943952f);
    const auto first = juce::Point<float> (r, 0.0f).transformedBy (juce::AffineTransform::rotation (angle));
    const auto second = first.transformedBy (third);
    const auto last = second.transformedBy (third);

    arrowPath.clear();
    arrowPath.addTriangle (centre + first, centre + second, centre + last);
}

void ArrowButton::paint (juce::Graphics& g)
{
    g.fillAll (isMouseOver() ? backgroundColour.brighter (0.4f) : backgroundColour);

    g.setColour (outlineColour);
    const auto w = (float) getWidth(), h = (float) getHeight();
    if (openLeft)
    {
        g.drawLine (0.0f, 0.0f, w, 0.0f, 1.0f);
        g.drawLine (w, 0.0f, w, h, 1.0f);
        g.drawLine (w, h, 0.0f, h, 1.0f);
    }
    else
    {
        g.drawRect (getLocalBounds().toFloat(), 1.0f);
    }

    g.setColour (isMouseButtonDown() ? arrowColour.darker (0.4f) : arrowColour);
    g.fillPath (arrowPath);
}

void ArrowButton::mouseUp (const juce::MouseEvent& e)
{
    // A release event still carries the button that was let go.
    if (e.mods.isLeftButtonDown() && onClick)
        onClick();
}
} // namespace qlw
