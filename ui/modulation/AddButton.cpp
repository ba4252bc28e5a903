/*
 * Paints a flat button with a border and a plus, coloured by its enabled and hover state.
 */
#include "ui/modulation/AddButton.h"

#include "plugin/VexmoreShared.h"

namespace vxm
{

AddButton::AddButton() : juce::Button ("Add") {}

void AddButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    auto fill = Colours::controlMid;
    if (isEnabled())
        fill = shouldDrawButtonAsHighlighted ? Colours::accent.darker (0.2f) : Colours::accent;

    g.setColour (fill);
    g.fillRect (getLocalBounds());

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Each arm is a third of the width, so at width 30 the plus runs from about 5 to 25; only its
    // thickness follows `scale`.
    const auto arm = 0.333f * w;

    g.setColour (Colours::controlDark);
    g.drawRect (getLocalBounds(), 1);
    g.drawLine (w / 2.0f - arm, h / 2.0f, w / 2.0f + arm, h / 2.0f, 2.0f * scale);
    g.drawLine (w / 2.0f, h / 2.0f - arm, w / 2.0f, h / 2.0f + arm, 2.0f * scale);
}

} // namespace vxm
