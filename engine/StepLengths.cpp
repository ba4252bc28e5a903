/*
 * Names step lengths counted in 1/64-note ticks, so 12 is 12/64 or "3/16", and lists the
 * selectable ones; both functions hold the same ten values and must change together.
 */
#include "engine/StepLengths.h"

namespace vxm
{
juce::String getLengthName (int ticks)
{
    switch (ticks)
    {
        case 0:  return "Free";
        case 1:  return "1/64";
        case 2:  return "1/32";
        case 4:  return "1/16";
        case 8:  return "1/8";
        case 12: return "3/16";
        case 16: return "1/4";
        case 20: return "5/16";
        case 24: return "3/8";
        case 32: return "1/2";
        default: return {};
    }
}

std::vector<int> getLengthChoices()
{
    return { 0, 1, 2, 4, 8, 12, 16, 20, 24, 32 };
}

} // namespace vxm
