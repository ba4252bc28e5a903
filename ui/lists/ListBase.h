#pragma once

#include "ui/lists/TableBodyLookAndFeel.h"
#include "ui/lists/VXMTableListBox.h"

namespace vxm
{
class Controller;

/** The frame every step table sits in: the table and the rows' look. The
    window places, scales and colours each list through these calls. */
class ListBase : public juce::Component
{
public:
    explicit ListBase (Controller* controller);
    ~ListBase() override;

    /** Header 35 x scale and rows 30 x scale high. */
    void setScale (double scale);
    double getScale() const noexcept { return scale; }

    void setBackgroundColour (juce::Colour colour);
    bool hasBackgroundColour() const noexcept { return backgroundSet; }
    juce::Colour getBackgroundColour() const noexcept { return background; }

    /** Called after every scroll of the table, so the list indicator follows. */
    void setOnScroll (std::function<void()> callback) { table.onScroll = std::move (callback); }
    /** The window's name for setOnScroll. */
    void setScrollCallback (std::function<void()> callback) { setOnScroll (std::move (callback)); }
    /** Vertical view position of the rows in pixels, 0 at the top. */
    int getScrollY() const { return table.getViewport() != nullptr ? table.getViewport()->getViewPositionY() : 0; }

    VXMTableListBox& getTable() noexcept { return table; }
    const VXMTableListBox& getTable() const noexcept { return table; }
    TableBodyLookAndFeel& getBodyLookAndFeel() noexcept { return bodyLookAndFeel; }

    void paint (juce::Graphics&) override;

protected:
    Controller* controller;
    VXMTableListBox table;
    TableBodyLookAndFeel bodyLookAndFeel;
    bool rebuildRequested = false;
    bool rebuildRunning = false;

private:
    double scale = 1.0;
    juce::Colour background;
    bool backgroundSet = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListBase)
};

} // namespace vxm
