/*
 * Sets JUCE up once per process, turns a non-empty finding into a message and an abort, and counts
 * inputs so callers know when to run posted messages.
 */
#include "tests/fuzz/FuzzTarget.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>

namespace vxmfuzz
{
void initialiseJuce()
{
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    (void) juceInitialiser;
}

void report (const juce::String& finding)
{
    if (finding.isEmpty())
        return;

    std::fprintf (stderr, "\n==== vexmore fuzz finding: %s\n", finding.toRawUTF8());
    std::abort();
}

bool timeToRunMessages()
{
    static int count = 0;
    return ++count % 512 == 0;
}

} // namespace vxmfuzz
