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
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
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

// The state letter of a process or thread, and the CPU time it has used in
// clock ticks, from its /proc stat file; '?' once it has gone.
inline std::pair<char, long long> stateAndCpuOf (const std::string& statFile)
{
    char stat[1024] {};
    const auto fd = ::open (statFile.c_str(), O_RDONLY);
    if (fd < 0)
        return { '?', -1 };

    const auto length = ::read (fd, stat, sizeof (stat) - 1);
    ::close (fd);

    // "pid (name) S ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime ..."
    const std::string line (stat, (size_t) juce::jmax ((ssize_t) 0, length));
    const auto nameEnd = line.rfind (')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= line.size())
        return { '?', -1 };

    std::istringstream fields (line.substr (nameEnd + 2));
    std::string field;
    char state = '?';
    long long utime = 0, stime = 0;
    fields >> state;
    for (int skipped = 0; skipped < 10; ++skipped)
        fields >> field;
    fields >> utime >> stime;
    return { fields ? state : '?', utime + stime };
}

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

            const auto state = stateAndCpuOf ("/proc/self/task/" + std::string (task->d_name) + "/stat").first;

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

namespace killedchild
{
enum class End
{
    ran,
    stoppedOnALock,
    hung
};

// One run of `work` in a forked child. The child leaves with _exit: nothing
// of the parent's (the test runner, the message loop, the sample cache's
// thread) runs or flushes twice.
inline std::pair<ChildRun, End> runOnce (const std::function<bool()>& work, int killAt, juce::RelativeTime killAfter)
{
    int pipeEnds[2];
    if (! waitUntilOtherThreadsAreIdle() || ::pipe (pipeEnds) != 0)
        return { {}, End::ran };

    const auto pid = ::fork();

    if (pid == 0)
    {
        ::close (pipeEnds[0]);
        killAtStep = killAt;
        stepsPassed = 0;
        qlw::AtomicFile::stepObserver = countStep;
        const auto ok = work();
        [[maybe_unused]] const auto written = ::write (pipeEnds[1], &stepsPassed, sizeof (stepsPassed));
        ::_exit (ok ? 0 : 1);
    }

    ::close (pipeEnds[1]);

    if (killAfter > juce::RelativeTime())
    {
        ::usleep ((useconds_t) (killAfter.inSeconds() * 1.0e6));
        ::kill (pid, SIGKILL); // a child that has finished stays unreaped until waitpid, so this pid is still its
    }

    // The child's work reads and writes files: it runs, or waits on the disk.
    // Asleep with no CPU used for five seconds, it waits on a lock that no
    // thread of its own will ever let go; still going after two minutes, it
    // has hung in its own right.
    constexpr int lookMs = 100, stoppedAfterMs = 5000, hungAfterMs = 120000;
    ChildRun run;
    auto end = End::ran;
    pollfd toChild { pipeEnds[0], POLLIN, 0 };
    long long cpuBefore = -1;
    int stillMs = 0;

    for (int waitedMs = 0;; waitedMs += lookMs)
    {
        const auto ready = ::poll (&toChild, 1, lookMs);

        if (ready < 0 && errno == EINTR)
            continue;

        if (ready != 0)
        {
            if (ready != 1 || ::read (pipeEnds[0], &run.steps, sizeof (run.steps)) != (ssize_t) sizeof (run.steps))
                run.steps = -1;
            break;
        }

        const auto [state, cpu] = stateAndCpuOf ("/proc/" + std::to_string (pid) + "/stat");
        stillMs = state == 'S' && cpu == cpuBefore ? stillMs + lookMs : 0;
        cpuBefore = cpu;

        if (stillMs >= stoppedAfterMs || waitedMs >= hungAfterMs)
        {
            end = stillMs >= stoppedAfterMs ? End::stoppedOnALock : End::hung;
            ::kill (pid, SIGKILL);
            break;
        }
    }

    ::close (pipeEnds[0]);

    int status = 0;
    ::waitpid (pid, &status, 0);
    run.killed = WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL;
    run.succeeded = WIFEXITED (status) && WEXITSTATUS (status) == 0;
    return { run, end };
}
} // namespace killedchild

// Runs `work` in a forked child that dies by SIGKILL at step `killAt` of it
// (0: never), or `killAfter` after it started. `reset` comes before the run.
//
// Forking while the other threads are idle makes it rare, never impossible,
// that one of them holds a lock at that moment (the allocator's, JUCE's
// message queue's): one can wake just as the fork is made, as JUCE's timer
// thread does ten times a second. The child's copy of that lock is then held
// for good, and the child, which has no such thread, waits on it forever. Such
// a child is killed, and the run made again after `reset`; a child that stops
// so three times in a row, or hangs otherwise, fails the test.
inline ChildRun runInChild (const std::function<bool()>& work, int killAt, const std::function<void()>& reset = {},
                            juce::RelativeTime killAfter = juce::RelativeTime())
{
    constexpr int runs = 3;

    for (int attempt = 1;; ++attempt)
    {
        if (reset)
            reset();

        const auto [run, end] = killedchild::runOnce (work, killAt, killAfter);

        if (end == killedchild::End::ran)
            return run;

        if (end == killedchild::End::hung)
        {
            ADD_FAILURE() << "the child made no progress in 120 s (killed at step " << killAt << ")";
            return run;
        }

        if (attempt == runs)
        {
            ADD_FAILURE() << "the child slept five seconds using no CPU, in " << runs << " runs in a row (killed at step "
                          << killAt << ")";
            return run;
        }

        std::cerr << "[ killed child ] stopped on a lock held at its fork; made again" << std::endl;
    }
}

} // namespace vxmtest
