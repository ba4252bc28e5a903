#include "engine/SoftSaturation.h"

#include <cmath>

namespace vxm
{
SoftSaturation::SoftSaturation()
    : table ([] (float x) { return std::tanh (x); }, -5.0f, 5.0f, 256)
{
}

} // namespace vxm
