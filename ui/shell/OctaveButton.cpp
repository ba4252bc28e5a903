/*
 * Draws a radio button as a bordered number, with a solid fill while on, a hover tint only while
 * off, and a text colour that changes with the state.
 */
#include "ui/shell/OctaveButton.h"

#include "qlw/utility/Fonts.h"

namespace vxm
{
OctaveButton::OctaveButton (int number)
    : juce::ToggleButton (juce::String (number)), octave (number)
{
    // JUCE switches off the other buttons of a group only among children of the same parent.
    setRadioGroupId (radioGroup);
}

OctaveButton::~OctaveButton() = default;

void OctaveButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool)
{
    const bool on = getToggleState();

    if (on)
        g.fillAll (juce::Colour (0xffefa521));
    else if (isMouseOverButton)
        g.fillAll (layout->getColour ("ColourLFOBackground"));

    const auto black = layout->getColour ("ColourBlack");
    g.setColour (black);
    g.drawRect (getLocalBounds(), 1);

    // Without a controller the number is drawn at scale 1.
    const float scale = controller != nullptr ? controller->getUIScale() : 1.0f;
    g.setColour (on ? black : layout->getColour ("ColourWhite"));
    g.setFont (qlw::Fonts::regular (15.0f, scale));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}

} // namespace vxm
