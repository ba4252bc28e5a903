// JUCE's X11 function table is only declared with the X headers, so they come first.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/XErrorTrap.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include <mutex>

namespace vxm
{
#if JUCE_LINUX || JUCE_BSD
/** The open traps, innermost first. Xlib asks its question on whichever
    thread reads an error of the connection, so the traps are read under a
    lock; X is never called with it held (that thread holds the connection's). */
struct XErrorTraps
{
    /** Xlib's question for one error code of a connection: whether an error
        read there is reported to the process's handler. */
    using Reported = Bool (*) (::Display*, XErrorEvent*, void* errorAsRead);
    using SetReported = Reported (*) (::Display*, int errorCode, Reported);

    static inline std::mutex lock;
    static inline XErrorTrap* innermost = nullptr;

    static Bool catchError (::Display* display, XErrorEvent*, void*)
    {
        const std::lock_guard<std::mutex> locked (lock);
        for (auto* trap = innermost; trap != nullptr; trap = trap->outer)
        {
            if (trap->display == display)
            {
                ++trap->errors;
                return False;
            }
        }
        return True;
    }

    /** Xlib's XESetWireToError, from the library JUCE uses; nullptr without one. */
    static SetReported setReported()
    {
        // Kept loaded while the module is: JUCE lets go of the library when it shuts down.
        static juce::DynamicLibrary xlib ("libX11.so.6");
        static const auto function = reinterpret_cast<SetReported> (xlib.getFunction ("XESetWireToError"));
        return function;
    }

    static void catchAll (XErrorTrap& trap)
    {
        auto* display = static_cast<::Display*> (trap.display);
        auto* set = setReported();
        trap.catchesForConnection = set != nullptr;
        jassert (trap.catchesForConnection);

        for (size_t code = 1; trap.catchesForConnection && code < trap.reportedBefore.size(); ++code)
            trap.reportedBefore[code] = reinterpret_cast<void (*)()> (set (display, (int) code, catchError));
    }

    static void putBack (XErrorTrap& trap)
    {
        auto* display = static_cast<::Display*> (trap.display);
        auto* set = setReported();

        for (size_t code = 1; code < trap.reportedBefore.size(); ++code)
        {
            // A library that set its own for a code meanwhile (an extension
            // starting up on the connection) keeps it.
            if (const auto replaced = set (display, (int) code, reinterpret_cast<Reported> (trap.reportedBefore[code]));
                replaced != catchError)
                set (display, (int) code, replaced);
        }
    }
};

namespace
{
void syncWith (::Display* display)
{
    auto* x = juce::X11Symbols::getInstance();
    x->xLockDisplay (display);
    x->xSync (display, False);
    x->xUnlockDisplay (display);
}
} // namespace
#endif

void* XErrorTrap::juceConnection ([[maybe_unused]] bool openIfClosed)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = openIfClosed ? juce::XWindowSystem::getInstance() : juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr && windowSystem->isX11Available() ? windowSystem->getDisplay() : nullptr;
   #else
    return nullptr;
   #endif
}

XErrorTrap::XErrorTrap() : XErrorTrap (juceConnection (false))
{
}

XErrorTrap::XErrorTrap ([[maybe_unused]] void* displayToWatch) : display (displayToWatch)
{
   #if JUCE_LINUX || JUCE_BSD
    if (display == nullptr)
        return;

    auto firstOnConnection = true;
    {
        const std::lock_guard<std::mutex> locked (XErrorTraps::lock);
        for (auto* trap = XErrorTraps::innermost; trap != nullptr; trap = trap->outer)
            firstOnConnection = firstOnConnection && trap->display != display;
        outer = XErrorTraps::innermost;
        XErrorTraps::innermost = this;
    }

    if (firstOnConnection)
        XErrorTraps::catchAll (*this);
   #endif
}

XErrorTrap::~XErrorTrap()
{
   #if JUCE_LINUX || JUCE_BSD
    if (display == nullptr)
        return;

    syncWith (static_cast<::Display*> (display));

    if (catchesForConnection)
        XErrorTraps::putBack (*this);

    const std::lock_guard<std::mutex> locked (XErrorTraps::lock);
    XErrorTraps::innermost = outer;
   #endif
}

int XErrorTrap::errorsCaught()
{
   #if JUCE_LINUX || JUCE_BSD
    if (display != nullptr)
        syncWith (static_cast<::Display*> (display));
   #endif
    return errors;
}

void XErrorTrap::dispatchJuceMessages (const std::function<void()>& dispatch)
{
    {
        const XErrorTrap errorsOfOurs;
        dispatch();
    }

   #if JUCE_LINUX || JUCE_BSD
    // Each read may make requests, and the trap's wait bring in more: a few
    // rounds, and what is left waits for the next step.
    for (int round = 0; round < 4; ++round)
    {
        auto* display = static_cast<::Display*> (juceConnection (false));
        auto* x = juce::X11Symbols::getInstance();
        if (display == nullptr || x->xEventsQueued (display, QueuedAlready) == 0)
            return;

        const XErrorTrap errorsOfOurs (display);
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x->xConnectionNumber (display));
    }
   #endif
}
} // namespace vxm
