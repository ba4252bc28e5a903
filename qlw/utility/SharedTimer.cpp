#include "qlw/utility/SharedTimer.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace qlw
{
namespace
{
/** Ticks due this soon run with the wake that is under way: JUCE's timer
    thread keeps time to a millisecond or two. */
constexpr double sharedWakeMs = 4.0;

/** On frames a tick runs on the frame nearest its time: half the gap between
    frames early at most, within these bounds (a first frame has no gap). */
constexpr double shortestHalfFrameMs = 1.0, longestHalfFrameMs = 10.0;

int clockWakes = 0;
int fastestRate = 0;

juce::ListenerList<SharedTimer::RateListener>& rateListeners()
{
    static juce::ListenerList<SharedTimer::RateListener> listeners;
    return listeners;
}

/** Tells the listeners when the fastest of these intervals changed. */
void noteIntervals (const std::vector<SharedTimer*>& running)
{
    auto shortestMs = 0;
    for (auto* timer : running)
        if (shortestMs == 0 || timer->getTimerInterval() < shortestMs)
            shortestMs = timer->getTimerInterval();

    // The nearest whole rate: a 30 Hz timer ticks every 33 ms.
    const auto rate = shortestMs > 0 ? juce::roundToInt (1000.0 / shortestMs) : 0;
    if (rate != std::exchange (fastestRate, rate))
        rateListeners().call ([] (SharedTimer::RateListener& listener) { listener.fastestRateChanged(); });
}
} // namespace

/** The one clock: its own juce::Timer wakes it only while timers run and no
    frame source lends it frames. Made by the first timer or source, and gone
    again once none remains, so an unloaded module leaves nothing behind. */
class SharedTimer::Clock final : private juce::Timer
{
public:
    static Clock& get()
    {
        if (instance == nullptr)
            instance = new Clock();
        return *instance;
    }

    static Clock* find() noexcept { return instance; }

    void start (SharedTimer& timer, int intervalMs)
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();

        if (! timer.isTimerRunning())
            running.push_back (&timer);

        timer.intervalMs = intervalMs;
        timer.dueMs = now + intervalMs;
        scheduleWake (now);
        noteIntervals (running);
    }

    void stop (SharedTimer& timer)
    {
        timer.intervalMs = 0;
        running.erase (std::remove (running.begin(), running.end(), &timer), running.end());
        std::replace (dueNow.begin(), dueNow.end(), &timer, static_cast<SharedTimer*> (nullptr));

        // A wake already set for this timer finds nothing due and sleeps again.
        if (running.empty())
            stopWaking();

        noteIntervals (running);
        releaseIfIdle();
    }

    void addSource (const void* source)
    {
        if (std::find (sources.begin(), sources.end(), source) == sources.end())
            sources.push_back (source);

        scheduleWake (juce::Time::getMillisecondCounterHiRes());
    }

    void removeSource (const void* source)
    {
        if (! sources.empty() && sources.front() == source)
            lastFrameMs = 0.0;

        sources.erase (std::remove (sources.begin(), sources.end(), source), sources.end());
        scheduleWake (juce::Time::getMillisecondCounterHiRes());
        releaseIfIdle();
    }

    void frame (const void* source)
    {
        if (sources.empty() || sources.front() != source)
            return;

        const auto now = juce::Time::getMillisecondCounterHiRes();
        const auto halfFrame = lastFrameMs > 0.0 ? juce::jlimit (shortestHalfFrameMs, longestHalfFrameMs, (now - lastFrameMs) / 2.0)
                                                 : shortestHalfFrameMs;
        lastFrameMs = now;
        runDue (now, halfFrame);
    }

private:
    Clock() = default;

    ~Clock() override
    {
        stopTimer();
        instance = nullptr;
    }

    void timerCallback() override
    {
        ++clockWakes;
        const auto now = juce::Time::getMillisecondCounterHiRes();
        wakeAtMs = 0.0;
        runDue (now, sharedWakeMs);

        // A tick may have stopped the last timer: the clock goes with it.
        if (! releaseIfIdle())
            scheduleWake (juce::Time::getMillisecondCounterHiRes());
    }

    void runDue (double now, double earlyMs)
    {
        // A tick that runs the message loop must not run the others again inside it.
        if (dispatching)
            return;

        const juce::ScopedValueSetter<bool> guard (dispatching, true);

        dueNow.clear();
        for (auto* timer : running)
            if (timer->dueMs <= now + earlyMs)
                dueNow.push_back (timer);

        // A tick may stop or delete a timer still in the list: stop() clears its slot.
        for (size_t i = 0; i < dueNow.size(); ++i)
        {
            auto* timer = std::exchange (dueNow[i], nullptr);
            if (timer == nullptr)
                continue;

            // The next time stays on the timer's own beat, so its rate holds,
            // unless it fell a whole interval behind (a busy or hidden window).
            timer->dueMs += timer->intervalMs;
            if (timer->dueMs <= now)
                timer->dueMs = now + timer->intervalMs;

            timer->timerCallback();
        }

        dueNow.clear();
    }

    void scheduleWake (double now)
    {
        if (! sources.empty() || running.empty())
        {
            stopWaking();
            return;
        }

        auto earliest = running.front()->dueMs;
        for (auto* timer : running)
            earliest = std::min (earliest, timer->dueMs);

        // Setting the timer again wakes JUCE's timer thread: leave a wake that
        // comes in time for the earliest tick as it is.
        if (isTimerRunning() && wakeAtMs >= now && wakeAtMs <= earliest + sharedWakeMs)
            return;

        const auto delayMs = juce::jmax (1, (int) std::ceil (earliest - now));
        wakeAtMs = now + delayMs;
        startTimer (delayMs);
    }

    void stopWaking()
    {
        wakeAtMs = 0.0;
        stopTimer();
    }

    /** Deletes the clock once nothing needs it; true when it did. */
    bool releaseIfIdle()
    {
        if (! running.empty() || ! sources.empty() || dispatching)
            return false;

        delete this;
        return true;
    }

    static Clock* instance;

    std::vector<SharedTimer*> running, dueNow;
    std::vector<const void*> sources;
    double lastFrameMs = 0.0, wakeAtMs = 0.0;
    bool dispatching = false;
};

SharedTimer::Clock* SharedTimer::Clock::instance = nullptr;

//==============================================================================
SharedTimer::~SharedTimer()
{
    stopTimer();
}

void SharedTimer::startTimer (int newIntervalMs)
{
    JUCE_ASSERT_MESSAGE_THREAD
    Clock::get().start (*this, juce::jmax (1, newIntervalMs));
}

void SharedTimer::startTimerHz (int ticksPerSecond)
{
    if (ticksPerSecond > 0)
        startTimer (1000 / ticksPerSecond);
    else
        stopTimer();
}

void SharedTimer::keepTimerHz (int ticksPerSecond)
{
    if (ticksPerSecond <= 0)
        stopTimer();
    else if (intervalMs != 1000 / ticksPerSecond)
        startTimerHz (ticksPerSecond);
}

void SharedTimer::stopTimer()
{
    if (! isTimerRunning())
        return;

    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* clock = Clock::find())
        clock->stop (*this);
    else
        intervalMs = 0;
}

void SharedTimer::addFrameSource (const void* source)
{
    Clock::get().addSource (source);
}

void SharedTimer::removeFrameSource (const void* source)
{
    if (auto* clock = Clock::find())
        clock->removeSource (source);
}

void SharedTimer::frameArrived (const void* source)
{
    if (auto* clock = Clock::find())
        clock->frame (source);
}

int SharedTimer::getClockWakeCount() noexcept
{
    return clockWakes;
}

int SharedTimer::getFastestRate() noexcept
{
    return fastestRate;
}

void SharedTimer::addRateListener (RateListener& listener)
{
    rateListeners().add (&listener);
}

void SharedTimer::removeRateListener (RateListener& listener)
{
    rateListeners().remove (&listener);
}
} // namespace qlw
