/*
 * Paints JUCE's standard widgets from one colour table, which the constructor fills and the draw
 * methods look up again while painting. Many lookups go through the widget itself, so a colour set
 * on that widget wins over the table. Menu columns, the combo arrow and tooltip text get their
 * geometry from separate functions, and the draw methods fill in the result. Tooltips depend on
 * that split: getTooltipBounds sizes the window and drawTooltip fills it, both through
 * layoutTooltipText, so measured and drawn line breaks agree.
 */
#include "qlw/laf/QLWLaF.h"

#include "qlw/graphics/Contrast.h"

namespace qlw
{

// The colour has no effect on the size, so a caller that only measures may pass any colour.
juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    constexpr float maxWidth = 400.0f;

    juce::AttributedString string;
    string.setJustification (juce::Justification::centred);
    string.append (text, Fonts::regular (11.0f), colour);

    juce::TextLayout layout;
    // Balancing narrows the wrap width below the maximum where needed, so the last line is not
    // left as a short stub.
    layout.createLayoutWithBalancedLineLengths (string, maxWidth);
    return layout;
}

void drawProgressRing (juce::Graphics& g, int width, int height, float diameter, float progress)
{
    // This is the left edge of the circle's box: a width of 100 and a diameter of 40 give 30. The
    // stroke straddles the circle, so the ring reaches 1.5 pixels beyond the diameter.
    const auto x = (float) width / 2.0f - diameter / 2.0f;
    const auto y = (float) height / 2.0f - diameter / 2.0f;

    g.setColour (Colours::ringTrack);
    g.drawEllipse (x, y, diameter, diameter, 3.0f);

    // At zero or below only the track shows.
    if (progress > 0.0f)
    {
        juce::Path arc;
        // Angles count clockwise from the top, so a progress of 0.25 ends at three o'clock.
        arc.addCentredArc (x + diameter / 2.0f, y + diameter / 2.0f, diameter / 2.0f, diameter / 2.0f, 0.0f, 0.0f,
                           progress * juce::MathConstants<float>::twoPi, true);
        g.setColour (Colours::blue);
        g.strokePath (arc, juce::PathStrokeType (3.0f));
    }
}

QLWLaF::QLWLaF()
{
    const auto lit = Colours::dark.brighter (0.4f);

    setColour (juce::PopupMenu::backgroundColourId, Colours::light);
    setColour (juce::PopupMenu::textColourId, juce::Colours::black);
    setColour (juce::TooltipWindow::backgroundColourId, Colours::light);
    setColour (juce::TooltipWindow::textColourId, juce::Colours::black);
    setColour (juce::BubbleComponent::backgroundColourId, Colours::light);
    setColour (juce::BubbleComponent::outlineColourId, juce::Colours::black);
    setColour (juce::TextEditor::backgroundColourId, Colours::dark);
    setColour (juce::TextEditor::outlineColourId, Colours::dark);
    setColour (juce::TextEditor::focusedOutlineColourId, lit);
    setColour (juce::TextEditor::textColourId, juce::Colours::white);
    setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    setColour (juce::TextButton::buttonColourId, Colours::dark);
    setColour (juce::TextButton::buttonOnColourId, lit);
    setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    setColour (juce::ListBox::backgroundColourId, Colours::dark);
    setColour (juce::ComboBox::backgroundColourId, Colours::dark);
    setColour (juce::ComboBox::outlineColourId, Colours::light);
    setColour (juce::ScrollBar::thumbColourId, lit);

    // Every font that names no typeface draws in the kit's Regular weight.
    setDefaultSansSerifTypeface (Fonts::regular().getTypefacePtr());
}

// Every measure scales with height, so height sets only the size, never the shape; both callers
// here scale the path to fit anyway. The strokes overlap between 0.95 and 1.05 heights, which
// closes the corner.
juce::Path QLWLaF::getTickShape (float height)
{
    juce::Path tick;
    tick.addLineSegment ({ 0.0f, 1.2f * height, 1.05f * height, 2.0f * height }, height / 2.0f);
    tick.addLineSegment ({ 0.95f * height, 2.0f * height, 2.0f * height, 0.0f }, height / 2.0f);
    return tick;
}

void QLWLaF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto base = backgroundColour;
    // Pressed wins over hovered when both are set, with the stronger shift of 0.2 against 0.05.
    if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
        base = base.contrasting (shouldDrawButtonAsDown ? 0.2f : 0.05f);

    const auto bounds = button.getLocalBounds().toFloat();
    // The button's own colour shows only in the upper part: on a button 30 pixels high the fade
    // reaches the dark shade at about 20 and stays there.
    g.setGradientFill (juce::ColourGradient (base.darker (0.4f), 0.0f, 0.0f, Colours::dark, 0.0f,
                                             0.666f * bounds.getHeight(), false));
    g.fillRect (bounds);

    // Buttons joined in a row share an edge: only the free sides get a line.
    const auto x = bounds.getX(), y = bounds.getY(), right = bounds.getRight(), bottom = bounds.getBottom();
    // Buttons borrow the combo box outline colour, so one entry in the table serves both.
    g.setColour (button.findColour (juce::ComboBox::outlineColourId));
    if (! button.isConnectedOnLeft())
        g.drawLine (x, y, x, bottom);
    if (! button.isConnectedOnRight())
        g.drawLine (right, y, right, bottom);
    if (! button.isConnectedOnTop())
        g.drawLine (x, y, right, y);
    if (! button.isConnectedOnBottom())
        g.drawLine (x, bottom, right, bottom);
}

void QLWLaF::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                          bool ticked, bool, bool, bool)
{
    const juce::Rectangle<float> box (x, y, w, h);

    // The frame takes this colour whether or not the box is enabled; the enabled, hover and
    // pressed flags are ignored.
    g.setColour (component.findColour (juce::ToggleButton::tickDisabledColourId));
    g.drawRect (box, 1.0f);

    if (ticked)
    {
        g.setColour (component.findColour (juce::ToggleButton::tickColourId));
        auto tick = getTickShape (0.75f);
        // The tick is stretched to the inset area without keeping its proportions: a 20 by 20 box
        // leaves it 12 by 10.
        g.fillPath (tick, tick.getTransformToScaleToFit (box.reduced (4.0f, 5.0f), false));
    }
}

void QLWLaF::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (! editor.isEnabled())
        return;

    auto shadow = editor.findColour (juce::TextEditor::shadowColourId);

    // Focus in a child component counts too, while a read-only editor never gets the focus
    // outline.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
    {
        g.setColour (editor.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, width, height, 1);
        // The bevel goes on top of the outline just drawn, so its shadow is thinned to let the
        // outline show.
        shadow = shadow.withMultipliedAlpha (0.75f);
    }

    g.setOpacity (1.0f);
    // The 2 extra pixels of height push two of the three bottom shadow rows outside the editor,
    // leaving the shadow mainly at the top and sides.
    juce::LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 2, 3, shadow, shadow, true, true);
}

void QLWLaF::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>& tip,
                         const juce::Rectangle<float>& body)
{
    juce::Path outline;
    // The half-pixel inset keeps the 1-pixel outline within the body. The second rectangle is
    // stretched to include the tip so that the arrow may reach it. The arrow's base follows the
    // smallest limit: a body of 100 by 30 gives 6.
    outline.addBubble (body.reduced (0.5f), body.getUnion ({ tip.x, tip.y, 1.0f, 1.0f }), tip, 2.0f,
                       juce::jmin (15.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f));

    g.setColour (bubble.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (outline);
    g.setColour (bubble.findColour (juce::BubbleComponent::outlineColourId));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

// Columns are cut from the left of one shrinking rectangle, so the order of the cuts is the order
// on screen. An area of 200 by 22 at x 0 becomes 188 by 20 at x 6, with a font limit of about
// 15.4. Without an icon, a 15-pixel column puts the text at x 21; with one, 10 for the tick, 15
// for the icon and a gap of 8 put it at x 39.
QLWLaF::PopupItemColumns QLWLaF::getPopupItemColumns (juce::Rectangle<int> area, bool hasIcon)
{
    PopupItemColumns columns;
    auto r = area.reduced (1);
    // The side margin is 5 pixels, less on items narrower than 100: a width of 60 gives 3.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);
    columns.maxFontHeight = (float) r.getHeight() / 1.3f;

    if (hasIcon)
    {
        columns.tick = r.removeFromLeft (juce::roundToInt (columns.maxFontHeight * 0.666f)).toFloat().translated (-2.0f, 0.0f);
        columns.icon = r.removeFromLeft (juce::roundToInt (columns.maxFontHeight)).toFloat();
        r.removeFromLeft (juce::roundToInt (0.5f * columns.maxFontHeight));
    }
    else
    {
        columns.icon = r.removeFromLeft (juce::roundToInt (columns.maxFontHeight)).toFloat();
        // Taking a fifth off each side keeps the tick centred in the column at three fifths of its
        // width.
        columns.tick = columns.icon.reduced (columns.icon.getWidth() / 5.0f, 0.0f);
    }

    columns.text = r;
    return columns;
}

void QLWLaF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                const juce::Colour* textColour)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Leaves the line on the middle row: an item 9 pixels high skips 4 rows and fills the
        // fifth.
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // An item's own colour replaces the menu's text colour, but not the highlighted one below.
    // Whichever colour this chain sets also draws the tick, arrow, label and shortcut, so later
    // steps must not change it.
    const auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);

    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (area.reduced (1));
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else if (isActive || isTicked)
    {
        // A ticked item that cannot be chosen is the current setting: it reads
        // as plainly as the others.
        g.setColour (colour);
    }
    else
    {
        // Dimmed, yet readable on the menu wherever it opens: its background
        // is slightly see-through, so on the darkest window beneath it.
        const auto menu = juce::Colours::black.overlaidWith (findColour (juce::PopupMenu::backgroundColourId));
        // Laying both colours over black makes them opaque before they are compared: the kit's
        // menu grey of 170 at alpha 240 counts as 160.
        g.setColour (dimmedTextColour (juce::Colours::black.overlaidWith (colour), menu, dimmedMenuTextContrast));
    }

    const auto columns = getPopupItemColumns (area, icon != nullptr);
    auto r = columns.text;

    auto font = getPopupMenuFont();
    // The menu font stays unless it is too tall for the item; a replacement also shrinks the
    // shortcut text, which is sized from it.
    if (font.getHeight() > columns.maxFontHeight)
        font = Fonts::semiBold (columns.maxFontHeight);
    g.setFont (font);

    if (icon != nullptr)
        icon->drawWithin (g, columns.icon, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);

    if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        // Unlike the tick box, the menu tick keeps its proportions.
        g.fillPath (tick, tick.getTransformToScaleToFit (columns.tick, true));
    }

    if (hasSubMenu)
    {
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        // Cutting the arrow's column off the text area keeps the label and shortcut from running
        // under it.
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, halfH - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.6f, halfH);
        arrow.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut shares the label's rectangle from the opposite end, at three quarters of
        // its height: 12 beside a 16-pixel label.
        auto shortcutFont = Fonts::semiBold (0.75f * font.getHeight());
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Rectangle<float> QLWLaF::getComboArrowArea (int width, int height)
{
    // The quarter height is an integer division, so it drops any remainder. At 100 by 24, a is (18
    // - 6) / 2 = 6, which puts the arrow at x 85, y 9.6, about 8 wide and 6 high.
    const auto a = (0.75f * (float) height - (float) (height / 4)) / 2.0f;
    return { (float) width - 2.5f * a, 0.4f * (float) height, 1.33f * a, a };
}

void QLWLaF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRect (0, 0, width, height);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRect (0, 0, width, height, 1);

    const auto arrowArea = getComboArrowArea (width, height);
    juce::Path arrow;
    arrow.addTriangle (arrowArea.getTopLeft(), arrowArea.getTopRight(), { arrowArea.getCentreX(), arrowArea.getBottom() });

    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.fillPath (arrow);
}

juce::Font QLWLaF::getSliderPopupFont (juce::Slider&)
{
    return Fonts::semiBold (12.0f);
}

// Offering both sides lets JUCE pick the one with room; subclasses narrow the choice to one.
int QLWLaF::getSliderPopupPlacement (juce::Slider&)
{
    // Beside the knob, never over the knobs above or below it.
    return juce::BubbleComponent::left | juce::BubbleComponent::right;
}

juce::Rectangle<int> QLWLaF::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                              juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    // The padding comes to about 7 pixels on each side and 3 above and below, since the text is
    // drawn centred.
    const auto w = (int) (layout.getWidth() + 14.0f);
    const auto h = (int) (layout.getHeight() + 6.0f);

    // Away from the pointer, and towards the middle of the screen so the tip stays whole.
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24;
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6;

    // With a parent from 0 to 1000, a pointer at 800 and a width of 150, x is 638, so the tip ends
    // 12 pixels short of the pointer. Clamping comes last because a wide tip can still cross an
    // edge.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void QLWLaF::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) width, (float) height);

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, 2.0f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 2.0f, 1.0f);

    // Laid out afresh in the real text colour, with the same breaks as when it was measured.
    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId)).draw (g, bounds);
}

void QLWLaF::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool)
{
    g.setColour (isMouseOver ? Colours::grey.brighter (0.4f) : Colours::grey);

    juce::Path corner;
    // The right angle sits at the bottom right, 2 pixels in from the edges: 16 by 16 gives corners
    // (14, 2), (14, 14) and (2, 14).
    corner.addTriangle ((float) w - 2.0f, 2.0f, (float) w - 2.0f, (float) h - 2.0f, 2.0f, (float) h - 2.0f);
    g.fillPath (corner);
}

} // namespace qlw
