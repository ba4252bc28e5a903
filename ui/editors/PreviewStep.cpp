#include "ui/editors/PreviewStep.h"

#include "qlw/uikit/HoverTooltips.h"
#include "qlw/utility/Fonts.h"

namespace vxm
{
namespace
{
// The editor window's tooltips, a child of one of the box's ancestors.
qlw::HoverTooltips* findTooltips (const juce::Component& component)
{
    for (auto* parent = component.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        for (auto* child : parent->getChildren())
            if (auto* tips = dynamic_cast<qlw::HoverTooltips*> (child))
                return tips;
    return nullptr;
}
} // namespace

PreviewStep::PreviewStep (Controller* c) : controller (c) {}
PreviewStep::~PreviewStep() = default;

void PreviewStep::setActive (bool shouldBeActive)
{
    active = shouldBeActive;
    repaint();
}

void PreviewStep::setCanPin (bool rowToPin)
{
    if (canPin == rowToPin)
        return;

    canPin = rowToPin;
    setTooltip (canPin ? juce::String() : noRowText());
    repaint();
}

void PreviewStep::mouseUp (const juce::MouseEvent& e)
{
    // A left click on the box; a press dragged off it is a change of mind.
    if (! e.mods.isLeftButtonDown() || ! getLocalBounds().contains (e.getPosition()))
        return;

    // Nothing to pin: a tick now would claim a row that does not play.
    if (! active && ! canPin)
    {
        if (auto* tips = findTooltips (*this))
            tips->displayTip (e.getScreenPosition(), noRowText());
        return;
    }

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

    // Dimmed while a click has nothing to pin, still well readable on the panel.
    const auto white = layout->getColour ("ColourWhite");
    g.setColour (active || canPin ? white : white.withMultipliedAlpha (0.6f));
    g.setFont (qlw::Fonts::regular ((float) h * 0.8f));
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
