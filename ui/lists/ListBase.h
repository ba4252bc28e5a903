#pragma once

#include "ui/lists/TableBodyLookAndFeel.h"
#include "ui/lists/VXMTableListBox.h"

namespace vxm
{
/** The frame every step table sits in: the table and the rows' look. */
class ListBase : public juce::Component
{
public:
    ListBase() = default;
    ~ListBase() override;

    void setBackgroundColour (juce::Colour colour);
    void setOnScroll (std::function<void()> callback) { table.onScroll = std::move (callback); }
    int getScrollY() const { return table.getViewport() != nullptr ? table.getViewport()->getViewPositionY() : 0; }

    VXMTableListBox& getTable() noexcept { return table; }
    TableBodyLookAndFeel& getBodyLookAndFeel() noexcept { return bodyLookAndFeel; }

protected:
    VXMTableListBox table;
    TableBodyLookAndFeel bodyLookAndFeel;
    bool rebuildRequested = false;
    bool rebuildRunning = false;
};

} // namespace vxm
