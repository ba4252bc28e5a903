#pragma once

// A child process that does real work and dies by SIGKILL at a chosen step of
// it: every step the writers announce (each chunk written, each rename, each
// removal) is counted, and the child kills itself when the count is reached.

#include "qlw/utility/AtomicFile.h"

#include <juce_core/juce_core.h>

#include <csignal>
#include <functional>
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

// The child leaves with _exit: nothing of the parent's (the test runner, the
// message loop, the sample cache's thread) runs or flushes twice. With
// `killAfter` the parent kills it that long after it started, wherever it is.
inline ChildRun runInChild (const std::function<bool()>& work, int killAt, juce::RelativeTime killAfter = juce::RelativeTime())
{
    int pipeEnds[2];
    if (::pipe (pipeEnds) != 0)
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

    ChildRun run;
    if (::read (pipeEnds[0], &run.steps, sizeof (run.steps)) != (ssize_t) sizeof (run.steps))
        run.steps = -1;
    ::close (pipeEnds[0]);

    int status = 0;
    ::waitpid (pid, &status, 0);
    run.killed = WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL;
    run.succeeded = WIFEXITED (status) && WEXITSTATUS (status) == 0;
    return run;
}

} // namespace vxmtest
