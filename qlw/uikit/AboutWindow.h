#pragma once

#include "qlw/uikit/AboutScroller.h"
#include "qlw/utility/SharedTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qlw
{
/** Rolls the credits upwards like film credits. Holding the left button slows
    them to a stop, holding the right one speeds them up; after a release they
    drift back to the resting pace. Once the text has left the top it comes in
    again from the bottom edge. A scroll bar in the margin on the right shows
    where the view is in the text; dragging it or turning the wheel over the
    window moves the text, and the roll goes on from there. The 30 Hz timer
    runs only while the window is actually on screen. */
class AboutWindow : public juce::Component,
                    public SharedTimer,  // public: the window holds it still while hidden
                    private juce::ComponentMovementWatcher,
                    private juce::ScrollBar::Listener
{
public:
    static constexpr float restingSpeed = 0.5f;
    static constexpr float fastSpeed = 1.666f;
    static constexpr float speedStep = 0.05f;
    static constexpr int ticksPerSecond = 30;
    /** Pixels over which the text fades into the dialog at the top edge, so a
        line leaving it dissolves instead of being cut through. */
    static constexpr int topFadeHeight = 24;
    /** The same at the bottom edge, for the line coming in. */
    static constexpr int bottomFadeHeight = 24;
    /** The margin on the right that the text leaves free, and the scroll bar's width in it. */
    static constexpr int marginWidth = 20;
    static constexpr int scrollBarWidth = 8;

    AboutWindow();
    ~AboutWindow() override;

    void setText (const juce::String& text);

    /** The text's top edge back at the window's bottom edge. */
    void restart();

    /** The text's first lines in view, just below the fade: where the credits
        start when the dialog opens, so it is never blank. */
    void showFromTop();

    /** One scroll step; the timer calls it 30 times a second. */
    void timerCallback() override;

    float getPosition() const noexcept { return position; }
    float getSpeed() const noexcept { return speed; }
    bool isScrolling() const noexcept { return isTimerRunning(); }
    const AboutScroller& getScroller() const noexcept { return scroller; }
    juce::ScrollBar& getScrollBar() noexcept { return scrollBar; }

    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;
    void visibilityChanged() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void updateTimer();
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;
    /** The text's top edge at `newPosition`, the scroll bar following. */
    void moveTo (float newPosition);

    AboutScroller scroller;
    juce::ScrollBar scrollBar { true };
    float position = 0.0f; // y of the text's top edge in the window, pixels
    float speed = restingSpeed; // pixels up per tick
    bool mouseHeld = false;
    bool rightButton = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutWindow)
};
} // namespace qlw
