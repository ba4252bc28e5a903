#include "engine/SoftSaturation.h"

#include <cmath>

namespace vxm
{
namespace
{
const juce::dsp::LookupTableTransform<float>& tanhTable()
{
    // Every voice reads the same curve: an instance makes 64 voices, and building
    // a table for each was a fifth of what constructing an instance cost.
    static const juce::dsp::LookupTableTransform<float> table ([] (float x) { return std::tanh (x); }, -5.0f, 5.0f, 256);
    return table;
}
} // namespace

SoftSaturation::SoftSaturation()
    : table (&tanhTable())
{
}

} // namespace vxm
