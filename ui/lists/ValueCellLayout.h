#pragma once

#include "qlw/uikit/ScrubbableInput.h"

namespace vxm
{
/** Places a cell's input `left` and 8 units in from the cell's corner and draws
    it at the UI scale, so its text keeps its proportions to the row. A box of
    fixed width keeps that width: the cell's own width, drawn scaled once more,
    would cut its longest texts at the small UI sizes. */
inline void placeScaledInput (qlw::ScrubbableInput& input, juce::Rectangle<int> cellBounds, double scale, int left)
{
    auto bounds = cellBounds.translated ((int) (left * scale), (int) (8 * scale));
    if (input.hasFixedSize())
        bounds.setWidth (input.getFixedWidth());
    input.setBounds (bounds);
    input.setTransform (juce::AffineTransform::scale ((float) scale, (float) scale, (float) input.getX(),
                                                      (float) input.getY()));
}

} // namespace vxm
