#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace qlw
{
/** Holds every timer of a window's components still while the window is not on
    screen, and starts the same timers again when it is; while it is on screen,
    the window's frames drive the clock that the components' SharedTimers share.

    A host may hide a plug-in's window rather than close it, and keep it hidden
    for the rest of a session: animations, meters and knob refreshes that kept
    ticking then cost the host's GUI thread for nothing. Off screen means the
    component (or one of its parents) is invisible, it has no window, or the
    host says its own window is hidden (`setHostWindowShowing`), which a child
    window cannot see for itself. Message thread only. */
class PauseWhileHidden final : private juce::ComponentMovementWatcher
{
public:
    explicit PauseWhileHidden (juce::Component& root);
    ~PauseWhileHidden() override;

    /** Whether the host's window around this one is on screen. */
    void setHostWindowShowing (bool showing);

    bool isPaused() const noexcept { return paused; }

    /** Told false once the timers have stopped, and true before they start
        again: for what the window keeps beyond its components' timers. */
    std::function<void (bool showing)> onShowingChanged;

private:
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { update(); }
    void componentVisibilityChanged() override { update(); }

    void update();
    void pause();
    void resume();

    struct StoppedTimer
    {
        juce::Component::SafePointer<juce::Component> component;
        int intervalMs;
    };

    juce::Component& root;
    bool hostWindowShowing = true;
    bool paused = false;

    /** The timers that were running when the window went. */
    std::vector<StoppedTimer> stoppedTimers;

    juce::VBlankAttachment frames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PauseWhileHidden)
};
} // namespace qlw
