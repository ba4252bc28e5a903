// JUCE's X11 function table is only declared with the X headers, so they come first.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/HostWindowWatcher.h"

namespace vxm
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
/** The host's windows can go at any moment, and a call naming one that has gone
    fails: errors on this connection are expected, and must not reach Xlib's
    default handler, which ends the process. */
class ExpectingXErrors
{
public:
    explicit ExpectingXErrors (::Display* displayToUse)
        : display (displayToUse), previous (juce::X11Symbols::getInstance()->xSetErrorHandler (ignore))
    {
    }

    ~ExpectingXErrors()
    {
        auto* x = juce::X11Symbols::getInstance();
        x->xSync (display, False);  // the errors of this scope arrive here
        x->xSetErrorHandler (previous);
    }

private:
    static int ignore (::Display*, XErrorEvent*) { return 0; }

    ::Display* display;
    XErrorHandler previous;
};
} // namespace
#endif

HostWindowWatcher::HostWindowWatcher (juce::Component& editorToWatch, ShowingChanged callback)
    : juce::ComponentMovementWatcher (&editorToWatch), editor (editorToWatch), onShowingChanged (std::move (callback))
{
    componentPeerChanged();
}

HostWindowWatcher::~HostWindowWatcher()
{
    closeConnection();
}

void HostWindowWatcher::componentPeerChanged()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* peer = editor.getPeer();
    const auto peerWindow = peer != nullptr ? (unsigned long) reinterpret_cast<uintptr_t> (peer->getNativeHandle()) : 0ul;

    if (peerWindow == window)
        return;

    window = peerWindow;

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

    watchAncestors();
   #endif
}

void HostWindowWatcher::closeConnection()
{
   #if JUCE_LINUX || JUCE_BSD
    if (display == nullptr)
        return;

    juce::LinuxEventLoop::unregisterFdCallback (connectionFd);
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
    auto hierarchyChanged = false;

    while (connection != nullptr && x->xPending (connection) > 0)
    {
        XEvent event {};
        x->xNextEvent (connection, &event);
        hierarchyChanged = hierarchyChanged || event.type == MapNotify || event.type == UnmapNotify
                           || event.type == ReparentNotify || event.type == DestroyNotify;

        // The editor's own window went: nothing to watch until it has another.
        if (event.type == DestroyNotify && event.xdestroywindow.window == (::Window) window)
            window = 0;
    }

    // A window of the chain went or came, or the chain itself changed: walk it again.
    if (hierarchyChanged)
        watchAncestors();
   #endif
}

void HostWindowWatcher::watchAncestors()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* x = juce::X11Symbols::getInstance();
    auto* connection = static_cast<::Display*> (display);
    if (connection == nullptr || window == 0)
        return;

    const ExpectingXErrors expectingErrors (connection);

    // Every window from the editor's up to the root: unmapping any of them hides the editor.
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

        x->xSelectInput (connection, current, StructureNotifyMask);
        current = parent;
    }

    XWindowAttributes attributes {};
    const auto nowShowing = x->xGetWindowAttributes (connection, (::Window) window, &attributes) != 0
                            && attributes.map_state == IsViewable;

    if (nowShowing != showing)
    {
        showing = nowShowing;
        if (onShowingChanged != nullptr)
            onShowingChanged (showing);
    }
   #endif
}
} // namespace vxm
