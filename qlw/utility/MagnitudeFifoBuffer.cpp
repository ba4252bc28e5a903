/*
 * Keeps the largest absolute value seen and passes it to the ring once per blockLength values, so
 * -0.8 outranks 0.5.
 */
#include "qlw/utility/MagnitudeFifoBuffer.h"

#include <algorithm>
#include <cmath>

namespace qlw
{

MagnitudeFifoBuffer::MagnitudeFifoBuffer (std::uint64_t n) : blockLength (n) {}

void MagnitudeFifoBuffer::push (float value)
{
    peak = std::max (peak, std::abs (value));

    if (++count == blockLength)
    {
        FifoBuffer::push (peak);
        reset();
    }
}

void MagnitudeFifoBuffer::reset()
{
    count = 0;
    peak = 0.0f;
}

} // namespace qlw
