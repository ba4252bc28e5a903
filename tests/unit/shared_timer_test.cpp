// The one clock every editor timer shares: timers of different rates wake the
// machine together, a window on screen drives them with its frames and the
// clock wakes nothing of its own then, and a tick may stop, start or delete any
// timer. Real time and the real message loop throughout.

#include "qlw/utility/SharedTimer.h"
#include "tests/common/MessageLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

struct CountingTimer : qlw::SharedTimer
{
    void timerCallback() override
    {
        ++ticks;
        if (onTick != nullptr)
            onTick();
    }

    int ticks = 0;
    std::function<void()> onTick;
};

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

/** Runs the message loop for a while: the clock's own wakes arrive as messages. */
void runFor (int milliseconds)
{
    const auto end = nowMs() + milliseconds;
    while (nowMs() < end)
        vxmtest::runMessageLoop (5);
}

/** A window's frames, every `gapMs`, for `durationMs`; the widest gap seen. */
double deliverFrames (const void* source, int durationMs, int gapMs = 10)
{
    auto widestGap = 0.0;
    auto last = nowMs();
    const auto end = last + durationMs;

    while (nowMs() < end)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (gapMs));
        const auto now = nowMs();
        widestGap = std::max (widestGap, now - last);
        last = now;
        qlw::SharedTimer::frameArrived (source);
    }

    return widestGap;
}

TEST (SharedTimer, KeepsJuceTimersCalls)
{
    CountingTimer timer;
    EXPECT_FALSE (timer.isTimerRunning());
    EXPECT_EQ (timer.getTimerInterval(), 0);

    timer.startTimerHz (15);
    EXPECT_TRUE (timer.isTimerRunning());
    EXPECT_EQ (timer.getTimerInterval(), 66) << "a rate rounds its interval down, as juce::Timer's does";

    timer.startTimer (0);
    EXPECT_EQ (timer.getTimerInterval(), 1) << "the shortest interval is a millisecond";

    timer.startTimerHz (0);
    EXPECT_FALSE (timer.isTimerRunning());
    timer.stopTimer();
    EXPECT_FALSE (timer.isTimerRunning());
}

// Six polls and lights at 20 Hz and three at 10 Hz, started together as a
// window's are: each keeps its rate, and the clock wakes once for each time one
// of them is due, not once per timer.
TEST (SharedTimer, TimersOfSeveralRatesWakeTheClockTogether)
{
    std::vector<std::unique_ptr<CountingTimer>> fast, slow;
    for (int i = 0; i < 6; ++i)
        fast.push_back (std::make_unique<CountingTimer>());
    for (int i = 0; i < 3; ++i)
        slow.push_back (std::make_unique<CountingTimer>());

    for (auto& timer : fast)
        timer->startTimerHz (20);
    for (auto& timer : slow)
        timer->startTimerHz (10);

    const auto wakesBefore = qlw::SharedTimer::getClockWakeCount();
    const auto start = nowMs();
    runFor (1000);
    const auto elapsed = nowMs() - start;
    const auto wakes = qlw::SharedTimer::getClockWakeCount() - wakesBefore;

    for (auto& timer : fast)
    {
        EXPECT_GE (timer->ticks, 1);
        EXPECT_LE (timer->ticks, (int) (elapsed / 50.0) + 1) << "never two ticks for one time";
    }
    for (auto& timer : slow)
        EXPECT_LE (timer->ticks, (int) (elapsed / 100.0) + 1);

    // Nine timers each on its own would wake 150 times a second, against the 20
    // ticks of one. A busy machine adds a few wakes that find nothing due (JUCE's
    // timer thread posts again a message the loop has not taken yet: 23 wakes
    // to 19 ticks were seen), never one per timer.
    EXPECT_LE (wakes, 2 * fast.front()->ticks + 4) << "wakes " << wakes << ", ticks of one 20 Hz timer " << fast.front()->ticks;
}

// While a window on screen lends the clock its frames, the ticks ride them and
// the clock wakes nothing of its own; only the first source's frames count.
TEST (SharedTimer, OnAWindowsFramesTheClockWakesNothingOfItsOwn)
{
    int window = 0, secondWindow = 0;
    qlw::SharedTimer::addFrameSource (&window);
    qlw::SharedTimer::addFrameSource (&secondWindow);

    CountingTimer light, selector;
    light.startTimerHz (25);
    selector.startTimerHz (10);

    const auto wakesBefore = qlw::SharedTimer::getClockWakeCount();
    const auto start = nowMs();
    const auto widestGap = deliverFrames (&window, 800);
    const auto elapsed = nowMs() - start;
    runFor (100);  // nothing may have been left for the clock itself

    EXPECT_EQ (qlw::SharedTimer::getClockWakeCount(), wakesBefore);
    EXPECT_LE (light.ticks, (int) (elapsed / 40.0) + 1);
    EXPECT_LE (selector.ticks, (int) (elapsed / 100.0) + 1);

    // Frames that came as often as asked keep each timer's rate: a tick on the
    // frame nearest its time, never lost.
    if (widestGap < 20.0)
    {
        EXPECT_GE (light.ticks, (int) (elapsed / 40.0) - 1);
        EXPECT_GE (selector.ticks, (int) (elapsed / 100.0) - 1);
    }

    const auto lightTicks = light.ticks;
    deliverFrames (&secondWindow, 200);
    EXPECT_EQ (light.ticks, lightTicks) << "a second window's frames are not another clock";

    // The first window goes: the second one's frames take over.
    qlw::SharedTimer::removeFrameSource (&window);
    deliverFrames (&secondWindow, 200);
    EXPECT_GT (light.ticks, lightTicks);

    // With no window left the clock wakes on its own again.
    qlw::SharedTimer::removeFrameSource (&secondWindow);
    const auto ticksWithoutFrames = light.ticks;
    ASSERT_TRUE (vxmtest::waitFor ([&] { return light.ticks > ticksWithoutFrames + 2; }));
    EXPECT_GT (qlw::SharedTimer::getClockWakeCount(), wakesBefore);

    // And with no timer running it does not wake at all.
    light.stopTimer();
    selector.stopTimer();
    runFor (100);
    const auto wakesStopped = qlw::SharedTimer::getClockWakeCount();
    runFor (300);
    EXPECT_EQ (qlw::SharedTimer::getClockWakeCount(), wakesStopped);
}

// Ticks due together, where the first stops itself, deletes the second before
// its turn and starts a third: the deleted one never ticks, the third waits
// for its own interval, and the fourth, untouched, ticks. Run on frames, so
// that all four are due on one.
TEST (SharedTimer, ATickMayStopStartOrDeleteAnyTimer)
{
    int window = 0;
    qlw::SharedTimer::addFrameSource (&window);

    CountingTimer first, untouched, started;
    auto deleted = std::make_unique<CountingTimer>();
    auto* deletedTimer = deleted.get();

    first.onTick = [&]
    {
        first.stopTimer();
        deleted.reset();
        started.startTimer (1000);
    };

    first.startTimer (20);
    deletedTimer->startTimer (20);
    untouched.startTimer (20);

    std::this_thread::sleep_for (std::chrono::milliseconds (40));
    qlw::SharedTimer::frameArrived (&window);

    EXPECT_EQ (first.ticks, 1);
    EXPECT_FALSE (first.isTimerRunning());
    EXPECT_EQ (deleted, nullptr);
    EXPECT_EQ (untouched.ticks, 1);
    EXPECT_TRUE (started.isTimerRunning());
    EXPECT_EQ (started.ticks, 0);

    untouched.stopTimer();
    started.stopTimer();
    qlw::SharedTimer::removeFrameSource (&window);
}

// What drives the frames hears when the fastest timer changes: a 60 Hz playhead
// needs every frame, lights at 25 Hz do not.
TEST (SharedTimer, TellsWhenTheFastestRateChanges)
{
    struct Listener : qlw::SharedTimer::RateListener
    {
        void fastestRateChanged() override { rates.push_back (qlw::SharedTimer::getFastestRate()); }
        std::vector<int> rates;
    } listener;

    qlw::SharedTimer::addRateListener (listener);
    CountingTimer light, flash, playhead;
    light.startTimerHz (25);
    flash.startTimerHz (30);
    playhead.startTimerHz (60);
    light.startTimerHz (25);  // no change
    playhead.stopTimer();
    flash.stopTimer();
    light.stopTimer();
    qlw::SharedTimer::removeRateListener (listener);

    EXPECT_EQ (listener.rates, (std::vector<int> { 25, 30, 62, 30, 25, 0 }))
        << "30 Hz ticks every 33 ms and 60 Hz every 16 ms: about 30 and 62 a second";
}
} // namespace
