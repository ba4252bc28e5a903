/*
 * Scales, colours and paints the frame around a list's table, and releases the table's
 * look-and-feel on destruction.
 */
#include "ui/lists/ListBase.h"

namespace vxm
{
ListBase::ListBase (Controller* controllerToUse) : controller (controllerToUse) {}

ListBase::~ListBase()
{
    table.setLookAndFeel (nullptr);
}

void ListBase::setScale (double newScale)
{
    scale = newScale;
    table.setHeaderHeight ((int) (35 * scale));
    table.setRowHeight ((int) (30 * scale));
}

void ListBase::setBackgroundColour (juce::Colour colour)
{
    background = colour;
    backgroundSet = true;
    bodyLookAndFeel.setColour (juce::ListBox::backgroundColourId, colour);
    // Set before updateContent(), which refreshes the cells: a cell maker can read this flag to
    // decide whether to replace old cells.
    rebuildRequested = true;
    table.updateContent();
    table.repaint();
    repaint();
}

void ListBase::paint (juce::Graphics& g)
{
    // Lists still without a table show the skin's table colour.
    if (backgroundSet)
        g.fillAll (background);
}

} // namespace vxm
