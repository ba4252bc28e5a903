#include "ui/editors/PreviewStep.h"

#include "qlw/utility/Fonts.h"

namespace vxm
{
PreviewStep::PreviewStep (Controller* c) : controller (c) {}
PreviewStep::~PreviewStep() = default;

void PreviewStep::setActive (bool shouldBeActive)
{
    active = shouldBeActive;
    repaint();
}

void PreviewStep::mouseUp (const juce::MouseEvent& e)
{
    // A left click on the box; a press dragged off it is a change of mind.
    if (! e.mods.isLeftButtonDown() || ! getLocalBounds().contains (e.getPosition()))
        return;

    active = ! active;
    if (onClick)
        onClick();
    repaint();
}

void PreviewStep::paint (juce::Graphics& g)
{
    const auto h = getHeight();
    auto bounds = getLocalBounds();
    const auto box = bounds.removeFromLeft (h).reduced (3).toFloat();

    g.setColour (layout->getColour ("ColourWhite"));
    g.setFont (qlw::Fonts::readableHeight ((float) h * 0.8f));
    // Squeeze the label a little rather than cut it at the middle UI size.
    g.drawFittedText ("Preview step", bounds, juce::Justification::centred, 1, 0.8f);
    g.drawRect (box, 1.0f);

    if (active)
    {
        const auto bx = box.getX(), by = box.getY(), bw = box.getWidth(), bh = box.getHeight();
        g.drawLine (bx + 0.2f * bw, by + 0.6f * bh, bx + 0.5f * bw, by + 0.8f * bh, 1.5f);
        g.drawLine (bx + 0.5f * bw, by + 0.8f * bh, bx + 0.8f * bw, by + 0.2f * bh, 1.5f);
    }
}
} // namespace vxm
