#pragma once

// The frame every fuzz executable shares: JUCE set up once per process, one
// processor for all inputs, and a finding turned into a crash libFuzzer keeps.

#include "tests/fuzz/FuzzChecks.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace vxmfuzz
{
inline void initialiseJuce()
{
    // Lives until the process ends: libFuzzer leaves through exit().
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    (void) juceInitialiser;
}

inline ProcessorRig& getRig()
{
    initialiseJuce();
    static auto* rig = new ProcessorRig();
    return *rig;
}

/** Lets posted messages (sample load errors, parameter timers) run now and
    then, between checks, so nothing piles up over millions of inputs. */
inline void runMessagesNowAndThen (ProcessorRig& rig)
{
    static int count = 0;
    if (++count % 512 == 0)
        rig.runMessageLoop (1);
}

inline void report (const Finding& finding)
{
    if (finding.isEmpty())
        return;

    std::fprintf (stderr, "\n==== vexmore fuzz finding: %s\n", finding.toRawUTF8());
    std::abort();
}

} // namespace vxmfuzz
