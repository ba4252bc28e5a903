#pragma once

#include "qlw/uikit/ScrubbableInput.h"

namespace vxm
{
class Controller;

/**
    One number of a row as a box the musician scrubs, wheels or types into.
    The cell binds to a row (or, in the cells that offer it, to the selection
    with row -1), takes its text colours from the list and draws the box at the
    UI scale. A drag holds undo snapshots back, so none catches a half-finished
    gesture. Each cell gives its range, its reading and writing, and its text.
*/
class ValueCell : public juce::Component
{
public:
    /** How the box sits in the cell. */
    enum class Box
    {
        fixedWidth, // 50 wide with its text centred, 10 units in
        fitsText,   // as wide as its text, 20 units in
    };

    /** Binds to the row at that position. No refresh: the box reads the row at every paint. */
    void setRowId (int row) noexcept { boundRow = row; }
    int getRowId() const noexcept { return boundRow; }
    void setColours (juce::Colour normal, juce::Colour highlighted, juce::Colour disabled);
    qlw::ScrubbableInput& getInput() noexcept { return input; }

    void resized() override;

protected:
    ValueCell (Controller* controller, Box box);

    Controller* controller;
    int boundRow = -1;
    qlw::ScrubbableInput input;

private:
    const int left;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueCell)
};

} // namespace vxm
