// JUCE's VST3 client, compiled here in place of the copy juce_add_plugin
// would compile, for two changes on Linux to the message thread the client runs
// while no editor is attached to a host's run loop:
//
// - It does not connect to the X server when it starts. The client starts that
//   thread when a host makes the first instance, and the thread opened the
//   display at once (":0.0" when DISPLAY is unset), although no editor may ever
//   be made: a host rendering on a machine without a display, or whose display
//   goes away, had the module connect to a server it never needed and die with
//   it. The X connection is now made on first use, when the first editor
//   creates its window; the message thread runs JUCE's messages as before and
//   picks up the display's events from then on.
//
// - It sleeps until there is work instead of polling. JUCE's loop looks at its
//   descriptors and, finding nothing, sleeps 1 ms: about 900 wake-ups a second
//   and several percent of a core for a host that holds the plug-in idle. The
//   thread now waits in poll() on JUCE's descriptors (the message queue, the
//   display once open), which every posted message, timer tick and
//   MessageManagerLock wakes, plus a descriptor of its own written when the
//   thread is told to stop and when the set of JUCE's descriptors changes.
//   It does not call JUCE's own blocking step, dispatchNextMessageOnSystemQueue
//   (false): that polls while holding the run loop's lock, which the host's
//   thread needs (getRegisteredFds) when it attaches an editor to its run loop,
//   before it stops this thread. A host that drives the loop itself still gets
//   the non-blocking step, so it returns when nothing is pending.
//
// And one change to the editor's thread, the host's, where the host's run loop
// hands JUCE a ready descriptor: what JUCE does there (its timers, painting,
// the display's events) runs in an X error trap. The host may destroy its
// window, and the editor's inside it, before it tells the editor; JUCE's
// requests on it then fail (asking for the window tree as the keyboard focus
// leaves, for one), and the error reached the host's own handler, which may
// end the host.
//
// The changes are made by renaming names with macros, which would silently
// stop matching after a change to JUCE's client: the configure step checks that
// the client still holds the text they rename (cmake/VexmoreVst3ClientTokens.cmake).

#include <juce_core/system/juce_TargetPlatform.h>

#if JUCE_LINUX || JUCE_BSD
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
 #include <juce_gui_basics/juce_gui_basics.h>
 #include "juce_events/native/juce_linux_EventLoopInternal.h"

 #include "plugin/XErrorTrap.h"

namespace juce
{
/** Stands in for the window system where the client's message thread starts:
    asking for it there opens nothing. Everything else still reaches the real one. */
struct WindowSystemOnFirstUse
{
    static void getInstance() noexcept {}
};

/** Takes the place of JUCE's message step in the client's message thread and
    host-driven loop; see the top of this file. */
bool dispatchNextMessageOrWait (bool returnIfNoPendingMessages);

/** JUCE's event loop as the client sees it: the host's run loop hands it a
    ready descriptor inside an X error trap. */
struct ErrorSafeEventLoop : LinuxEventLoopInternal
{
    static void invokeEventLoopCallbackForFd (int fd)
    {
        vxm::XErrorTrap::dispatchJuceMessages ([fd] { LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd); });
    }
};
} // namespace juce

 // Only the client's code below sees these names; JUCE's own headers were read above.
 #define XWindowSystem WindowSystemOnFirstUse
 #define dispatchNextMessageOnSystemQueue dispatchNextMessageOrWait
 #define LinuxEventLoopInternal ErrorSafeEventLoop
#endif

#include <juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp>

#if JUCE_LINUX || JUCE_BSD
 #undef XWindowSystem
 #undef dispatchNextMessageOnSystemQueue
 #undef LinuxEventLoopInternal

 #include <poll.h>
 #include <sys/eventfd.h>
 #include <unistd.h>

namespace juce
{
// JUCE's own step (juce_linux_Messaging.cpp): dispatches what is ready, or returns false.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);

namespace
{
/** Wakes the plug-in message thread out of its wait. There is one such thread
    at a time; this outlives every one of them (it goes with the module), so a
    late notice from another thread never reaches a dead object. */
class MessageThreadWakeUp final : private Thread::Listener,
                                  private LinuxEventLoopInternal::Listener
{
public:
    static MessageThreadWakeUp& get()
    {
        static MessageThreadWakeUp wakeUp;
        return wakeUp;
    }

    /** False when the descriptor could not be made (the process is out of
        them): the thread then keeps JUCE's own polling loop. */
    bool canWake() const noexcept { return wakeFd >= 0; }

    /** Runs JUCE's messages on `thread` until it is told to stop. The listeners
        are added and removed on this thread, while the one that starts or stops
        it waits for it. */
    void runMessagesUntilStopped (Thread& thread)
    {
        thread.addListener (this);
        LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);

        while (! thread.threadShouldExit())
            if (! dispatchNextMessageOnSystemQueue (true))
                waitForWork();

        LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        thread.removeListener (this);
    }

private:
    MessageThreadWakeUp() = default;
    ~MessageThreadWakeUp() override
    {
        if (wakeFd >= 0)
            ::close (wakeFd);
    }

    void wake()
    {
        const uint64_t one = 1;
        [[maybe_unused]] auto written = ::write (wakeFd, &one, sizeof (one));
    }

    void exitSignalSent() override     { wake(); }
    void fdCallbacksChanged() override { wake(); }

    void waitForWork()
    {
        // The set is read afresh each time: the display's descriptor joins it
        // when the first editor opens. A change after this read wakes the wait.
        descriptors.clear();
        descriptors.push_back ({ wakeFd, POLLIN, 0 });

        for (auto fd : LinuxEventLoopInternal::getRegisteredFds())
            descriptors.push_back ({ fd, POLLIN, 0 });

        ::poll (descriptors.data(), (nfds_t) descriptors.size(), -1);

        uint64_t count = 0;
        [[maybe_unused]] auto read = ::read (wakeFd, &count, sizeof (count));
    }

    const int wakeFd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::vector<pollfd> descriptors;
};
} // namespace

bool dispatchNextMessageOrWait (bool returnIfNoPendingMessages)
{
    // The client's thread calls this in a loop until it is told to stop; the
    // whole loop runs here, so the 1 ms sleep after a false return never comes.
    auto* thread = dynamic_cast<MessageThread*> (Thread::getCurrentThread());

    if (thread != nullptr && MessageThreadWakeUp::get().canWake())
    {
        MessageThreadWakeUp::get().runMessagesUntilStopped (*thread);
        return true;
    }

    return dispatchNextMessageOnSystemQueue (returnIfNoPendingMessages);
}
} // namespace juce
#endif
