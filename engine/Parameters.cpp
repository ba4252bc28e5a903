/*
 * Hands out the five LFO members by zero-based index, so callers can loop over them.
 */
#include "engine/Parameters.h"

namespace vxm
{
Parameters::Parameters() = default;

qlw::Legacy::LFOwithParameters& Parameters::getLfo (int index) noexcept
{
    jassert (index >= 0 && index < 5);

    switch (index)
    {
        case 1: return lfo2;
        case 2: return lfo3;
        case 3: return lfo4;
        case 4: return lfo5;
        // Index 0 lands here, as does an out-of-range one where jassert compiles to nothing.
        default: return lfo1;
    }
}
} // namespace vxm
