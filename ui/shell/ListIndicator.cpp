#include "ui/shell/ListIndicator.h"

#include <optional>

namespace vxm
{
namespace
{
const juce::Colour amber { 0xffefa521 };
// A fresh flash: above 1 so it shows at full strength for two ticks before it fades.
constexpr float flashLevel = 3.0f;
constexpr float silentLevel = 0.001f;
} // namespace

ListIndicator::ListIndicator() = default;

ListIndicator::~ListIndicator()
{
    stopTimer();
}

void ListIndicator::setCurrentRow (int row)
{
    if (row != currentRow && row >= 0 && row < maxRows)
    {
        levels[(size_t) row] = flashLevel;
        repaint (getRowArea (row));

        // The fade ticks only while a row is lit: a still strip costs nothing.
        if (! isTimerRunning())
            startTimerHz (30);
    }

    currentRow = row;
}

void ListIndicator::resetCurrentRow()
{
    currentRow = -1;
}

void ListIndicator::setRowHeight (int height)
{
    if (std::exchange (rowHeight, height) != height)
        repaint();
}

void ListIndicator::setNumRows (int rows)
{
    if (std::exchange (numRows, rows) != rows)
        repaint();
}

void ListIndicator::setScrollOffset (int offset)
{
    if (std::exchange (scrollOffset, offset) != offset)
        repaint();
}

int ListIndicator::getNumShownRows() const
{
    return juce::jlimit (0, maxRows, numRows);
}

float ListIndicator::getLevel (int row) const
{
    return row >= 0 && row < maxRows ? levels[(size_t) row] : 0.0f;
}

void ListIndicator::timerCallback()
{
    // Only the rows that fade are redrawn; a still strip is not woken.
    std::optional<juce::Rectangle<int>> fading;

    for (int i = 0; i < getNumShownRows(); ++i)
    {
        auto& level = levels[(size_t) i];
        if (level <= 0.0f)
            continue;

        fading = fading.has_value() ? fading->getUnion (getRowArea (i)) : getRowArea (i);
        level *= 0.5f;

        if (level < silentLevel)
            level = 0.0f;
    }

    if (fading.has_value())
        repaint (*fading);
    else
        stopTimer();
}

juce::Rectangle<int> ListIndicator::getRowArea (int row) const
{
    return { 0, row * rowHeight - scrollOffset, getWidth(), rowHeight };
}

void ListIndicator::paint (juce::Graphics& g)
{
    for (int i = 0; i < getNumShownRows(); ++i)
    {
        if (levels[(size_t) i] <= 0.0f)
            continue;

        g.setColour (amber.withAlpha (juce::jlimit (0.0f, 1.0f, levels[(size_t) i])));
        g.fillRect (getRowArea (i));
    }
}

} // namespace vxm
