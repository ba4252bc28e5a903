#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace qlw
{

// Single-producer, single-consumer ring of 1024 floats for handing values from one
// thread to another without locks (an audio thread to a display, for example).
//
// The consumer pops only while getNumReady() is positive. The producer must not run
// more than 1024 values ahead: a further push overwrites the oldest unread value.
class FifoBuffer
{
public:
    static constexpr std::size_t capacity = 1024;

    FifoBuffer();
    virtual ~FifoBuffer() = default;

    // Producer side.
    virtual void push (float value);

    // Consumer side. Popping an empty ring returns 0 and leaves it unchanged.
    float pop();
    std::uint64_t getNumReady() const;

private:
    std::atomic<std::uint64_t> readIndex { 0 };
    std::atomic<std::uint64_t> writeIndex { 0 };
    std::atomic<std::uint64_t> numReady { 0 };
    std::array<std::atomic<float>, capacity> slots;
};

} // namespace qlw
