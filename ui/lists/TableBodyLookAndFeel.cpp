/*
 * Draws the table body's scrollbar as a bare thumb and picks the mouse cursor by component type,
 * then by drag state.
 */
#include "ui/lists/TableBodyLookAndFeel.h"

#include "qlw/uikit/ScrubbableInput.h"
#include "ui/shell/FollowRuleDropdown.h"

namespace vxm
{
void TableBodyLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int, int width, int,
                                          bool, int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    auto thumb = scrollbar.findColour (juce::ScrollBar::thumbColourId);
    if (isMouseOver || isMouseDown)
        thumb = thumb.brighter (0.25f);

    g.setColour (thumb);
    // The inset of 1 on each side leaves a 3 pixel thumb in a bar 5 wide.
    g.fillRoundedRectangle (juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize).reduced (1).toFloat(), 1.0f);
}

juce::MouseCursor TableBodyLookAndFeel::getMouseCursorFor (juce::Component& component)
{
    if (dynamic_cast<qlw::ScrubbableInput*> (&component) != nullptr)
        return juce::MouseCursor::UpDownResizeCursor;
    if (dynamic_cast<FollowRuleDropdown*> (&component) != nullptr)
        return juce::MouseCursor::PointingHandCursor;
    // Shift is read live, so the cursor can change in mid-drag; `dragging` must be set from
    // outside, as nothing here changes it.
    if (dragging && juce::ModifierKeys::currentModifiers.isShiftDown())
        return juce::MouseCursor::CopyingCursor;
    return juce::MouseCursor::NormalCursor;
}

} // namespace vxm
