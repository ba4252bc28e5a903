#include "ui/modulation/LFOSelect.h"

#include "model/Controller.h"
#include "plugin/VexmoreShared.h"
#include "qlw/utility/Fonts.h"

namespace vxm
{

LFOSelect::LFOSelect (const juce::String& text) : juce::ToggleButton (text)
{
    setRadioGroupId (radioGroup);
    setClickingTogglesState (true);
}

void LFOSelect::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto s = controller != nullptr ? controller->getUIScale() : 1.0f;
    const bool on = getToggleState();

    // The lit tab is filled in full: its dark name needs the whole accent
    // under it to read at the small sizes.
    auto fill = on ? Colours::accent : layout->getColour ("ColourLFOBackground").withMultipliedAlpha (0.7f);
    if (! on && shouldDrawButtonAsHighlighted)
        fill = fill.brighter (0.4f);

    g.setColour (fill);
    g.fillRect (getLocalBounds());

    // The lit tab's dark name in bold: thin dark strokes at the readable
    // minimum blur into the accent.
    g.setColour (layout->getColour (on ? "ColourBlack" : "ColourWhite"));
    g.setFont (on ? qlw::Fonts::bold (13.0f, s) : qlw::Fonts::regular (13.0f, s));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}

} // namespace vxm
