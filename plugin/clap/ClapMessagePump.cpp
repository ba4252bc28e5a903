#include "plugin/clap/ClapMessagePump.h"

#include "plugin/XErrorTrap.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace juce
{
// JUCE's own Linux message queue step (juce_linux_Messaging.cpp), the same one its
// plug-in clients call from a host-driven loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace vxm::clap
{
MessagePump::MessagePump()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

MessagePump::~MessagePump()
{
    detach();
}

void MessagePump::attach (const clap_host* hostToUse, const clap_host_timer_support* timers)
{
    if (attached)
        return;

    attached = true;
    host = hostToUse;
    timerSupport = timers;

    if (timerSupport != nullptr && timerSupport->register_timer != nullptr)
        timerRegistered = timerSupport->register_timer (host, timerPeriodMs, &timer);

    if (! timerRegistered && host != nullptr && host->request_callback != nullptr)
    {
        watcherWakeUp = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
        stopWatching = false;
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        watcher = std::thread ([this] { watch(); });
    }
}

void MessagePump::detach()
{
    if (timerRegistered && timerSupport != nullptr && timerSupport->unregister_timer != nullptr)
        timerSupport->unregister_timer (host, timer);

    timerRegistered = false;
    attached = false;

    if (watcher.joinable())
    {
        stopWatching = true;
        wakeWatcher();
        watcher.join();
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        ::close (watcherWakeUp);
        watcherWakeUp = -1;
    }
}

void MessagePump::dispatchPending()
{
    // A message may run a nested loop that comes back here through the host.
    if (dispatching)
        return;

    const juce::ScopedValueSetter<bool> inDispatch (dispatching, true);
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    // Bounded, so a message that keeps re-posting itself cannot hold the host's
    // main thread; the rest waits for the next tick.
    XErrorTrap::dispatchJuceMessages ([]
    {
        for (int round = 0; round < 256; ++round)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                break;
    });
}

void MessagePump::callbackArrived()
{
    dispatchPending();
    callbackPending = false;
    wakeWatcher();
}

void MessagePump::wakeWatcher()
{
    if (watcherWakeUp < 0)
        return;

    const uint64_t one = 1;
    [[maybe_unused]] auto written = ::write (watcherWakeUp, &one, sizeof (one));
}

void MessagePump::watch()
{
    std::vector<pollfd> descriptors;

    while (! stopWatching)
    {
        // While a callback is pending only the wake-up counts: JUCE's descriptors
        // stay ready until the host's callback has dispatched what they hold.
        descriptors.clear();
        descriptors.push_back ({ watcherWakeUp, POLLIN, 0 });

        if (! callbackPending)
            for (auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
                descriptors.push_back ({ fd, POLLIN, 0 });

        // Without its own descriptor (the process ran out of them) it looks every 20 ms.
        ::poll (descriptors.data(), (nfds_t) descriptors.size(), watcherWakeUp >= 0 ? -1 : 20);

        uint64_t count = 0;
        [[maybe_unused]] auto read = ::read (watcherWakeUp, &count, sizeof (count));

        const auto ready = std::any_of (descriptors.begin() + 1, descriptors.end(),
                                        [] (const pollfd& descriptor) { return descriptor.revents != 0; });

        if (ready && ! stopWatching && ! callbackPending.exchange (true))
            host->request_callback (host);
    }
}
} // namespace vxm::clap
