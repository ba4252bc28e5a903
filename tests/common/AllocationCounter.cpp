// The allocator replacement behind AllocationCounter.h, linked into every unit
// test program once. A thread that does not count only pays an atomic add a
// block, for the live-bytes figure.

#include "tests/common/AllocationCounter.h"

#if VEXMORE_COUNTS_ALLOCATIONS
 #include <malloc.h>
#endif

#if VEXMORE_COUNTS_ALLOCATIONS
// Replaces the C allocation functions for the whole program and forwards each call to glibc's own
// implementation. On the way in, a call is noted for the thread that may be counting; on the way
// out, the block's size goes into the live-bytes total and its peak, which all threads share
// through relaxed atomics.
extern "C"
{
// glibc's own entry points: calling malloc or free by name in the replacements would recurse into
// them.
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

        // The usable size, not the requested one, because free can ask for the same figure again
        // and the total balances.
        const auto bytes = (long long) malloc_usable_size (block);
        const auto live = liveBytes.fetch_add (bytes, std::memory_order_relaxed) + bytes;
        // A failed exchange reloads peak, so the loop ends once this thread has stored its figure
        // or another has stored one at least as high. With live 150 and peak 120, it stores 150.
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

    // A failed resize leaves the old block alive, so its bytes stay counted; size 0 returns null
    // with the block freed. Subtracting before taken() adds the new size keeps the old block out
    // of the peak.
    if (result != nullptr || size == 0)
        vxmtest::allocation_detail::liveBytes.fetch_sub (oldSize, std::memory_order_relaxed);

    return vxmtest::allocation_detail::taken (result);
}

void free (void* block) noexcept
{
    if (block == nullptr)
        return;

    vxmtest::allocation_detail::noteFree();
    // The size must be read while the block is still allocated.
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
