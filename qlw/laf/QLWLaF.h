#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "qlw/graphics/Contrast.h"
#include "qlw/utility/Fonts.h"

namespace qlw
{

// The kit's palette. `grey` and `ringTrack` share a value but are separate on
// purpose: one may change without the other.
namespace Colours
{
inline const juce::Colour light { 0xF0AAAAAA };     // menus, tooltips, bubbles; outlines of combo boxes and buttons
inline const juce::Colour dark { 0xFF222222 };      // text editors, buttons, lists, combo boxes, dialog body
inline const juce::Colour grey { 0xFF444444 };      // corner resizer, number boxes
inline const juce::Colour green { 0xFF0CCA23 };     // a dialog's OK
inline const juce::Colour red { 0xFFDE1919 };       // a dialog's Cancel; sample views
inline const juce::Colour ringTrack { 0xFF444444 }; // progress ring track
inline const juce::Colour blue { 0xFF1F95E8 };      // progress ring arc
} // namespace Colours

/** Tooltip text: Regular at 11 in `colour`, centred, lines balanced within 400 pixels. */
juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

/** A 3-pixel ring of `diameter` centred in width x height, with a blue arc from the
    top clockwise over `progress` (0..1) of the circle. */
void drawProgressRing (juce::Graphics& g, int width, int height, float diameter, float progress);

/** The kit's look for JUCE's standard widgets: light menus, tooltips and value
    bubbles on dark editors, buttons and combo boxes, in the kit's typeface. */
class QLWLaF : public juce::LookAndFeel_V4
{
public:
    QLWLaF();

    juce::Path getTickShape (float height) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;

    /** The contrast a disabled menu item's text keeps on the menu. */
    static constexpr double dimmedMenuTextContrast = dimmedTextContrast;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;

    juce::Font getSliderPopupFont (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    /** Where a popup menu item puts its tick, icon and text. With an icon the tick
        gets a narrow column of its own left of the icon; without one it sits in the
        icon column. */
    struct PopupItemColumns
    {
        juce::Rectangle<float> tick;
        juce::Rectangle<float> icon;
        juce::Rectangle<int> text; // before the sub-menu arrow and the right margin are taken off
        float maxFontHeight = 0.0f;
    };
    static PopupItemColumns getPopupItemColumns (juce::Rectangle<int> area, bool hasIcon);

    /** The combo box's downward arrow within a box of width x height. */
    static juce::Rectangle<float> getComboArrowArea (int width, int height);
};

} // namespace qlw
