#pragma once

// What every render benchmark records: CPU time of the benchmark's own thread
// (so a preempted run does not inflate a figure), as seconds of CPU per second
// of audio, kept by name for the tables that main prints after the runs.

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vxmbench
{
/** CPU seconds the calling thread has used so far. */
inline double threadCpuSeconds() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

/** Seconds of CPU per second of audio, by name: the least of repeated runs,
    what the work costs when nothing else competes. */
inline std::map<std::string, double>& costs()
{
    static std::map<std::string, double> table;
    return table;
}

inline void recordCost (const std::string& name, double perSecond)
{
    auto& cost = costs().try_emplace (name, perSecond).first->second;
    cost = std::min (cost, perSecond);
}

inline const double* findCost (const std::string& name)
{
    const auto found = costs().find (name);
    return found != costs().end() ? &found->second : nullptr;
}

/** Runs `work` once per iteration and gives the thread CPU seconds all took. */
template <typename Work>
double cpuSecondsOf (benchmark::State& state, Work&& work)
{
    // As the processor runs the Player: decaying tails must not fall into denormals.
    juce::ScopedNoDenormals noDenormals;
    double seconds = 0.0;

    for (auto _ : state)
    {
        const auto start = threadCpuSeconds();
        work();
        seconds += threadCpuSeconds() - start;
    }

    return seconds;
}

/** Runs `render` (which renders `samplesPerIteration` at `rate`) per iteration,
    and records and shows its cost per second of audio. */
template <typename Work>
void measure (benchmark::State& state, const std::string& name, double rate, int samplesPerIteration, Work&& render)
{
    const auto seconds = cpuSecondsOf (state, render);
    const auto perSecond = seconds / (double) state.iterations() * rate / samplesPerIteration;
    state.counters["x_realtime"] = 1.0 / perSecond;
    state.counters["ms_per_s"] = perSecond * 1000.0;
    recordCost (name, perSecond);
}

/** The summary tables, each printed by main once every benchmark has run. */
inline std::vector<std::function<void()>>& tables()
{
    static std::vector<std::function<void()>> list;
    return list;
}

struct Table
{
    explicit Table (std::function<void()> print) { tables().push_back (std::move (print)); }
};
} // namespace vxmbench
