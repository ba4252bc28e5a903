/*
 * Paints a black gradient band along the top and bottom edges and leaves the middle untouched.
 */
#include "ui/shell/EditorDropShadow.h"

namespace vxm
{
EditorDropShadow::EditorDropShadow()
{
    setInterceptsMouseClicks (false, false);
}

void EditorDropShadow::setShadowSize (int size)
{
    shadowSize = size;
    repaint();
}

void EditorDropShadow::paint (juce::Graphics& g)
{
    auto area = getLocalBounds().toFloat();
    // Each removal shrinks area, so the bottom band is cut from what the top one left and they
    // cannot overlap in a low component.
    const auto top = area.removeFromTop ((float) shadowSize);
    const auto bottom = area.removeFromBottom ((float) shadowSize);
    const auto clear = juce::Colours::black.withAlpha (0.0f);
    const auto dark = juce::Colours::black.withAlpha (0.7f);

    g.setGradientFill (juce::ColourGradient (clear, 0.0f, top.getY(), dark, 0.0f, top.getBottom(), false));
    g.fillRect (top);
    g.setGradientFill (juce::ColourGradient (dark, 0.0f, bottom.getY(), clear, 0.0f, bottom.getBottom(), false));
    g.fillRect (bottom);
}
} // namespace vxm
