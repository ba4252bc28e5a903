#pragma once

#include "qlw/utility/FifoBuffer.h"

namespace qlw
{

// Pushes the mean of every block of N values into the ring.
// The block accumulators belong to the producer.
class AverageFifoBuffer : public FifoBuffer
{
public:
    explicit AverageFifoBuffer (std::uint64_t blockLength);

    void push (float value) override;

    // Starts a new block, dropping the values gathered so far.
    void reset();

private:
    std::uint64_t blockLength;
    std::uint64_t count = 0;
    float total = 0.0f;
};

} // namespace qlw
