#include "qlw/utility/FifoBuffer.h"

namespace qlw
{

FifoBuffer::FifoBuffer()
{
    for (auto& slot : slots)
        slot.store (0.0f, std::memory_order_relaxed);
}

void FifoBuffer::push (float value)
{
    // Only the producer moves the write index.
    const auto index = writeIndex.load (std::memory_order_relaxed);
    slots[(std::size_t) index].store (value, std::memory_order_release);
    writeIndex.store ((index + 1) % capacity, std::memory_order_relaxed);
    numReady.fetch_add (1);
}

float FifoBuffer::pop()
{
    // An unsigned count taken below zero would report 2^64 values ready.
    if (numReady.load() == 0)
        return 0.0f;

    // Only the consumer moves the read index.
    const auto index = readIndex.load (std::memory_order_relaxed);
    const auto value = slots[(std::size_t) index].load (std::memory_order_acquire);
    readIndex.store ((index + 1) % capacity, std::memory_order_relaxed);
    numReady.fetch_sub (1);
    return value;
}

std::uint64_t FifoBuffer::getNumReady() const
{
    return numReady.load();
}

} // namespace qlw
