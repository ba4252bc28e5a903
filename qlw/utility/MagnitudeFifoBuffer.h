#pragma once

#include "qlw/utility/FifoBuffer.h"

namespace qlw
{

// Pushes the largest absolute value of every block of N values into the ring.
// The block accumulators belong to the producer.
class MagnitudeFifoBuffer : public FifoBuffer
{
public:
    explicit MagnitudeFifoBuffer (std::uint64_t blockLength);

    void push (float value) override;

    // Starts a new block, dropping the peak gathered so far.
    void reset();

private:
    std::uint64_t blockLength;
    std::uint64_t count = 0;
    float peak = 0.0f;
};

} // namespace qlw
