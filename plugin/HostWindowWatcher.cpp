// JUCE's X11 function table is only declared with the X headers, so they come first.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/HostWindowWatcher.h"

#include "plugin/WindowFrameRate.h"
#include "plugin/XErrorTrap.h"

namespace vxm
{
namespace
{
/** 0 stands for the display's own rate, the fastest of all. */
bool isFaster (int framesPerSecond, int than)
{
    return framesPerSecond == 0 ? than != 0 : than != 0 && framesPerSecond > than;
}
} // namespace

HostWindowWatcher::HostWindowWatcher (juce::Component& editorToWatch, ShowingChanged callback)
    : juce::ComponentMovementWatcher (&editorToWatch), editor (editorToWatch), onShowingChanged (std::move (callback))
{
    qlw::SharedTimer::addRateListener (*this);
    componentPeerChanged();
    trapWhileMade.reset();
}

HostWindowWatcher::~HostWindowWatcher()
{
    qlw::SharedTimer::removeRateListener (*this);
    cancelPendingUpdate();
    stopTimer();
    closeConnection();
}

void HostWindowWatcher::componentPeerChanged()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* peer = editor.getPeer();
    const auto peerWindow = peer != nullptr ? (unsigned long) reinterpret_cast<uintptr_t> (peer->getNativeHandle()) : 0ul;

    if (peerWindow == window)
        return;

    // A new window starts at the display's rate, and the pointer is placed afresh.
    window = peerWindow;
    framesPerSecond = 0;
    pointerInside = false;
    stopTimer();

    if (window == 0)
    {
        closeConnection();
        return;
    }

    if (display == nullptr)
    {
        auto* windowSystem = juce::XWindowSystem::getInstance();
        if (windowSystem == nullptr || ! windowSystem->isX11Available())
            return;

        auto* x = juce::X11Symbols::getInstance();
        auto* opened = x->xOpenDisplay (nullptr);
        if (opened == nullptr)
            return;

        display = opened;
        connectionFd = x->xConnectionNumber (opened);
        juce::LinuxEventLoop::registerFdCallback (connectionFd, [this] (int) { readEvents(); });
    }

    {
        auto* connection = static_cast<::Display*> (display);
        const XErrorTrap errorsOfOurs (connection);
        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int buttons = 0;
        XWindowAttributes attributes {};
        auto* xlib = juce::X11Symbols::getInstance();
        pointerInside = xlib->xQueryPointer (connection, (::Window) window, &root, &child, &rootX, &rootY, &x, &y, &buttons) != 0
                        && xlib->xGetWindowAttributes (connection, (::Window) window, &attributes) != 0
                        && x >= 0 && y >= 0 && x < attributes.width && y < attributes.height;
        lastPointerMotionMs = juce::Time::getMillisecondCounterHiRes();
    }

    watchAncestors();
    readQueuedEvents();
   #endif
}

void HostWindowWatcher::closeConnection()
{
   #if JUCE_LINUX || JUCE_BSD
    if (display == nullptr)
        return;

    juce::LinuxEventLoop::unregisterFdCallback (connectionFd);
    {
        // Closing waits for the answers still due; an error among them stays ours.
        const XErrorTrap errorsOfOurs (display);
    }
    juce::X11Symbols::getInstance()->xCloseDisplay (static_cast<::Display*> (display));
    display = nullptr;
    connectionFd = -1;
   #endif
}

void HostWindowWatcher::readEvents()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* x = juce::X11Symbols::getInstance();
    auto* connection = static_cast<::Display*> (display);

    // Our own requests below wait for their answers, and the events that come
    // meanwhile wait in the connection's queue, which its descriptor does not
    // announce again: read until the queue is empty, or an unmapping that came
    // during a walk of the windows would wait for the next event to be seen.
    while (connection != nullptr && x->xPending (connection) > 0)
    {
        auto hierarchyChanged = false, framesMayChange = false;

        while (x->xEventsQueued (connection, QueuedAlready) > 0)
        {
            XEvent event {};
            x->xNextEvent (connection, &event);
            hierarchyChanged = hierarchyChanged || event.type == MapNotify || event.type == UnmapNotify
                               || event.type == ReparentNotify || event.type == DestroyNotify;

            // The editor's own window went: nothing to watch until it has another.
            if (event.type == DestroyNotify && event.xdestroywindow.window == (::Window) window)
                window = 0;

            // JUCE reads the display's rate again when its window is moved or sized.
            if (event.type == ConfigureNotify && event.xconfigure.window == (::Window) window)
            {
                framesPerSecond = 0;
                framesMayChange = true;
            }

            if ((event.type == EnterNotify || event.type == LeaveNotify) && event.xcrossing.window == (::Window) window
                && event.xcrossing.detail != NotifyInferior)
            {
                pointerInside = event.type == EnterNotify;
                lastPointerMotionMs = juce::Time::getMillisecondCounterHiRes();
                framesMayChange = true;
            }

            if (event.type == MotionNotify && event.xmotion.window == (::Window) window)
            {
                pointerInside = true;
                lastPointerMotionMs = juce::Time::getMillisecondCounterHiRes();
                framesMayChange = true;
            }
        }

        // A window of the chain went or came, or the chain itself changed: walk it again.
        if (hierarchyChanged)
            watchAncestors();
        else if (framesMayChange)
            followFrames();
    }
   #endif
}

void HostWindowWatcher::readQueuedEvents()
{
   #if JUCE_LINUX || JUCE_BSD
    if (auto* connection = static_cast<::Display*> (display);
        connection != nullptr && juce::X11Symbols::getInstance()->xEventsQueued (connection, QueuedAlready) > 0)
        readEvents();
   #endif
}

void HostWindowWatcher::watchAncestors()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* x = juce::X11Symbols::getInstance();
    auto* connection = static_cast<::Display*> (display);
    if (connection == nullptr)
        return;

    // With its own window gone (the host destroyed its window around it), the
    // editor shows nothing until it has another: what it would poll meanwhile
    // would name a window that is no more.
    auto nowShowing = false;
    if (window != 0)
    {
        const XErrorTrap errorsOfOurs (connection);

        // Every window from the editor's up to the root: unmapping any of them
        // hides the editor. On its own window the pointer is watched too.
        for (auto current = (::Window) window; current != 0;)
        {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (x->xQueryTree (connection, current, &root, &parent, &children, &count) == 0)
                break;
            if (children != nullptr)
                x->xFree (children);
            if (current == root)
                break;

            const auto own = current == (::Window) window;
            x->xSelectInput (connection, current,
                             StructureNotifyMask | (own ? EnterWindowMask | LeaveWindowMask | PointerMotionMask : NoEventMask));
            current = parent;
        }

        XWindowAttributes attributes {};
        nowShowing = x->xGetWindowAttributes (connection, (::Window) window, &attributes) != 0
                     && attributes.map_state == IsViewable;
    }

    const auto changed = nowShowing != showing;
    showing = nowShowing;

    // Back in sight, the frames follow the display before anything wakes for them.
    if (showing)
        followFrames();

    if (changed && onShowingChanged != nullptr)
        onShowingChanged (showing);

    if (! showing)
        followFrames();
   #endif
}

void HostWindowWatcher::fastestRateChanged()
{
    // Timers start and stop anywhere, painting included: the window is told after.
    if (window != 0)
        triggerAsyncUpdate();
}

void HostWindowWatcher::handleAsyncUpdate()
{
    if (window != 0)
        followFrames();
}

void HostWindowWatcher::frameCame()
{
    ++framesCounted;
    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto countedMs = now - countingSinceMs;
    if (countedMs < 1000.0)
        return;

    // Half as many again as were set, and a couple for a frame the change
    // caught on its way: the display's rate is back.
    const auto set = getFramesPerSecond();
    if (set > 0 && framesCounted * 1000.0 / countedMs > set * 1.5 + 2.0)
    {
        framesPerSecond = 0;
        followFrames();
    }

    framesCounted = 0;
    countingSinceMs = now;
}

int HostWindowWatcher::wantedFramesPerSecond() const
{
    if (! showing)
        return WindowFrameRate::offScreenFramesPerSecond;

    const auto fastest = qlw::SharedTimer::getFastestRate();
    if (pointerMovedLately() || fastest > WindowFrameRate::restingFramesPerSecond)
        return 0;

    // The timers tick on the frames: as many as the fastest of them needs.
    return juce::jlimit (WindowFrameRate::stillFramesPerSecond, WindowFrameRate::restingFramesPerSecond, fastest);
}

bool HostWindowWatcher::pointerMovedLately() const
{
    return showing && pointerInside && juce::Time::getMillisecondCounterHiRes() - lastPointerMotionMs < slowDownDelayMs;
}

bool HostWindowWatcher::buttonHeld() const
{
   #if JUCE_LINUX || JUCE_BSD
    auto* connection = static_cast<::Display*> (display);
    if (connection == nullptr || window == 0)
        return false;

    const XErrorTrap errorsOfOurs (connection);
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int state = 0;
    return juce::X11Symbols::getInstance()->xQueryPointer (connection, (::Window) window, &root, &child, &rootX, &rootY,
                                                           &x, &y, &state) != 0
           && (state & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) != 0;
   #else
    return false;
   #endif
}

void HostWindowWatcher::followFrames()
{
    const auto wanted = wantedFramesPerSecond();

    // Faster at once; slower only once the wish has lasted (and the pointer
    // that moves now may rest later: look again then).
    if (isFaster (wanted, getFramesPerSecond()) && ! applyFrames())
        startTimer (retryMs);
    else if ((wanted != getFramesPerSecond() || pointerMovedLately()) && ! isTimerRunning())
        startTimer (slowDownDelayMs);
}

void HostWindowWatcher::timerCallback()
{
    stopTimer();

    if (pointerMovedLately())
    {
        const auto sinceMotion = juce::Time::getMillisecondCounterHiRes() - lastPointerMotionMs;
        startTimer (juce::jmax (1, juce::roundToInt (slowDownDelayMs - sinceMotion)));
        return;
    }

    // A drag holds the pointer, and its events, for JUCE's window alone.
    const auto wanted = wantedFramesPerSecond();
    if (isFaster (getFramesPerSecond(), wanted) && pointerInside && buttonHeld())
    {
        startTimer (slowDownDelayMs);
        readQueuedEvents();
        return;
    }

    if (! applyFrames())
        startTimer (retryMs);
}

bool HostWindowWatcher::applyFrames()
{
    auto* peer = editor.getPeer();
    const auto wanted = wantedFramesPerSecond();
    if (peer == nullptr || window == 0 || wanted == getFramesPerSecond())
        return true;

    if (! WindowFrameRate::set (*peer, wanted))
        return false;

    framesPerSecond = wanted;
    framesCounted = 0;
    countingSinceMs = juce::Time::getMillisecondCounterHiRes();
    return true;
}
} // namespace vxm
