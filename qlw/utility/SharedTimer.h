#pragma once

#include <juce_events/juce_events.h>

namespace qlw
{
/** A message-thread timer with juce::Timer's calls, whose ticks all come from
    one clock shared by every SharedTimer in the process.

    A window's lights, selectors, polls and animations each keep their own
    rate, but wake the machine together: the clock sleeps until the earliest
    tick is due and then runs every tick due within a few milliseconds. While
    a window on screen lends the clock its frames (addFrameSource), the ticks
    run on those frames, which the window system makes anyway, and the clock
    wakes nothing of its own. With no timer running, nothing wakes at all.

    A tick may come a little before or after its time, never twice for one
    time, and a timer keeps its rate over many ticks. As with juce::Timer, the
    first tick comes an interval after the start and starting a running timer
    starts its interval again. Any tick may start, stop or delete any timer,
    its own included. Message thread only. */
class SharedTimer
{
public:
    SharedTimer() = default;
    virtual ~SharedTimer();

    virtual void timerCallback() = 0;

    void startTimer (int intervalMs);
    void startTimerHz (int ticksPerSecond);
    void stopTimer();

    /** Runs the timer at this rate: starts it, or changes the rate of a running
        one; a timer already at this rate keeps its beat (startTimerHz would
        start its interval again). */
    void keepTimerHz (int ticksPerSecond);

    /** How often a window's polls look for a change while nothing on it moves:
        a value the host or the audio thread changed shows within this. */
    static constexpr int stillTicksPerSecond = 10;

    bool isTimerRunning() const noexcept { return intervalMs > 0; }
    int getTimerInterval() const noexcept { return intervalMs; }

    /** A window on screen offers its frame callbacks: while any source is
        added, the clock runs on the frames of one of them (the first added
        that remains) and its own waking stops. Remove a source before its
        frames stop coming. */
    static void addFrameSource (const void* source);
    static void removeFrameSource (const void* source);
    /** Called by a source on each of its frames; other sources' frames are ignored. */
    static void frameArrived (const void* source);

    /** How often the clock has woken on its own so far (not on frames): what
        the timers cost the machine beyond the frames a window makes anyway. */
    static int getClockWakeCount() noexcept;

    /** Ticks per second of the fastest timer running now (0 with none): what
        the frames that drive the clock must keep up with. */
    static int getFastestRate() noexcept;

    /** Told on the message thread whenever the fastest rate changes. */
    struct RateListener
    {
        virtual ~RateListener() = default;
        virtual void fastestRateChanged() = 0;
    };
    static void addRateListener (RateListener&);
    static void removeRateListener (RateListener&);

private:
    class Clock;
    friend class Clock;

    int intervalMs = 0;
    double dueMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (SharedTimer)
};
} // namespace qlw
