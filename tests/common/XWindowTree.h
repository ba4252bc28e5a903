#pragma once

// The X server's tree of windows as a host builds it and a test reads it. Plain
// Xlib: the CLAP harness links no JUCE; a JUCE test includes it after JUCE,
// whose names the X macros would break.

#include <X11/Xlib.h>

#include <vector>

namespace vxmtest
{
/** The windows directly inside `window`, once the server has done all asked of it. */
inline std::vector<Window> childrenOf (Display* display, Window window)
{
    XSync (display, False);
    Window root = 0, parent = 0, *list = nullptr;
    unsigned int count = 0;
    std::vector<Window> found;

    if (XQueryTree (display, window, &root, &parent, &list, &count) != 0)
    {
        found.assign (list, list + count);
        if (list != nullptr)
            XFree (list);
    }

    return found;
}

/** Whether the window and every window it sits in are mapped. */
inline bool isViewable (Display* display, Window window)
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}
} // namespace vxmtest
