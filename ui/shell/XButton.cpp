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
    // Inset and stroke scale with the button (2 of 15 at full size), so the
    // cross stays a cross at the smallest UI size.
    const auto side = (float) juce::jmin (getWidth(), getHeight());
    const auto stroke = juce::jmax (1.0f, side * 2.0f / 15.0f);
    const auto cross = getLocalBounds().toFloat().reduced (side * 2.0f / 15.0f);
    g.setColour (layout->getColour (isMouseOver() ? "ColourWhiteHover" : "ColourWhite"));
    g.drawLine (cross.getX(), cross.getY(), cross.getRight(), cross.getBottom(), stroke);
    g.drawLine (cross.getRight(), cross.getY(), cross.getX(), cross.getBottom(), stroke);
}

void XButton::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && onClick != nullptr)
        onClick();
}

} // namespace vxm
