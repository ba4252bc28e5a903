#pragma once

#include "plugin/clap/ClapAbi.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <atomic>
#include <thread>

namespace vxm::clap
{
/** Runs JUCE's message loop on the host's main thread for one plug-in instance,
    from the first main-thread call after `init` until `destroy`, whether or
    not an editor is open: the processor posts its own work (model registration,
    skin loading, change broadcasts, sample-load results) to the message thread.
    Messages posted before then wait for that call.

    JUCE on Linux queues messages behind file descriptors. The host's timer
    support drives the loop where the host offers it. A host without timers gets
    a watcher thread that sleeps in poll() on JUCE's descriptors and asks the host
    for a main-thread callback whenever one becomes ready; it wakes for nothing
    else but its own descriptor, written when the callback has run, when JUCE's
    set of descriptors changes and when it must stop. Either way every message is
    dispatched on the host's main thread, which JUCE then treats as its message
    thread. */
class MessagePump : private juce::LinuxEventLoopInternal::Listener
{
public:
    /** Must be created on the host's main thread; initialises JUCE for this instance. */
    MessagePump();
    ~MessagePump() override;

    /** Starts driving the loop through the host. Call from the first main-thread
        call after `init`, not from `init` itself: some hosts ask for the
        plug-in's timer support only once `init` has returned, and refuse a timer
        registered before they have it. Later calls change nothing. */
    void attach (const clap_host* host, const clap_host_timer_support* timerSupport);

    /** Stops driving it (call before the processor goes, still on the main thread). */
    void detach();

    bool isOurTimer (clap_id timerId) const noexcept { return timerRegistered && timerId == timer; }

    /** Dispatches every message that is ready. Main thread only. */
    void dispatchPending();

    /** The host's answer to a callback the watcher asked for. Main thread only. */
    void callbackArrived();

    static constexpr uint32_t timerPeriodMs = 20;

private:
    void watch();
    void wakeWatcher();
    void fdCallbacksChanged() override { wakeWatcher(); }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const clap_host* host = nullptr;
    const clap_host_timer_support* timerSupport = nullptr;
    clap_id timer = CLAP_INVALID_ID;
    bool attached = false;
    bool timerRegistered = false;

    // Watcher thread (hosts without timers): it asks for one callback at a time and
    // waits for `callbackPending` to clear before it looks at the descriptors again.
    // `watcherWakeUp` (an eventfd) ends each of its waits early.
    std::thread watcher;
    int watcherWakeUp = -1;
    std::atomic<bool> stopWatching { false };
    std::atomic<bool> callbackPending { false };
    bool dispatching = false;
};
} // namespace vxm::clap
