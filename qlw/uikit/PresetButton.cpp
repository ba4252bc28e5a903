/*
 * Draws an SVG icon over an optional fill and outline, and passes a left click to onClick. The
 * drawing is held twice: paint shows the recoloured icon, while sourceIcon stays as loaded for
 * later recolouring. If the data gives no drawing, both are null and the button works without a
 * picture.
 */
#include "qlw/uikit/PresetButton.h"

namespace qlw
{
PresetButton::PresetButton (const void* svgData, size_t svgSize)
    : icon (juce::Drawable::createFromImageData (svgData, svgSize)),
      sourceIcon (juce::Drawable::createFromImageData (svgData, svgSize))
{
    if (icon != nullptr)
        icon->replaceColour (juce::Colours::black, juce::Colours::white);

    // The enter and exit handlers only set hover; this makes JUCE repaint to show it.
    setRepaintsOnMouseActivity (true);
}

void PresetButton::setIconColour (juce::Colour colour)
{
    if (sourceIcon == nullptr)
        return;

    // Starts from the untouched copy, since a recoloured icon has no black left to replace.
    icon = sourceIcon->createCopy();
    icon->replaceColour (juce::Colours::black, colour);
}

void PresetButton::paint (juce::Graphics& g)
{
    if (drawBackground)
        g.fillAll (hover ? backgroundColour.brighter (0.4f) : backgroundColour);

    g.setColour (outlineColour);

    const auto w = (float) getWidth(), h = (float) getHeight();
    if ((edgeMask & wholeOutline) != 0)
    {
        g.drawRect (getLocalBounds().toFloat(), 1.0f);
    }
    else
    {
        if ((edgeMask & topEdge) != 0)
            g.drawLine (0.0f, 0.0f, w, 0.0f, 1.0f);
        if ((edgeMask & rightEdge) != 0)
            g.drawLine (w, 0.0f, w, h, 1.0f);
        if ((edgeMask & bottomEdge) != 0)
            g.drawLine (w, h, 0.0f, h, 1.0f);
        if ((edgeMask & leftEdge) != 0)
            g.drawLine (0.0f, h, 0.0f, 0.0f, 1.0f);
    }

    if (icon != nullptr)
    {
        // A fifth off each side leaves three fifths: a 30 pixel button gives the icon 18.
        const auto area = getLocalBounds().toFloat().reduced (w / 5.0f, h / 5.0f);
        icon->drawWithin (g, area, juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
}

void PresetButton::mouseEnter (const juce::MouseEvent&) { hover = true; }
void PresetButton::mouseExit (const juce::MouseEvent&) { hover = false; }

void PresetButton::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && onClick)
        onClick();
}
} // namespace qlw
