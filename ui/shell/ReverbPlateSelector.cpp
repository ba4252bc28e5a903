/*
 * A two-way text switch that keeps no copy of the choice: it asks the processor each time it
 * paints, and a left click flips the choice there. Placing it with the UI scale also sets the
 * least height of its text.
 */
#include "ui/shell/ReverbPlateSelector.h"

#include "qlw/utility/Fonts.h"
#include "ui/EditorHost.h"

namespace vxm
{

ReverbPlateSelector::ReverbPlateSelector (EditorHost& processorToUse)
    : processor (&processorToUse)
{
}

juce::String ReverbPlateSelector::getText() const
{
    return processor->isEditingPlate() ? "Plate" : "Default";
}

void ReverbPlateSelector::placeForScale (float scale)
{
    layout->setBoundsFromKey (*this, "plate_select_position", scale);
    // As large as the send's own "Send" label beside it, and never below the readable minimum.
    textHeight = qlw::Fonts::readableHeight (sendLabelHeight * scale);
}

void ReverbPlateSelector::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (layout->getColour ("ReverbPlateSelectorBackgroundColour"));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (layout->getColour ("ReverbPlateSelectorBorderColour"));
    g.drawRoundedRectangle (r, 3.0f, 1.0f);

    // The larger height wins: with a text height of 15 and a box 30 high, 0.7 times 30 gives 21.
    g.setFont (qlw::Fonts::semiBold (juce::jmax (textHeight, 0.7f * r.getHeight())));
    g.setColour (layout->getColour ("ReverbPlateSelectorTextColour"));
    g.drawText (getText(), r, juce::Justification::centred, true);
}

void ReverbPlateSelector::mouseUp (const juce::MouseEvent& event)
{
    // On release JUCE still reports the button that was let go, so a left click passes this test.
    if (! event.mods.isLeftButtonDown())
        return;

    processor->toggleEditPlate();
    repaint();
}

} // namespace vxm
