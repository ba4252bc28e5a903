#include "ui/lists/ListBase.h"

namespace vxm
{
ListBase::~ListBase()
{
    table.setLookAndFeel (nullptr);
}

void ListBase::setBackgroundColour (juce::Colour colour)
{
    bodyLookAndFeel.setColour (juce::ListBox::backgroundColourId, colour);
    rebuildRequested = true;
    table.updateContent();
    table.repaint();
}

} // namespace vxm
