#pragma once

#include "qlw/utility/SharedTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vxm
{
/** The rate of the frame timer JUCE runs for each window of its own.

    JUCE paints a window on a timer at the display's refresh rate (100 times a
    second where the display names none, as a virtual one may) for as long as
    the window exists, whether or not anything changed or anybody looks. A
    host that hides the editor's window rather than closing it keeps the
    window, and the timer with it, for the rest of the session; and many hosts
    embed the window so that it must not go (a GTK socket ends its host window
    when the window inside goes). So the frames are slowed instead: to one a
    second off screen, and on screen to what the editor's animations need
    while the pointer is elsewhere. JUCE itself puts the display's rate back
    whenever the window is moved, sized or entered by the pointer.

    JUCE reads the rate from its list of displays whenever the window system
    tells a window that it moved: the rate is set by giving the window that
    news with the rate wanted in the list, and the list is put back at once,
    so no other window sees it. Real news the server has sent and JUCE has
    not read yet would put the display's rate back once read, so the window
    is handed it first. The news makes the window take its place from the X
    server, so it is given only while that place is the one the window
    already has: never while a host is still sizing it. Linux only; elsewhere
    it does nothing. Message thread only. */
class WindowFrameRate final
{
public:
    /** Frames while the window is off screen. */
    static constexpr int offScreenFramesPerSecond = 1;
    /** Frames on screen while the pointer rests or is elsewhere: as fast as
        the editor's animations tick (its list lights flash 30 times a second),
        and no slower than its polls look for a change while nothing moves. */
    static constexpr int restingFramesPerSecond = 30;
    static constexpr int stillFramesPerSecond = qlw::SharedTimer::stillTicksPerSecond;

    /** Sets the window's frames to so many a second (never faster than the
        display), or with 0 to the display's own rate. False when not done
        because the window is being moved or sized: try again once that has
        settled. */
    static bool set (juce::ComponentPeer& peer, int framesPerSecond);

private:
    WindowFrameRate() = delete;
};
} // namespace vxm
