/*
 * Paints a step table's header in two parts: the background with its lines, then each column's
 * title. The background asks the Controller at every paint whether the list has selected rows, so
 * the header must be repainted when the selection changes for the tint to follow.
 */
#include "ui/lists/TableHeaderLookAndFeel.h"

#include "model/Controller.h"
#include "qlw/utility/Fonts.h"

namespace vxm
{
TableHeaderLookAndFeel::TableHeaderLookAndFeel (Controller* controllerToUse, int listTypeToUse)
    : controller (controllerToUse), listType (listTypeToUse)
{
}

void TableHeaderLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    auto area = header.getLocalBounds();
    const auto outline = header.findColour (juce::TableHeaderComponent::outlineColourId);

    g.setColour (outline);
    // Cutting the bottom line off `area` keeps the fill below from painting over it.
    g.fillRect (area.removeFromBottom (1));

    const auto list = (SelectionModel::ListType) listType;
    const bool holdsSelection = controller->hasSingleSelection (list) || controller->hasMultipleSelection (list);
    g.setColour (holdsSelection ? layout->getColour ("ColourSelectedTable")
                                : header.findColour (juce::TableHeaderComponent::backgroundColourId));
    g.fillRect (area);

    g.setColour (outline);
    // Drawn after the fill, which would cover them. The last visible column gets no separator:
    // three columns give two lines.
    for (int i = 0; i < header.getNumColumns (true) - 1; ++i)
        g.fillRect (header.getColumnPosition (i).removeFromRight (1));
}

void TableHeaderLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                                    const juce::String& columnName, int, int width, int height, bool,
                                                    bool, int columnFlags)
{
    const auto area = juce::Rectangle<int> (0, 0, width, height).reduced (4, 0);
    g.setColour (header.findColour (juce::TableHeaderComponent::textColourId));
    g.setFont (qlw::Fonts::bold ((float) height * 0.5f));
    // The flag arrives with the column's own property flags, so it is masked out rather than
    // compared.
    g.drawFittedText (columnName, area,
                      (columnFlags & centredTitle) != 0 ? juce::Justification::centred
                                                        : juce::Justification::centredLeft,
                      1);
}

} // namespace vxm
