#include "qlw/uikit/DiceButton.h"

#include "Images.h"

namespace qlw
{
DiceButton::DiceButton()
    : icon (juce::Drawable::createFromImageData (Images::dice_svg, (size_t) Images::dice_svgSize))
{
    setRepaintsOnMouseActivity (true);
}

void DiceButton::paint (juce::Graphics& g)
{
    if (icon != nullptr)
        icon->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::onlyReduceInSize,
                          isMouseOver() ? 1.0f : 0.7f);
}

// A press released outside still counts, like the rest of the presets bar.
void DiceButton::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && onClick)
        onClick();
}
} // namespace qlw
