#include "ui/shell/XButton.h"

namespace vxm
{
XButton::XButton()
{
    setRepaintsOnMouseActivity (true);
}

XButton::~XButton() = default;

void XButton::paint (juce::Graphics& g)
{
    const auto cross = getLocalBounds().reduced (2).toFloat();
    g.setColour (layout->getColour (isMouseOver() ? "ColourWhiteHover" : "ColourWhite"));
    g.drawLine (cross.getX(), cross.getY(), cross.getRight(), cross.getBottom(), 2.0f);
    g.drawLine (cross.getRight(), cross.getY(), cross.getX(), cross.getBottom(), 2.0f);
}

void XButton::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && onClick != nullptr)
        onClick();
}

} // namespace vxm
