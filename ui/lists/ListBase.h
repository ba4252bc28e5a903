#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vxm
{
class Controller;

/** Stands in for a step-list view until the list views are built: the window
    places, scales and colours it through the same calls, and nothing more. */
class ListBase : public juce::Component
{
public:
    explicit ListBase (Controller* controller);
    ~ListBase() override;

    /** Header 35 x scale and rows 30 x scale high. */
    void setScale (double scale);
    double getScale() const noexcept { return scale; }

    /** Vertical scroll of the table, in pixels. */
    int getScrollY() const noexcept { return scrollY; }

    /** Called whenever the table's visible area moves. */
    void setScrollCallback (std::function<void()> callback);

    void setBackgroundColour (juce::Colour colour);
    bool hasBackgroundColour() const noexcept { return backgroundSet; }
    juce::Colour getBackgroundColour() const noexcept { return background; }

    void paint (juce::Graphics&) override;

protected:
    Controller* controller;

private:
    double scale = 1.0;
    int scrollY = 0;
    std::function<void()> scrollCallback;
    juce::Colour background;
    bool backgroundSet = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListBase)
};
} // namespace vxm
