/*
 * Draws a chevron in a rounded box and calls onClick when the left button is released; the
 * direction only affects the drawing, as the owner supplies the action.
 */
#include "ui/sample/UpDownButton.h"

namespace vxm
{
UpDownButton::UpDownButton (bool isUp) : up (isUp)
{
    // paint picks its opacities from isMouseOver, so entering and leaving must repaint.
    setRepaintsOnMouseActivity (true);
}

UpDownButton::~UpDownButton() = default;

void UpDownButton::mouseUp (const juce::MouseEvent& event)
{
    if (event.mods.isLeftButtonDown() && onClick != nullptr)
        onClick();
}

void UpDownButton::paint (juce::Graphics& g)
{
    const auto over = isMouseOver();
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (juce::Colours::black.withAlpha (over ? 0.5f : 0.8f));
    g.fillRoundedRectangle (bounds, 2.0f);

    const auto white = juce::Colours::white.withAlpha (over ? 1.0f : 0.8f);
    g.setColour (white);
    g.drawRoundedRectangle (bounds, 2.0f, 1.0f);

    const auto w = bounds.getWidth(), h = bounds.getHeight();
    // With y growing downwards, an up chevron 24 pixels high has its ends at 16 and its tip at 8.
    const auto near = up ? h - h / 3.0f : h / 3.0f; // the chevron's two ends
    const auto tip = up ? h / 3.0f : h - h / 3.0f;
    juce::Path chevron;
    chevron.startNewSubPath (w / 5.0f, near);
    chevron.lineTo (w / 2.0f, tip);
    chevron.lineTo (w - w / 5.0f, near);
    g.strokePath (chevron, juce::PathStrokeType (2.0f));
}
} // namespace vxm
