#pragma once

// The memory the system has given this process, as the benchmarks that watch
// memory read it.

#include <unistd.h>

#include <fstream>

namespace vxmbench
{
/** Resident bytes of this process, from /proc/self/statm. */
inline long long residentBytes()
{
    long long pages = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> pages >> resident;
    return resident * (long long) sysconf (_SC_PAGESIZE);
}
} // namespace vxmbench
