#pragma once

#include "qlw/utility/SharedTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace vxm
{

/** The strip beside a step table that flashes the row a list has just played
    and lets it fade: full strength for two ticks of its 30 Hz timer, then
    halving, gone on the twelfth tick (about 400 ms after the step). The timer
    runs only while a row is lit.

    It reads nothing itself: the editor's timer hands it the Player's current
    row and keeps its row height, row count and scroll offset in step with the
    table. Only the first 256 rows can flash. Message thread only.
*/
class ListIndicator : public juce::Component,
                      public qlw::SharedTimer  // public: the window holds it still while hidden
{
public:
    static constexpr int maxRows = 256;

    ListIndicator();
    ~ListIndicator() override;

    /** Flashes the row when it differs from the current one; -1 while no note plays. */
    void setCurrentRow (int row);
    /** Forgets the current row without repainting, so the same row flashes again
        when the next step plays it. */
    void resetCurrentRow();
    void setRowHeight (int height);
    void setNumRows (int rows);
    void setScrollOffset (int offset);

    void paint (juce::Graphics&) override;

    /** One step of the fade, as the timer runs it. */
    void timerCallback() override;
    /** The fade's timer runs from a flash until every row has faded out. */
    using qlw::SharedTimer::isTimerRunning;

    float getLevel (int row) const;
    int getCurrentRow() const noexcept { return currentRow; }
    int getNumRows() const noexcept { return numRows; }

private:
    juce::Rectangle<int> getRowArea (int row) const;
    int getNumShownRows() const;

    int rowHeight = 0;
    int currentRow = -1;
    int scrollOffset = 0;
    int numRows = 0;
    std::array<float, maxRows> levels {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListIndicator)
};

} // namespace vxm
