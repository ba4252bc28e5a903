#include "plugin/clap/ClapMessagePump.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <poll.h>

#include <chrono>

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
        stopWatching = false;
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
        watcher.join();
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
    for (int round = 0; round < 256; ++round)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            break;
}

void MessagePump::callbackArrived()
{
    dispatchPending();
    callbackPending = false;
}

void MessagePump::watch()
{
    using namespace std::chrono_literals;
    std::vector<pollfd> descriptors;

    while (! stopWatching)
    {
        if (callbackPending)
        {
            std::this_thread::sleep_for (5ms);
            continue;
        }

        descriptors.clear();
        for (auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            descriptors.push_back ({ fd, POLLIN, 0 });

        if (descriptors.empty())
        {
            std::this_thread::sleep_for (20ms);
            continue;
        }

        if (::poll (descriptors.data(), (nfds_t) descriptors.size(), 20) > 0 && ! stopWatching)
        {
            callbackPending = true;
            host->request_callback (host);
        }
    }
}
} // namespace vxm::clap
