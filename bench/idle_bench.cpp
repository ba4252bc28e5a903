// What an instance costs while nothing plays and no window is open, as CPU of
// the whole process per second of wall time (so the threads JUCE runs count),
// each case measured over two seconds:
//  - "idle process": this process with its message loop waiting, the floor;
//  - "processor": a prepared VexmoreAudioProcessor on an empty document, its
//    message loop run as a host-driven loop would run it, without audio blocks:
//    what its own timers cost;
//  - "instance memory": what each of four more prepared processors adds to the
//    resident memory of the process, before any note.
// Figures are "percent of one core". The module's own message thread is
// measured through the built module by vexmore_module_bench.

#include "bench/BenchCosts.h"
#include "bench/ResidentMemory.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace juce
{
// The Linux message queue step that JUCE's plug-in message thread calls (juce_linux_Messaging.cpp).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double measureSeconds = 2.0;

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + 1.0e-6 * (double) usage.ru_utime.tv_usec
           + (double) usage.ru_stime.tv_sec + 1.0e-6 * (double) usage.ru_stime.tv_usec;
}

long contextSwitches()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

/** Runs the message loop as a host that waits on JUCE's descriptors would: the
    thread sleeps until a message arrives (JUCE's own runDispatchLoopUntil
    polls with a 1 ms sleep, so it would count the very cost measured here). */
void runMessagesFor (double seconds)
{
    struct Deadline : juce::Timer
    {
        void timerCallback() override { reached = true; stopTimer(); }
        bool reached = false;
    } deadline;

    deadline.startTimer ((int) (seconds * 1000.0));

    while (! deadline.reached)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** The process's CPU per wall second over the measuring time, while this
    thread runs the message loop or, when another thread runs it, sleeps. */
void measureIdle (benchmark::State& state, bool runMessagesHere = true)
{
    for (auto _ : state)
    {
        const auto cpuBefore = processCpuSeconds();
        const auto switchesBefore = contextSwitches();
        const auto start = std::chrono::steady_clock::now();

        if (runMessagesHere)
            runMessagesFor (measureSeconds);
        else
            std::this_thread::sleep_for (std::chrono::duration<double> (measureSeconds));

        const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.counters["percent_of_core"] = 100.0 * (processCpuSeconds() - cpuBefore) / wall;
        state.counters["switches_per_s"] = (double) (contextSwitches() - switchesBefore) / wall;
    }
}

void BM_IdleProcess (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    measureIdle (state);
}

void BM_IdleProcessor (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    VexmoreAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    runMessagesFor (0.5); // the posted start-up work
    measureIdle (state);
}
void BM_InstanceMemory (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    constexpr int instances = 4;

    // One first, so what every instance shares (fonts, the sample cache, JUCE's singletons) is there.
    VexmoreAudioProcessor first;
    first.prepareToPlay (48000.0, 256);
    runMessagesFor (0.3);

    for (auto _ : state)
    {
        const auto before = vxmbench::residentBytes();
        std::vector<std::unique_ptr<VexmoreAudioProcessor>> more;

        for (int i = 0; i < instances; ++i)
        {
            more.push_back (std::make_unique<VexmoreAudioProcessor>());
            more.back()->prepareToPlay (48000.0, 256);
        }

        runMessagesFor (0.3);
        state.counters["MB_per_instance"] = (double) (vxmbench::residentBytes() - before) / instances / 1.0e6;
    }
}
} // namespace

BENCHMARK (BM_InstanceMemory)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_IdleProcess)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_IdleProcessor)->Iterations (1)->Unit (benchmark::kMillisecond);
