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
/** The open traps, innermost first, and the handler from before the first. The
    handler is the process's, so the traps are too: a host's thread with an
    error on a connection of its own reads them while the message thread opens
    or closes one. */
struct XErrorTraps
{
    static inline std::mutex lock;
    static inline XErrorTrap* innermost = nullptr;
    static inline XErrorHandler handlerBefore = nullptr;

    static int catchError (::Display* display, XErrorEvent* error)
    {
        XErrorHandler forward = nullptr;
        {
            const std::lock_guard<std::mutex> locked (lock);
            for (auto* trap = innermost; trap != nullptr; trap = trap->outer)
            {
                if (trap->display == display)
                {
                    ++trap->errors;
                    return 0;
                }
            }
            forward = handlerBefore;
        }

        return forward != nullptr ? forward (display, error) : 0;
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

    {
        const std::lock_guard<std::mutex> locked (XErrorTraps::lock);
        outer = XErrorTraps::innermost;
        XErrorTraps::innermost = this;
    }

    if (outer == nullptr)
    {
        const auto before = juce::X11Symbols::getInstance()->xSetErrorHandler (XErrorTraps::catchError);
        const std::lock_guard<std::mutex> locked (XErrorTraps::lock);
        XErrorTraps::handlerBefore = before;
    }
   #endif
}

XErrorTrap::~XErrorTrap()
{
   #if JUCE_LINUX || JUCE_BSD
    if (display == nullptr)
        return;

    syncWith (static_cast<::Display*> (display));

    XErrorHandler restore = nullptr;
    {
        const std::lock_guard<std::mutex> locked (XErrorTraps::lock);
        XErrorTraps::innermost = outer;
        restore = XErrorTraps::handlerBefore;
    }

    if (outer == nullptr)
    {
        // Whoever replaced the handler meanwhile keeps theirs.
        auto* x = juce::X11Symbols::getInstance();
        if (const auto replaced = x->xSetErrorHandler (restore); replaced != XErrorTraps::catchError)
            x->xSetErrorHandler (replaced);
    }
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
