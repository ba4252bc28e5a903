/*
 * Simple components that store what they are given; two of them draw a plain shape and the other
 * two add no drawing of their own.
 */
#include "ui/shell/PendingSharedWidgets.h"

namespace vxm
{
LimiterLightPlaceholder::LimiterLightPlaceholder()
{
    // The second false extends this to child components, so clicks reach whatever lies beneath.
    setInterceptsMouseClicks (false, false);
}

void LimiterLightPlaceholder::setActive (bool shouldBeActive)
{
    if (active == shouldBeActive)
        return;

    active = shouldBeActive;
    repaint();
}

void LimiterLightPlaceholder::paint (juce::Graphics& g)
{
    // Taking 30% of the width off each side leaves a dot 40% as wide: a 20-pixel lamp shows an
    // 8-pixel dot.
    const auto dot = getLocalBounds().toFloat().reduced ((float) getWidth() * 0.3f);
    g.setColour (active ? juce::Colour (0xff2fd24a) : juce::Colour (0xff3a3a3a));
    g.fillEllipse (dot);
}

PresetsBarPlaceholder::PresetsBarPlaceholder() = default;

void PresetsBarPlaceholder::setColours (juce::Colour text, juce::Colour outline, juce::Colour background)
{
    textColour = text;
    outlineColour = outline;
    backgroundColour = background;
    repaint();
}

void PresetsBarPlaceholder::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (backgroundColour);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (outlineColour);
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
}

ReverbPlateSelectorPlaceholder::ReverbPlateSelectorPlaceholder() = default;

SendSettingsPlaceholder::SendSettingsPlaceholder() = default;

void SendSettingsPlaceholder::setLightKnobs (bool light)
{
    lightKnobs = light;
}
} // namespace vxm
