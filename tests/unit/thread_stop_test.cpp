// Stopping a thread of the module, JUCE's own included: the stop waits for the
// thread's end however long a busy machine keeps it from running, past any
// time-out its caller gives, and never kills it. JUCE 7.0.5 killed it once the
// time-out had passed; the killed thread's unwind was swallowed on its way out
// and the host aborted.

#include "tests/common/CapturedLog.h"
#include "tests/common/HangGuard.h"
#include "tests/common/ThreadWakeUps.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace
{
using vxmtest::CapturedLog;

/** Work that takes no notice of a stop until the test lets it go, as a
    thread a busy machine does not run looks to the thread stopping it. */
struct HeldWork
{
    void run()
    {
        entered.signal();
        release.wait (-1);
        ended = true;
    }

    juce::WaitableEvent entered, release;
    std::atomic<bool> ended { false };
};

struct HeldThread final : juce::Thread
{
    explicit HeldThread (HeldWork& w) : juce::Thread ("held thread"), work (w) {}
    void run() override { work.run(); }
    HeldWork& work;
};

struct HeldClient final : juce::TimeSliceClient
{
    explicit HeldClient (HeldWork& w) : work (w) {}
    int useTimeSlice() override
    {
        work.run();
        return -1;
    }
    HeldWork& work;
};

/** The folder below /proc/self/task of the thread that calls it. */
std::string taskFolderOfThisThread()
{
    return "/proc/self/task/" + std::to_string ((long) ::syscall (SYS_gettid));
}

/** Lets held work go once the thread stopping it has waited past the time-out
    it gave, where JUCE 7.0.5 kills, and looked at the time after: JUCE's wait
    sleeps two milliseconds at a time and looks at the time each time it
    wakes, so once the stopping thread has gone to sleep a time-out's worth of
    times since it asked the thread to exit, and twice more (and twice again
    for a lock it may wait on as it asks), it has seen the time-out pass and
    gone on waiting. Counted in the stopping thread's own sleeps, the hold
    lasts as long as a busy machine takes to show that. It gives up once the
    stop has returned without it. */
class ReleaseAfterTheTimeOut final : juce::Thread::Listener
{
public:
    ReleaseAfterTheTimeOut (HeldWork& work, juce::Thread& stopped, int timeOutMs)
        : thread (stopped),
          releaser ([this, &work, timeOutMs]
                    {
                        while (! stopReturned && ! stopAsked.wait (1)) {}

                        while (! stopReturned
                               && vxmtest::voluntarySwitchesOf (stoppingThread) < sleepsAtTheStop + timeOutMs / 2 + 4)
                            std::this_thread::sleep_for (std::chrono::milliseconds (1));

                        released = ! stopReturned;
                        work.release.signal();
                    })
    {
        thread.addListener (this);
    }

    ~ReleaseAfterTheTimeOut() override
    {
        if (releaser.joinable())
            releasedBeforeTheStopReturned();
    }

    /** Called once the stop has returned; true when the work was let go first. */
    bool releasedBeforeTheStopReturned()
    {
        stopReturned = true;
        releaser.join();

        // A stop that never asked left the thread, and this listener on it.
        if (! stopAsked.wait (0))
            thread.removeListener (this);

        return released;
    }

private:
    // On the stopping thread, as it asks the thread to exit: it is about to wait.
    void exitSignalSent() override
    {
        thread.removeListener (this); // a TimeSliceThread is deleted by its stop
        stoppingThread = taskFolderOfThisThread();
        sleepsAtTheStop = vxmtest::voluntarySwitchesOf (stoppingThread);
        stopAsked.signal();
    }

    juce::Thread& thread;
    std::string stoppingThread;
    long sleepsAtTheStop = 0;
    juce::WaitableEvent stopAsked { true }; // stays signalled once the stop asked
    std::atomic<bool> stopReturned { false }, released { false };
    std::thread releaser;
};

/** A thread doing held work, and what stops it: true when the stop says the
    thread ended. */
struct StartedThread
{
    juce::Thread& thread;
    std::function<bool()> stop;
};

TEST (ThreadStop, AThreadThatTakesNoNoticeOfTheStopPastItsTimeOutIsWaitedForAndNotKilled)
{
    struct Case
    {
        const char* thread;
        int timeOutMs; // JUCE's time-out, after which JUCE 7.0.5 kills
        std::function<StartedThread (HeldWork&)> start;
    };

    const auto stoppedAfter = [] (int timeOutMs)
    {
        return [timeOutMs] (HeldWork& work)
        {
            auto thread = std::make_shared<HeldThread> (work);
            EXPECT_TRUE (thread->startThread());
            return StartedThread { *thread, [thread, timeOutMs]
                                   { return thread->stopThread (timeOutMs) && ! thread->isThreadRunning(); } };
        };
    };

    const Case cases[] = {
        { "a thread stopped with a time-out of 20 ms", 20, stoppedAfter (20) },
        // "Don't wait" in JUCE: with no kill, it waits as well.
        { "a thread stopped with a time-out of 0", 0, stoppedAfter (0) },
        // JUCE's own, whose destructor stops it with a time-out of two
        // seconds: a file browser's ends so.
        { "JUCE's TimeSliceThread, deleted in a client's slice", 2000, [] (HeldWork& work)
          {
              auto client = std::make_shared<HeldClient> (work);
              auto thread = std::make_shared<juce::TimeSliceThread> ("held time-slice thread");
              thread->addTimeSliceClient (client.get());
              EXPECT_TRUE (thread->startThread());
              return StartedThread { *thread, [client, thread]() mutable
                                     {
                                         thread.reset();
                                         return true;
                                     } };
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.thread);
        const CapturedLog log;
        HeldWork work;
        const auto started = c.start (work);
        work.entered.wait (-1);

        bool stopped = false;
        bool releasedFirst = false;
        {
            // A stop that never ends fails here, whatever the machine's load.
            const vxmtest::HangGuard guard (std::string ("stopping ") + c.thread, std::chrono::seconds (300));
            ReleaseAfterTheTimeOut release (work, started.thread, c.timeOutMs);
            stopped = started.stop();
            releasedFirst = release.releasedBeforeTheStopReturned();
        }

        EXPECT_TRUE (releasedFirst) << "the stop returned while its thread was held";
        EXPECT_TRUE (stopped) << "the stop did not say the thread ended";
        EXPECT_TRUE (work.ended.load()) << "the stop returned before the thread's work ended";
        EXPECT_FALSE (log.getText().contains ("killing thread")) << log.getText();
    }
}

TEST (ThreadStop, AThreadThatStopsItselfIsAskedToExitAndEndsOnceItsRunReturns)
{
    // It cannot wait for its own end, which comes after the stop returns:
    // the stop tells it to exit and says it has not ended.
    struct StoppingItself final : juce::Thread
    {
        StoppingItself() : juce::Thread ("stopping itself") {}

        void run() override
        {
            stopResult = stopThread (20);
            askedToExit = threadShouldExit();
        }

        std::atomic<bool> stopResult { true }, askedToExit { false };
    };

    const CapturedLog log;
    StoppingItself thread;
    ASSERT_TRUE (thread.startThread());
    {
        const vxmtest::HangGuard guard ("the thread that stops itself", std::chrono::seconds (300));
        EXPECT_TRUE (thread.waitForThreadToExit (-1));
    }

    EXPECT_FALSE (thread.stopResult.load());
    EXPECT_TRUE (thread.askedToExit.load());
    EXPECT_FALSE (log.getText().contains ("killing thread")) << log.getText();
}
} // namespace
