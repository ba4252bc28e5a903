#pragma once

#include "qlw/utility/SharedTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qlw
{
/** A window's tooltip window, there while the pointer moves over the window:
    made when the pointer comes or presses, let go once it has left, has rested
    a few seconds with no tip showing, or the window goes off screen. JUCE's
    tooltip window looks for the pointer eight times a second, and makes JUCE
    ask the X server where the pointer is ten times a second, for as long as it
    exists, which wakes the machine with nothing to show.

    An invisible child of the window, so that a component that explains itself
    with a tip of its own finds it among its ancestors' children.
    Message thread only. */
class HoverTooltips final : public juce::Component,
                            private juce::AsyncUpdater,
                            private SharedTimer
{
public:
    HoverTooltips (juce::Component& window, int millisecondsBeforeTipAppears);
    ~HoverTooltips() override;

    /** Shows a tip of the caller's at once, as juce::TooltipWindow::displayTip does. */
    void displayTip (juce::Point<int> screenPosition, const juce::String& tip);

    /** Lets the tooltip window go now, a shown tip with it. */
    void release();

    /** The tooltip window while the pointer moves over the window, else null. */
    juce::TooltipWindow* getTooltipWindow() const noexcept { return tips.get(); }

    /** How long the pointer rests, with no tip showing, before the tooltip window goes. */
    static constexpr int restingMs = 3000;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;

    void pointerMoved();
    bool isPointerOver() const;

    juce::Component& window;
    const int delayMs;
    std::unique_ptr<juce::TooltipWindow> tips;
    juce::uint32 lastMoveMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverTooltips)
};
} // namespace qlw
