#pragma once

// A bound on a call that must return: one that never does fails the test.

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace vxmtest
{
/** Fails the test, ending its process, should the scope not end in time: a
    call that never returns is a failure, not a wait. */
class HangGuard
{
public:
    HangGuard (std::string whatIsGuarded, std::chrono::seconds limit)
        : what (std::move (whatIsGuarded)),
          watcher ([this, limit]
                   {
                       std::unique_lock<std::mutex> guard (mutex);
                       if (! ended.wait_for (guard, limit, [this] { return done; }))
                       {
                           std::cerr << what << " did not return within " << limit.count() << " s\n";
                           std::_Exit (1);
                       }
                   })
    {
    }

    ~HangGuard()
    {
        {
            const std::lock_guard<std::mutex> guard (mutex);
            done = true;
        }
        ended.notify_all();
        watcher.join();
    }

private:
    const std::string what;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watcher;
};
} // namespace vxmtest
