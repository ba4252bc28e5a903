#pragma once

#include <array>
#include <functional>

namespace vxm
{
/** For its life, X errors on one of the plug-in's connections (JUCE's, or a
    connection of its own) are caught here instead of reaching the process's
    X error handler. The host never uses these connections: whatever request
    of the plug-in's failed, the host need not hear of it.

    That handler is the host's: GDK's, say, ends the process on any error it
    did not ask for. A window of the host's, or one of ours inside it, can be
    destroyed at any moment, and a request naming it then fails; so every
    request of ours on such a window is made inside one of these.

    The process's handler is never touched: the host, or another plug-in, may
    set and put back its own from any thread at any time, and one of ours left
    in its place would outlive our scope, or our module. Xlib asks each
    connection, before that handler, whether an error is to be reported at all
    (XESetWireToError); while a trap is open on a connection, that question
    is answered here for every error code, and the answer is no. Errors on
    other connections (the host's own) never pass through here. On leaving,
    it waits until the server has answered every request made on the
    connection (XSync), so no error of ours arrives after it, and puts back
    what the connection had.

    Scopes nest. Message thread only. Does nothing where there is no X11. */
class XErrorTrap final
{
public:
    /** On JUCE's connection, the one the editor's windows are made on (none
        while JUCE has not opened it: then it has made no window either). */
    XErrorTrap();
    /** On a connection of the plug-in's: a ::Display*, or nullptr for none. */
    explicit XErrorTrap (void* display);

    /** JUCE's connection (a ::Display*), opened first if `openIfClosed`, as
        the first window needs it; nullptr where there is no X display. */
    static void* juceConnection (bool openIfClosed);
    ~XErrorTrap();

    /** The errors caught so far, once the server has answered every request
        made on the connection. */
    int errorsCaught();

    /** Runs `dispatch` (a step of JUCE's message loop, or its reading of the X
        events) in a trap on JUCE's connection: the timers, painting and event
        handling of the editor's windows while the host may have destroyed
        them. The trap's wait for the server reads in events that the
        connection's descriptor will not announce again, so JUCE reads them
        here, in a trap again. Message thread, where JUCE's messages may run. */
    static void dispatchJuceMessages (const std::function<void()>& dispatch);

private:
    friend struct XErrorTraps;

    void* display;
    XErrorTrap* outer = nullptr;
    int errors = 0;

    /** The first trap open on a connection holds what the connection had for
        each error code before it, to put back when it closes. */
    bool catchesForConnection = false;
    std::array<void (*)(), 256> reportedBefore {};

    XErrorTrap (const XErrorTrap&) = delete;
    XErrorTrap& operator= (const XErrorTrap&) = delete;
};
} // namespace vxm
