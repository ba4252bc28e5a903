#pragma once

#include "qlw/uikit/ScrubbableInput.h"

namespace vxm
{
/** Places a cell's input `left` and 8 units in from the cell's corner and draws
    it at the UI scale, so its text keeps its proportions to the row. */
inline void placeScaledInput (qlw::ScrubbableInput& input, juce::Rectangle<int> cellBounds, double scale, int left)
{
    input.setBounds (cellBounds.translated ((int) (left * scale), (int) (8 * scale)));
    input.setTransform (juce::AffineTransform::scale ((float) scale, (float) scale, (float) input.getX(),
                                                      (float) input.getY()));
}

} // namespace vxm
