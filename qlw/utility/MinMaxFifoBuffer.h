#pragma once

#include "qlw/utility/FifoBuffer.h"

#include <utility>

namespace qlw
{

// Pushes the smallest and largest value of every block of N values into two rings,
// for drawing a signal as min/max bars. Both start each block at 0, so a block of
// only positive values reports a minimum of 0 (and only negative ones a maximum of 0).
// The block accumulators belong to the producer.
class MinMaxFifoBuffer
{
public:
    explicit MinMaxFifoBuffer (std::uint64_t blockLength);

    void push (float value);

    // (minimum, maximum) of the oldest unread block.
    std::pair<float, float> pop();
    std::uint64_t getNumReady() const;

    // Starts a new block, dropping the values gathered so far.
    void reset();

private:
    std::uint64_t blockLength;
    std::uint64_t count = 0;
    float maximum = 0.0f;
    float minimum = 0.0f;
    FifoBuffer minima;
    FifoBuffer maxima;
};

} // namespace qlw
