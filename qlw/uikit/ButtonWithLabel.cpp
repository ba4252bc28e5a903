/*
 * Prepares three tinted copies of one icon up front, for normal, hover and disabled, so painting
 * only picks one along with the matching text colour. The size comes from the bold font and the
 * label's width, and painting lays out icon and text by the same measure.
 */
#include "qlw/uikit/ButtonWithLabel.h"

#include "qlw/graphics/Contrast.h"
#include "qlw/laf/QLWLaF.h"
#include "qlw/utility/Fonts.h"
#include "qlw/utility/QlwShared.h"

namespace qlw
{
namespace
{
std::unique_ptr<juce::Drawable> recoloured (const juce::Drawable& icon, juce::Colour colour)
{
    // Recolouring changes a drawable in place, so each tint starts from a fresh copy and the
    // caller's icon stays as it was.
    auto copy = icon.createCopy();
    copy->replaceColour (juce::Colours::white, colour);
    return copy;
}

// Sizing and painting both use this value; if they differed, the label would no longer fit the
// space reserved for it.
int iconSize() { return (int) Fonts::bold().getHeight(); }
} // namespace

ButtonWithLabel::ButtonWithLabel()
    : UIKit::LeftClickOnly<juce::Button> (juce::String())
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ButtonWithLabel::setIconAndLabel (const juce::Drawable& icon, juce::String newLabel, juce::Colour normal,
                                       juce::Colour over)
{
    // Dimmed while it cannot be pressed, yet still read on the dialog's body.
    dimmedColour = dimmedTextColour (normal, Colours::dark, dimmedTextContrast);
    normalImage = recoloured (icon, normal);
    overImage = recoloured (icon, over);
    dimmedImage = recoloured (icon, dimmedColour);
    label = std::move (newLabel);
    normalColour = normal;
    overColour = over;

    const auto s = iconSize();
    // The label is measured from the member, as the argument has been moved from. An icon of 14
    // and a text of 40 give 57 x 14, with the text starting at 17.
    setSize (s + Utils::getTextWidthInt (label, Fonts::bold()) + 3, s);
}

void ButtonWithLabel::enablementChanged()
{
    setMouseCursor (isEnabled() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void ButtonWithLabel::paintButton (juce::Graphics& g, bool, bool)
{
    const auto s = iconSize();
    const auto iconArea = juce::Rectangle<int> (0, 0, s, s).toFloat();

    if (isMouseOver() && isEnabled())
    {
        // The images are null until setIconAndLabel() has run.
        if (overImage != nullptr)
            overImage->drawWithin (g, iconArea, juce::RectanglePlacement::centred, 1.0f);
        g.setColour (overColour);
    }
    else
    {
        if (auto* image = isEnabled() ? normalImage.get() : dimmedImage.get())
            image->drawWithin (g, iconArea, juce::RectanglePlacement::centred, 1.0f);
        g.setColour (isEnabled() ? normalColour : dimmedColour);
    }

    g.setFont (Fonts::bold());
    g.drawText (label, juce::Rectangle<int> (s + 3, 0, getWidth() - s - 3, s), juce::Justification::centredLeft, true);
}
} // namespace qlw
