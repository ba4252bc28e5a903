#pragma once

// Allocation counter for the tests that prove a path allocates nothing, and a
// live-bytes figure for the tests that prove memory does not grow.
//
// malloc, free and their kin are replaced in every unit test program
// (AllocationCounter.cpp is linked into each), so operator new and delete (which
// call malloc and free) and code that calls malloc directly (JUCE's HeapBlock)
// are all seen. Only a thread that counts
// (one that opened an AllocationCount, and is not inside a Pause) counts its
// allocations and frees, so a message or loader thread running meanwhile does
// not disturb the figure. The live bytes are those of every thread.
//
// To find an allocation or free, run the test with VXM_TRAP_ALLOC set under a
// debugger: the counted thread stops at it.
//
// Under AddressSanitizer or ThreadSanitizer the sanitizer owns the allocator: the
// replacement compiles to nothing and AllocationCount::available is false, so the
// tests skip their allocation checks there. liveBytes then asks the sanitizer.

#include <atomic>
#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define VEXMORE_COUNTS_ALLOCATIONS 0
 #define VEXMORE_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define VEXMORE_COUNTS_ALLOCATIONS 0
  #define VEXMORE_SANITIZER_ALLOCATOR 1
 #endif
#endif

#ifndef VEXMORE_COUNTS_ALLOCATIONS
 #define VEXMORE_COUNTS_ALLOCATIONS 1
#endif

#ifndef VEXMORE_SANITIZER_ALLOCATOR
 #define VEXMORE_SANITIZER_ALLOCATOR 0
#endif

#if VEXMORE_SANITIZER_ALLOCATOR
// The sanitizers' own figure (GCC ships no header declaring it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace vxmtest
{
namespace allocation_detail
{
    inline thread_local bool countingHere = false;
    inline std::atomic<long> allocationsSeen { 0 };
    inline std::atomic<long> freesSeen { 0 };
    inline std::atomic<long long> liveBytes { 0 };
    inline std::atomic<long long> peakLiveBytes { 0 };

    inline void trapIfAsked() noexcept
    {
        if (std::getenv ("VXM_TRAP_ALLOC") != nullptr)
            __builtin_trap();
    }

    inline void noteAllocation() noexcept
    {
        if (countingHere)
        {
            allocationsSeen.fetch_add (1, std::memory_order_relaxed);
            trapIfAsked();
        }
    }

    inline void noteFree() noexcept
    {
        if (countingHere)
        {
            freesSeen.fetch_add (1, std::memory_order_relaxed);
            trapIfAsked();
        }
    }
} // namespace allocation_detail

/** Counts the allocations and frees of the calling thread while it lives. */
struct AllocationCount
{
    /** False where a sanitizer owns the allocator and nothing is counted. */
    static constexpr bool available = VEXMORE_COUNTS_ALLOCATIONS != 0;

    AllocationCount() noexcept
    {
        allocation_detail::allocationsSeen = 0;
        allocation_detail::freesSeen = 0;
        allocation_detail::countingHere = true;
    }

    ~AllocationCount() { allocation_detail::countingHere = false; }

    AllocationCount (const AllocationCount&) = delete;
    AllocationCount& operator= (const AllocationCount&) = delete;

    /** Allocations (malloc, calloc, realloc and the aligned forms) seen so far. */
    long seen() const noexcept { return allocation_detail::allocationsSeen.load(); }
    /** Blocks given back (free of anything but null) seen so far. */
    long freed() const noexcept { return allocation_detail::freesSeen.load(); }

    /** Stops the counting thread's count while it lives, for the harness's own
        work between the calls under test. */
    struct Pause
    {
        Pause() noexcept : wasCounting (allocation_detail::countingHere) { allocation_detail::countingHere = false; }
        ~Pause() { allocation_detail::countingHere = wasCounting; }

        Pause (const Pause&) = delete;
        Pause& operator= (const Pause&) = delete;

    private:
        const bool wasCounting;
    };
};

/** The most bytes the process's live heap blocks held at once since the last
    call, beyond what they held at that call; -1 where this build cannot tell
    (under a sanitizer). The first call starts the measurement. */
inline long long heapPeakSinceLastCall() noexcept
{
#if VEXMORE_COUNTS_ALLOCATIONS
    static long long start = 0;
    const auto peak = allocation_detail::peakLiveBytes.load() - start;
    start = allocation_detail::liveBytes.load();
    allocation_detail::peakLiveBytes.store (start);
    return peak;
#else
    return -1;
#endif
}

/** Bytes held by the whole process's live heap blocks, as far as this build can
    tell; -1 where it cannot. */
inline long long liveHeapBytes() noexcept
{
#if VEXMORE_COUNTS_ALLOCATIONS
    return allocation_detail::liveBytes.load();
#elif VEXMORE_SANITIZER_ALLOCATOR
    return (long long) __sanitizer_get_current_allocated_bytes();
#else
    return -1;
#endif
}
} // namespace vxmtest
