#include "qlw/utility/MinMaxFifoBuffer.h"

#include <algorithm>

namespace qlw
{

MinMaxFifoBuffer::MinMaxFifoBuffer (std::uint64_t n) : blockLength (n) {}

void MinMaxFifoBuffer::push (float value)
{
    maximum = std::max (maximum, value);
    minimum = std::min (minimum, value);

    if (++count == blockLength)
    {
        // The consumer counts the minima: the maximum goes in first so that a
        // block it sees as ready is complete in both rings.
        maxima.push (maximum);
        minima.push (minimum);
        reset();
    }
}

std::pair<float, float> MinMaxFifoBuffer::pop()
{
    const auto low = minima.pop();
    const auto high = maxima.pop();
    return { low, high };
}

std::uint64_t MinMaxFifoBuffer::getNumReady() const
{
    return minima.getNumReady();
}

void MinMaxFifoBuffer::reset()
{
    count = 0;
    maximum = 0.0f;
    minimum = 0.0f;
}

} // namespace qlw
