#pragma once

#include "plugin/clap/ClapAbi.h"
#include "plugin/clap/ClapMessagePump.h"

#include <atomic>
#include <functional>
#include <memory>

namespace vxm::clap
{
/** Gets the instance's main-thread work done (its own hand-overs, then JUCE's
    messages) from whichever main-thread call the host makes: its timer, its
    answer to `request_callback`, or any other main-thread call after `init`.
    A host may offer timers and never answer `request_callback`, or answer it
    and offer no timers; neither alone is relied on.

    The loop starts from the first main-thread call after `init` has returned,
    never inside it: some hosts look up the plug-in's timer support only once
    `init` is over and fail a timer registered before that. */
class MainThreadDriver
{
public:
    /** Created in `init`, on the host's main thread; initialises JUCE there. */
    MainThreadDriver (const clap_host& host, const clap_host_timer_support* timerSupport,
                      std::function<void()> instanceWork);
    ~MainThreadDriver();

    /** Starts the loop (the host's timer, or the watcher for a host without one).
        Call from every main-thread call after `init`; later calls change nothing. */
    void start();

    /** Stops it, before the processor goes (main thread). */
    void stop();

    /** Asks the host for a main-thread callback unless one is already asked for
        and not yet answered. Any thread, the audio thread included. */
    void askForCallback() noexcept;

    /** The host's answer to `request_callback`. */
    void onMainThread();

    /** The host's timer; false if the timer is not ours. */
    bool onTimer (clap_id timerId);

private:
    void runWork();

    const clap_host& host;
    const clap_host_timer_support* timerSupport;
    std::function<void()> instanceWork;
    std::unique_ptr<MessagePump> pump;
    bool started = false;

    /** Set by `askForCallback` (any thread), cleared when the host answers: one
        request stands at a time, however long the host takes or if it never does. */
    std::atomic<bool> callbackAskedFor { false };
};
} // namespace vxm::clap
