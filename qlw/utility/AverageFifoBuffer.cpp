/*
 * Adds up the incoming values and passes one mean to the ring each time blockLength of them have
 * arrived.
 */
#include "qlw/utility/AverageFifoBuffer.h"

namespace qlw
{

AverageFifoBuffer::AverageFifoBuffer (std::uint64_t n) : blockLength (n) {}

void AverageFifoBuffer::push (float value)
{
    total += value;

    if (++count == blockLength)
    {
        FifoBuffer::push (total / (float) blockLength);
        reset();
    }
}

void AverageFifoBuffer::reset()
{
    count = 0;
    total = 0.0f;
}

} // namespace qlw
