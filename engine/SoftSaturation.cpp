#include "engine/SoftSaturation.h"

#include <cmath>

namespace vxm
{
namespace
{
    // Output samples for which a channel stays saturated after an overshoot.
    constexpr int saturationHoldSamples = 1000;
} // namespace

SoftSaturation::SoftSaturation()
    : table ([] (float x) { return std::tanh (x); }, -5.0f, 5.0f, 256)
{
}

float SoftSaturation::process (double output, int channel) noexcept
{
    auto& left = samplesLeft[channel & 1];

    if (std::abs (output) > 1.0)
        left = saturationHoldSamples;

    if (left <= 0)
        return (float) output;

    --left;
    return table.processSample ((float) output);
}

} // namespace vxm
