#pragma once

#include <array>

namespace vxm
{
/** The window-manager atoms JUCE's X11 windows use but only look up. */
inline constexpr std::array<const char*, 9> windowManagerAtomNames {
    "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
    "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"
};

/** Makes sure the window-manager atoms that JUCE's X11 windows use exist on the
    X server, and that JUCE holds their real values.

    JUCE only looks these atoms up, once, when it opens its display connection. On
    a server where no client has made them yet (a bare X server, a kiosk session
    without a window manager) it keeps 0 for each, and its first window then sets a
    property with atom 0: the server answers with an error, and a host that has no X
    error handler of its own is killed by Xlib's default one. Call this on the
    message thread before the editor's first window is made; it does nothing where
    there is no X display. */
void internWindowManagerAtoms();
} // namespace vxm
