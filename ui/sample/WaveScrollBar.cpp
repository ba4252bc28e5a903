/*
 * Maps a view, held as start and width fractions of the sample, to a thumb and turns mouse
 * gestures into a new start. Dragging and paging report through onScroll; setViewStart and
 * setViewWidth do not, so the owner can set the view from its handler without a loop.
 */
#include "ui/sample/WaveScrollBar.h"

namespace vxm
{
WaveScrollBar::WaveScrollBar()
{
    setInterceptsMouseClicks (false, false);
}

void WaveScrollBar::setViewStart (double start)
{
    viewStart = start;
    repaint();
}

void WaveScrollBar::setViewWidth (double width)
{
    viewWidth = width;
    // At the full view the bar lets clicks through to the waveform under it.
    setInterceptsMouseClicks (isZoomed(), false);
    repaint();
}

juce::Rectangle<float> WaveScrollBar::getThumb() const
{
    const auto w = (double) getWidth();
    // With start 0.25 and width 0.5, a bar 400 pixels wide has its thumb from 100 to 300.
    return { (float) (viewStart * w), 1.0f, (float) (viewWidth * w), (float) getHeight() - 2.0f };
}

void WaveScrollBar::mouseMove (const juce::MouseEvent& e)
{
    const auto thumb = getThumb();
    hovered = e.position.x >= thumb.getX() && e.position.x <= thumb.getRight();
    repaint();
}

void WaveScrollBar::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void WaveScrollBar::mouseDown (const juce::MouseEvent& e)
{
    dragged = false;
    const auto thumb = getThumb();

    if (e.mods.isLeftButtonDown() && e.position.x >= thumb.getX() && e.position.x <= thumb.getRight())
    {
        dragging = true;
        // Zero or negative: grabbing that thumb at 130 gives -30, and dragging to 180 gives (180 -
        // 30) / 400 = 0.375, so the thumb doesn't jump to the pointer.
        grabOffset = (int) (thumb.getX() - e.position.x);
    }
}

void WaveScrollBar::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || getWidth() <= 0)
        return;

    dragged = true;
    const auto start = juce::jlimit (0.0, std::max (0.0, 1.0 - viewWidth),
                                     (e.position.x + grabOffset) / (double) getWidth());
    viewStart = start;
    if (onScroll)
        onScroll (start);
    // No mouseMove arrives while a button is held, so the highlight is kept here.
    hovered = true;
    repaint();
}

void WaveScrollBar::mouseUp (const juce::MouseEvent& e)
{
    // Saved before the reset, so that ending a drag doesn't also page. A press beside the thumb
    // never sets dragged, even if the mouse moves.
    const bool wasDrag = dragged;
    dragging = false;
    dragged = false;

    if (wasDrag || ! e.mods.isLeftButtonDown())
        return;

    const auto thumb = getThumb();
    double start = viewStart;

    if (e.position.x < thumb.getX())
        start = std::max (0.0, viewStart - viewWidth);
    else if (e.position.x > thumb.getRight())
        start = std::min (std::max (0.0, 1.0 - viewWidth), viewStart + viewWidth);
    else
        return;

    viewStart = start;
    if (onScroll)
        onScroll (start);
    repaint();
}

void WaveScrollBar::paint (juce::Graphics& g)
{
    if (viewWidth >= 1.0)
        return;

    const auto thumb = getThumb();
    const auto colour = layout->getColour ("ColourWaveformSrollerbar");
    g.setColour (hovered ? colour.withAlpha (1.0f) : colour);
    g.fillRoundedRectangle (thumb, thumb.getHeight() / 2.0f);
}
} // namespace vxm
