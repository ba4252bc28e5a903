#pragma once

// Allocation counter for the tests that prove a path allocates nothing.
//
// malloc and its kin are replaced for the whole test executable, so operator new
// (which calls malloc) and code that calls malloc directly (JUCE's HeapBlock) are
// both seen. Only the thread that opened an AllocationCount counts, so a message
// or loader thread running meanwhile does not disturb the figure.
//
// To find an allocation, run the test with VXM_TRAP_ALLOC set under a debugger:
// the counted thread stops at the allocation.
//
// Include it in exactly one source file of an executable (each unit test is one).
// Under AddressSanitizer or ThreadSanitizer the sanitizer owns the allocator: the
// replacement compiles to nothing and AllocationCount::available is false, so the
// tests skip their allocation checks there.

#include <atomic>
#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define VEXMORE_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define VEXMORE_COUNTS_ALLOCATIONS 0
 #endif
#endif

#ifndef VEXMORE_COUNTS_ALLOCATIONS
 #define VEXMORE_COUNTS_ALLOCATIONS 1
#endif

namespace vxmtest
{
namespace allocation_detail
{
    inline thread_local bool countingHere = false;
    inline std::atomic<long> allocationsSeen { 0 };

    inline void noteAllocation() noexcept
    {
        if (countingHere)
        {
            allocationsSeen.fetch_add (1, std::memory_order_relaxed);

            if (std::getenv ("VXM_TRAP_ALLOC") != nullptr)
                __builtin_trap();
        }
    }
} // namespace allocation_detail

/** Counts the allocations of the calling thread while it lives. */
struct AllocationCount
{
    /** False where a sanitizer owns the allocator and nothing is counted. */
    static constexpr bool available = VEXMORE_COUNTS_ALLOCATIONS != 0;

    AllocationCount() noexcept
    {
        allocation_detail::allocationsSeen = 0;
        allocation_detail::countingHere = true;
    }

    ~AllocationCount() { allocation_detail::countingHere = false; }

    AllocationCount (const AllocationCount&) = delete;
    AllocationCount& operator= (const AllocationCount&) = delete;

    long seen() const noexcept { return allocation_detail::allocationsSeen.load(); }
};
} // namespace vxmtest

#if VEXMORE_COUNTS_ALLOCATIONS
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);

void* malloc (size_t size) noexcept
{
    vxmtest::allocation_detail::noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size) noexcept
{
    vxmtest::allocation_detail::noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* block, size_t size) noexcept
{
    vxmtest::allocation_detail::noteAllocation();
    return __libc_realloc (block, size);
}

void* memalign (size_t alignment, size_t size) noexcept
{
    vxmtest::allocation_detail::noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size) noexcept
{
    vxmtest::allocation_detail::noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size) noexcept
{
    vxmtest::allocation_detail::noteAllocation();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : 12; // ENOMEM
}
}
#endif
