/*
 * Paints the selector as two stacked lines and gives TextSelector one list for both shown and menu
 * texts, so the menu reads like the plate.
 */
#include "ui/shell/Timing.h"

namespace vxm
{
namespace
{
// The order is the mapping: index 0 shows "Straight", 2 shows "Dotted".
const juce::StringArray timingTexts { "Straight", "Triplet", "Dotted" };
} // namespace

Timing::Timing (juce::AudioProcessorValueTreeState& s, const juce::String& id, Controller* c)
    : TextSelector (s, id, c, timingTexts, timingTexts)
{
    startFollowing();
}

Timing::~Timing()
{
    // The timer stops while TextSelector, whose timerCallback it runs, is still whole.
    stopTimer();
    detach();
}

void Timing::paint (juce::Graphics& g)
{
    const float s = getScale();
    const float height = 12.0f * s;

    g.setColour (juce::Colour (0xffefa521).withAlpha (0.13f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f * s);

    g.setColour (getSkinColour ("ColourWhite"));
    g.setFont (labelFont (height));
    g.drawText ("Timing:", getLocalBounds(), juce::Justification::centredTop, true);

    g.setColour (getValueColour());
    g.setFont (valueFont (height));
    g.drawText (getValueText(), juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), (float) getHeight() - 2.0f * s),
                juce::Justification::centredBottom, true);
}

} // namespace vxm
