/*
 * Draws the global filter's type as text over two lines and hands the base selector its short and
 * long type names. Following starts once the base is built.
 */
#include "ui/shell/FilterMode.h"

#include "qlw/utility/QlwShared.h"

namespace vxm
{
FilterMode::FilterMode (juce::AudioProcessorValueTreeState& s, const juce::String& id, Controller* c)
    : TextSelector (s, id, c,
                    { "Off", "12dB LP", "12dB BP", "12dB HP", "24dB LP", "24dB BP", "24dB HP" },
                    { "Off", "12dB Low Pass", "12dB Band Pass", "12dB High Pass", "24dB Low Pass", "24dB Band Pass",
                      "24dB High Pass" })
{
    startFollowing();
}

FilterMode::~FilterMode()
{
    // Both calls run while this object is still whole, so no timer tick or parameter callback
    // arrives halfway through its destruction.
    stopTimer();
    detach();
}

void FilterMode::paint (juce::Graphics& g)
{
    const float height = 12.0f * getScale();
    const auto labelInFont = labelFont (height);
    const juce::Rectangle<int> labelArea (0, 0, 200, getHeight());

    g.setColour (getSkinColour ("ColourWhite"));
    g.setFont (labelInFont);
    g.drawText ("Global", labelArea, juce::Justification::topLeft, true);
    g.drawText ("Filter :", labelArea, juce::Justification::bottomLeft, true);

    g.setColour (getValueColour());
    g.setFont (valueFont (height));
    // The value stands on the lower line, but its left edge is measured from "Global", plus 5
    // pixels.
    g.drawText (getValueText(),
                juce::Rectangle<int> (qlw::Utils::getTextWidthInt ("Global", labelInFont) + 5, 0, 200, getHeight()),
                juce::Justification::bottomLeft, true);
}

} // namespace vxm
