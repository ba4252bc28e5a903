#pragma once

// A child process that does real work and dies by SIGKILL at a chosen step of
// it: every step the writers announce (each chunk written, each rename, each
// removal) is counted, and the child kills itself when the count is reached.

#include "qlw/utility/AtomicFile.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vxmtest
{
namespace killedchild
{
inline int killAtStep = 0;
inline int stepsPassed = 0;

inline void countStep()
{
    if (++stepsPassed == killAtStep)
        ::kill (::getpid(), SIGKILL);
}
} // namespace killedchild

struct ChildRun
{
    bool killed = false, succeeded = false;
    int steps = -1;
};

// The process's other threads that are running or waiting on the disk, as
// "tid state" items; the idle ones (waiting on a condition, a timer or a
// socket) are left out.
inline juce::StringArray busyThreads()
{
    juce::StringArray busy;
    const auto self = std::to_string (::gettid());

    if (auto* tasks = ::opendir ("/proc/self/task"))
    {
        while (const auto* task = ::readdir (tasks))
        {
            if (task->d_name[0] == '.' || self == task->d_name)
                continue;

            char stat[512] {};
            const auto fd = ::open (("/proc/self/task/" + std::string (task->d_name) + "/stat").c_str(), O_RDONLY);
            if (fd < 0)
                continue; // it has ended meanwhile

            const auto length = ::read (fd, stat, sizeof (stat) - 1);
            ::close (fd);

            // "tid (name) S ...": the name may hold spaces and brackets.
            const std::string line (stat, (size_t) juce::jmax ((ssize_t) 0, length));
            const auto nameEnd = line.rfind (')');
            const auto state = nameEnd != std::string::npos && nameEnd + 2 < line.size() ? line[nameEnd + 2] : '?';

            if (state == 'R' || state == 'D')
                busy.add (juce::String (task->d_name) + " " + juce::String::charToString ((juce::juce_wchar) state));
        }

        ::closedir (tasks);
    }

    return busy;
}

// A fork copies the memory of every thread but runs only the caller: a thread
// that was inside a lock (the allocator's, most often a thread still ending,
// whose last steps hand its memory back) leaves the child waiting on that lock
// forever. So the fork waits until every other thread has been idle for a few
// looks in a row; a thread that stays busy ten seconds makes the fork unsafe,
// and the test fails naming it.
inline bool waitUntilOtherThreadsAreIdle()
{
    constexpr int looksInARow = 3;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 10000.0;
    juce::StringArray busy;

    for (int quiet = 0; quiet < looksInARow;)
    {
        busy = busyThreads();
        quiet = busy.isEmpty() ? quiet + 1 : 0;

        if (juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            ADD_FAILURE() << "no moment to fork: threads still busy after 10 s: " << busy.joinIntoString (", ");
            return false;
        }

        ::usleep (1000);
    }

    return true;
}

// The child leaves with _exit: nothing of the parent's (the test runner, the
// message loop, the sample cache's thread) runs or flushes twice. With
// `killAfter` the parent kills it that long after it started, wherever it is.
inline ChildRun runInChild (const std::function<bool()>& work, int killAt, juce::RelativeTime killAfter = juce::RelativeTime())
{
    int pipeEnds[2];
    if (! waitUntilOtherThreadsAreIdle() || ::pipe (pipeEnds) != 0)
        return {};

    const auto pid = ::fork();

    if (pid == 0)
    {
        ::close (pipeEnds[0]);
        killedchild::killAtStep = killAt;
        killedchild::stepsPassed = 0;
        qlw::AtomicFile::stepObserver = killedchild::countStep;
        const auto ok = work();
        [[maybe_unused]] const auto written = ::write (pipeEnds[1], &killedchild::stepsPassed, sizeof (killedchild::stepsPassed));
        ::_exit (ok ? 0 : 1);
    }

    ::close (pipeEnds[1]);

    if (killAfter > juce::RelativeTime())
    {
        ::usleep ((useconds_t) (killAfter.inSeconds() * 1.0e6));
        ::kill (pid, SIGKILL); // a child that has finished stays unreaped until waitpid, so this pid is still its
    }

    // A child that neither finishes nor dies in two minutes has hung: it is
    // killed, and the test says so rather than waiting out its time-out.
    ChildRun run;
    pollfd toChild { pipeEnds[0], POLLIN, 0 };

    auto ready = 0;
    do
        ready = ::poll (&toChild, 1, 120000);
    while (ready < 0 && errno == EINTR);

    if (ready != 1)
    {
        ::kill (pid, SIGKILL);
        ADD_FAILURE() << "the child made no progress in 120 s (killed at step " << killAt << ")";
    }
    else if (::read (pipeEnds[0], &run.steps, sizeof (run.steps)) != (ssize_t) sizeof (run.steps))
    {
        run.steps = -1;
    }

    ::close (pipeEnds[0]);

    int status = 0;
    ::waitpid (pid, &status, 0);
    run.killed = WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL;
    run.succeeded = WIFEXITED (status) && WEXITSTATUS (status) == 0;
    return run;
}

} // namespace vxmtest
