#pragma once

// How often a thread has woken: the times it gave up its core to wait
// (voluntary switches). A thread pre-empted on a busy core is switched out
// too, but that counts the machine's other work, not the thread's wake-ups.

#include <fstream>
#include <string>

namespace vxmtest
{
/** The voluntary switches of one thread, from its folder below /proc/self/task
    (0 once it has ended). */
inline long voluntarySwitchesOf (const std::string& taskFolder)
{
    std::ifstream status (taskFolder + "/status");
    const std::string key = "voluntary_ctxt_switches:";

    for (std::string line; std::getline (status, line);)
        if (line.compare (0, key.size(), key) == 0)
            return std::stol (line.substr (key.size()));

    return 0;
}
} // namespace vxmtest
