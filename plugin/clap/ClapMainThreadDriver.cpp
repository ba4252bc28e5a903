/*
 * Runs the instance's work before JUCE's messages on both the host's callback and its timer. The
 * callback also starts the pump; the timer need not, as its id is ours only once the pump has
 * registered it. Requests from several threads merge through one atomic flag.
 */
#include "plugin/clap/ClapMainThreadDriver.h"

namespace vxm::clap
{
MainThreadDriver::MainThreadDriver (const clap_host& hostToUse, const clap_host_timer_support* timers,
                                    std::function<void()> work)
    : host (hostToUse), timerSupport (timers), instanceWork (std::move (work)), pump (std::make_unique<MessagePump>())
{
}

MainThreadDriver::~MainThreadDriver()
{
    stop();
}

void MainThreadDriver::start()
{
    if (started || pump == nullptr)
        return;

    started = true;
    pump->attach (&host, timerSupport);
}

void MainThreadDriver::stop()
{
    if (pump != nullptr)
        pump->detach();
}

void MainThreadDriver::askForCallback() noexcept
{
    if (! callbackAskedFor.exchange (true) && host.request_callback != nullptr)
        host.request_callback (&host);
}

void MainThreadDriver::onMainThread()
{
    // Cleared first: work done below may need to ask again.
    callbackAskedFor = false;
    start();
    runWork();
    // Beyond dispatching, this lets the pump's watcher ask again; with dispatchPending alone it
    // would stay waiting after its first request.
    pump->callbackArrived();
}

bool MainThreadDriver::onTimer (clap_id timerId)
{
    if (! pump->isOurTimer (timerId))
        return false;

    runWork();
    pump->dispatchPending();
    return true;
}

void MainThreadDriver::runWork()
{
    if (instanceWork != nullptr)
        instanceWork();
}
} // namespace vxm::clap
