/*
 * Paints three bars that scale with the component's height and passes mouse releases to a
 * callback.
 */
#include "qlw/uikit/BurgerMenu.h"

namespace qlw
{
BurgerMenu::BurgerMenu (juce::Colour normal, juce::Colour over, float corner)
    : normalColour (normal), overColour (over), cornerFactor (corner)
{
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void BurgerMenu::paint (juce::Graphics& g)
{
    g.setColour (isMouseOver() ? overColour : normalColour);

    const auto w = (float) getWidth(), h = (float) getHeight();
    // The bars and the two gaps are thus about equal: a height of 21 gives bars 3 high at 0, 9 and
    // 18.
    const auto e = h / 7.0f;
    const auto corner = cornerFactor * e;
    g.fillRoundedRectangle (0.0f, 0.0f, w, e, corner);
    g.fillRoundedRectangle (0.0f, h / 2.0f - e / 2.0f, w, e, corner);
    g.fillRoundedRectangle (0.0f, h - e, w, e, corner);
}

void BurgerMenu::mouseUp (const juce::MouseEvent&)
{
    // The owner may have assigned an empty function.
    if (onClick)
        onClick();
}
} // namespace qlw
