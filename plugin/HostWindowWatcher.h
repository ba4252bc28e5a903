#pragma once

#include "plugin/XErrorTrap.h"
#include "qlw/utility/SharedTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace vxm
{
/** Tells the editor whether the host's window around it is on screen, and
    keeps the frames JUCE paints the editor's window with as few as its
    showing asks for.

    Hosts on Linux often hide a plug-in's window instead of closing it: they
    unmap their own window and leave the editor's child window inside it, where
    JUCE still counts it as showing, often for the rest of a session. This
    watches the chain of windows the editor's window sits in, and the pointer
    crossing the window, over an X connection of its own (JUCE's drops the
    events of windows that are not its own), and reports each change of whether
    the editor's window can be seen.

    The frames (WindowFrameRate) follow the display while the pointer moves
    over the window or a button is held there, or an animation runs faster than
    resting frames; once the pointer has been still or elsewhere for a second
    they rest, as many as the fastest timer ticks (a still window's polls
    at least), and once the window has been out of sight for a second they all
    but stop. The window itself stays:
    a host may embed it so that it must (a GTK socket ends its own window when
    the one inside goes).

    It opens its connection only once the editor has a window, and costs
    nothing between the host's changes. Elsewhere it does nothing.
    Message thread only. */
namespace detail
{
/** Open while a HostWindowWatcher is being made: JUCE's watcher under it asks
    whether the editor's window is minimised, and the host may have destroyed
    that window already. */
struct TrapWhileMade
{
    std::optional<XErrorTrap> trapWhileMade { std::in_place };
};
} // namespace detail

class HostWindowWatcher final : private detail::TrapWhileMade,
                                public juce::ComponentMovementWatcher,
                                private juce::Timer,
                                private juce::AsyncUpdater,
                                private qlw::SharedTimer::RateListener
{
public:
    using ShowingChanged = std::function<void (bool showing)>;

    HostWindowWatcher (juce::Component& editor, ShowingChanged onShowingChanged);
    ~HostWindowWatcher() override;

    /** How long the frames wait before they slow: a host that maps its window
        only just after it embedded the editor, a host that hides and shows
        again at once, or a pointer pausing on its way, changes nothing. */
    static constexpr int slowDownDelayMs = 1000;
    /** How soon a change of the frames is tried again while the window is
        being moved or sized. */
    static constexpr int retryMs = 100;

    /** The frames the window is painted with now: 0 for the display's own rate. */
    int getFramesPerSecond() const noexcept { return window != 0 ? framesPerSecond : 0; }

private:
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override;
    void componentVisibilityChanged() override {}
    void timerCallback() override;
    void fastestRateChanged() override;
    void handleAsyncUpdate() override;

    void readEvents();
    /** readEvents, when our own requests left events in the connection's queue. */
    void readQueuedEvents();
    void watchAncestors();
    void closeConnection();

    /** The frames the window's showing, the pointer and the animations ask for. */
    int wantedFramesPerSecond() const;
    /** Goes to the wanted frames now if faster, else after slowDownDelayMs. */
    void followFrames();
    /** False while the window is being sized. */
    bool applyFrames();
    bool pointerMovedLately() const;
    bool buttonHeld() const;

    juce::Component& editor;
    ShowingChanged onShowingChanged;
    void* display = nullptr;      // our own X connection
    int connectionFd = -1;
    unsigned long window = 0;     // the editor's top-level X window
    bool showing = true;
    bool pointerInside = false;
    double lastPointerMotionMs = 0.0;

    // The frames set for a window; JUCE's own news of a move, a size or the
    // pointer entering puts the display's rate back, which resets this too.
    int framesPerSecond = 0;

    // The frames that really come, counted over a second at a time: some of
    // what makes JUCE go back to the display's rate reaches JUCE alone (a
    // click's release, a host's embedding message).
    void frameCame();
    int framesCounted = 0;
    double countingSinceMs = 0.0;
    juce::VBlankAttachment frames { &editor, [this] { frameCame(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostWindowWatcher)
};
} // namespace vxm
