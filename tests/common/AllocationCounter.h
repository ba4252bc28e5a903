#pragma once

// Allocation counter for the tests that prove a path allocates nothing, and a
// live-bytes figure for the tests that prove memory does not grow.
//
// malloc, free and their kin are replaced for the whole test executable, so
// operator new and delete (which call malloc and free) and code that calls
// malloc directly (JUCE's HeapBlock) are all seen. Only a thread that counts
// (one that opened an AllocationCount, and is not inside a Pause) counts its
// allocations and frees, so a message or loader thread running meanwhile does
// not disturb the figure. The live bytes are those of every thread.
//
// To find an allocation or free, run the test with VXM_TRAP_ALLOC set under a
// debugger: the counted thread stops at it.
//
// Include it in exactly one source file of an executable (each unit test is one).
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
#else
 #include <malloc.h>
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

#if VEXMORE_COUNTS_ALLOCATIONS
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void* __libc_valloc (size_t);
void* __libc_pvalloc (size_t);
void __libc_free (void*);
}

namespace vxmtest::allocation_detail
{
    inline void* taken (void* block) noexcept
    {
        if (block == nullptr)
            return block;

        const auto bytes = (long long) malloc_usable_size (block);
        const auto live = liveBytes.fetch_add (bytes, std::memory_order_relaxed) + bytes;
        for (auto peak = peakLiveBytes.load (std::memory_order_relaxed);
             live > peak && ! peakLiveBytes.compare_exchange_weak (peak, live, std::memory_order_relaxed);)
        {
        }

        return block;
    }

    inline void givingBack (void* block) noexcept
    {
        if (block != nullptr)
            liveBytes.fetch_sub ((long long) malloc_usable_size (block), std::memory_order_relaxed);
    }
} // namespace vxmtest::allocation_detail

extern "C"
{
void* malloc (size_t size) noexcept
{
    vxmtest::allocation_detail::noteAllocation();
    return vxmtest::allocation_detail::taken (__libc_malloc (size));
}

void* calloc (size_t count, size_t size) noexcept
{
    vxmtest::allocation_detail::noteAllocation();
    return vxmtest::allocation_detail::taken (__libc_calloc (count, size));
}

void* realloc (void* block, size_t size) noexcept
{
    vxmtest::allocation_detail::noteAllocation();

    // Counted before the call: afterwards the old block may be gone.
    const auto oldSize = block != nullptr ? (long long) malloc_usable_size (block) : 0;
    auto* result = __libc_realloc (block, size);

    if (result != nullptr || size == 0)
        vxmtest::allocation_detail::liveBytes.fetch_sub (oldSize, std::memory_order_relaxed);

    return vxmtest::allocation_detail::taken (result);
}

void free (void* block) noexcept
{
    if (block == nullptr)
        return;

    vxmtest::allocation_detail::noteFree();
    vxmtest::allocation_detail::givingBack (block);
    __libc_free (block);
}

void* memalign (size_t alignment, size_t size) noexcept
{
    vxmtest::allocation_detail::noteAllocation();
    return vxmtest::allocation_detail::taken (__libc_memalign (alignment, size));
}

void* aligned_alloc (size_t alignment, size_t size) noexcept
{
    vxmtest::allocation_detail::noteAllocation();
    return vxmtest::allocation_detail::taken (__libc_memalign (alignment, size));
}

int posix_memalign (void** result, size_t alignment, size_t size) noexcept
{
    vxmtest::allocation_detail::noteAllocation();
    *result = vxmtest::allocation_detail::taken (__libc_memalign (alignment, size));
    return *result != nullptr ? 0 : 12; // ENOMEM
}

void* valloc (size_t size) noexcept
{
    vxmtest::allocation_detail::noteAllocation();
    return vxmtest::allocation_detail::taken (__libc_valloc (size));
}

void* pvalloc (size_t size) noexcept
{
    vxmtest::allocation_detail::noteAllocation();
    return vxmtest::allocation_detail::taken (__libc_pvalloc (size));
}
}
#endif
