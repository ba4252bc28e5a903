/*
 * Draws a flat button that changes colours under the mouse and passes left-button releases to
 * onClick, which may be left unset.
 */
#include "ui/shell/EditButton.h"

#include "qlw/utility/Fonts.h"
#include "qlw/utility/QlwShared.h"

namespace vxm
{
EditButton::EditButton (Controller* c)
    : controller (c)
{
    // paint() reads isMouseOver(), so the hover colours would go stale without a repaint as the
    // mouse enters or leaves.
    setRepaintsOnMouseActivity (true);
}

EditButton::~EditButton() = default;

void EditButton::paint (juce::Graphics& g)
{
    const bool hover = isMouseOver();
    g.fillAll (hover ? juce::Colour (0xffefa521) : qlw::Colours::dark);

    g.setColour (layout->getColour ("ColourUILines"));
    g.drawRect (getLocalBounds(), 1);

    g.setColour (hover ? juce::Colours::black : juce::Colours::white);
    g.setFont (qlw::Fonts::regular (16.0f, controller->getUIScale()));
    g.drawText ("Edit", getLocalBounds(), juce::Justification::centred, true);
}

void EditButton::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && onClick != nullptr)
        onClick();
}

} // namespace vxm
