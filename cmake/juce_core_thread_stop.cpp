// JUCE's core module, compiled in place of its own unit (juce_core.cpp) for one
// change to Thread::stopThread, which every thread of the module goes through
// when it is stopped: ours, and JUCE's own (the timer thread, a TimeSliceThread
// such as the file browser's, a ThreadPool's).
//
// In JUCE 7.0.5 stopThread asks the thread to exit, waits for at most the time
// its caller gives, and then kills the thread: the thread is cancelled, and its
// forced unwind passes through code that catches every exception and does not
// rethrow it, so the host aborts. A machine busy enough not to run a thread
// within the timer thread's four seconds or a TimeSliceThread's two is a host
// rendering a large project. Here stopThread asks the same, then waits for the
// thread's end however long that takes, and never kills it: every thread the
// module runs checks threadShouldExit often and ends soon once it is run.
//
// JUCE's unit is read from a copy made by the configure step, whose
// threads/juce_Thread.cpp lacks the function below; the step stops when JUCE's
// text of it changes (cmake/VexmoreJuceReplacedText.cmake). The Thread class is
// JUCE's, as its header declares it for every unit that uses it.
//
// The function below is JUCE's (juce_core is under the ISC licence: Copyright
// (c) 2022 - Raw Material Software Limited; permission to use, copy, modify
// and distribute for any purpose with or without fee is granted provided that
// the copyright notice and this permission notice appear in all copies;
// provided "as is" without any warranty), with that change.

#include VEXMORE_JUCE_MODULE_UNIT

namespace juce
{
// The time-out is the caller's guess at how long the thread takes to end, past
// which JUCE killed it; here it is not a limit, so it goes unread. That holds for
// 0 too, which in JUCE meant "kill it unless it has already ended": no caller in
// JUCE 7.0.5 passes 0 itself, and those that pass their own caller's time-out
// (ThreadWithProgressWindow, InterprocessConnection::disconnect, the analytics
// destination) go on to delete what the thread uses once stopThread returns. A
// stopThread that returned with the thread still running would let them, so it
// waits as for any other time-out.
bool Thread::stopThread (int /*timeOutMilliseconds*/)
{
    // agh! You can't stop the thread that's calling this method! How on earth
    // would that work??
    jassert (getCurrentThreadId() != getThreadId());

    const ScopedLock sl (startStopLock);

    if (isThreadRunning())
    {
        signalThreadShouldExit();
        notify();

        // A thread asked to stop itself cannot wait for its own end, which comes
        // once its run() returns: JUCE killed it once the time-out had passed.
        if (getCurrentThreadId() == getThreadId())
            return false;

        waitForThreadToExit (-1);
    }

    return true;
}
} // namespace juce
