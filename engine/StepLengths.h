#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vxm
{
/** The name of a step length in 1/64-note ticks: 0 "Free", 1 "1/64" ... 32 "1/2";
    a length with no name gives the empty text. */
juce::String getLengthName (int ticks);

/** The lengths the sample editor offers, shortest first after "Free". */
std::vector<int> getLengthChoices();

} // namespace vxm
