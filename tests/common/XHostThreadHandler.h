#pragma once

// A thread of a host's that sets an X error handler of its own around a request
// of its own that fails, and then puts back the handler it replaced, over and
// over, as a host or another plug-in may do on any thread at any time. Plain
// Xlib: the CLAP harness links no JUCE; a JUCE test includes it after JUCE,
// whose names the X macros would break. One at a time.

#include <X11/Xlib.h>

#include <atomic>
#include <thread>

namespace vxmtest
{
class XHostThreadHandler
{
public:
    /** `hostsOwn`: the process's handler now, the only one the thread should
        ever find in place. Runs `rounds` rounds, or until stopped with 0. */
    XHostThreadHandler (XErrorHandler hostsOwnHandler, int roundsToRun) : hostsOwn (hostsOwnHandler), roundsWanted (roundsToRun)
    {
        errorsOfItsOwn = 0;
        errorsOfOthers = 0;
        if (connection == nullptr)
            return;

        const auto gone = XCreateSimpleWindow (connection, DefaultRootWindow (connection), 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow (connection, gone);
        XSync (connection, False);
        itsConnection = connection;

        thread = std::thread ([this, gone]
        {
            for (int round = 0; ! stopped && (roundsWanted == 0 || round < roundsWanted); ++round)
            {
                const auto replaced = XSetErrorHandler (note);
                foreignReplaced += replaced != hostsOwn ? 1 : 0;
                XMapWindow (connection, gone);
                XSync (connection, False);
                foreignTakenBack += XSetErrorHandler (replaced) != note ? 1 : 0;
                ++rounds;
            }
            done = true;
        });
    }

    ~XHostThreadHandler()
    {
        stop();
        if (connection != nullptr)
            XCloseDisplay (connection);
        itsConnection = nullptr;
    }

    XHostThreadHandler (const XHostThreadHandler&) = delete;
    XHostThreadHandler& operator= (const XHostThreadHandler&) = delete;

    bool isRunning() const { return thread.joinable(); }
    bool isDone() const { return done; }

    void stop()
    {
        stopped = true;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> rounds { 0 };
    /** Handlers the thread found in place, or got back, that were not the ones it expected. */
    std::atomic<int> foreignReplaced { 0 }, foreignTakenBack { 0 };
    /** What its handler heard: errors of its own connection, and of others'. */
    static inline std::atomic<int> errorsOfItsOwn { 0 }, errorsOfOthers { 0 };

private:
    static int note (Display* display, XErrorEvent*)
    {
        ++(display == itsConnection.load() ? errorsOfItsOwn : errorsOfOthers);
        return 0;
    }

    static inline std::atomic<Display*> itsConnection { nullptr };

    XErrorHandler hostsOwn;
    int roundsWanted;
    Display* connection = XOpenDisplay (nullptr);
    std::atomic<bool> stopped { false }, done { false };
    std::thread thread;
};
} // namespace vxmtest
