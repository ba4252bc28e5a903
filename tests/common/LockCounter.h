#pragma once

// Lock counter for the tests that prove a thread takes no lock.
//
// The POSIX lock calls (mutexes, read-write locks, spin locks) are replaced in
// every unit test program (LockCounter.cpp is linked into each) and passed on
// to the C library's own. The locks
// threads share here go through them: JUCE's CriticalSection, ReadWriteLock and
// WaitableEvent, std::mutex and std::shared_mutex. JUCE's SpinLock is a plain
// atomic and is not seen here; the engine's use of it is checked by reading
// the code.
//
// Only a thread that counts (one that opened a LockCount, and is not inside a
// Pause) counts, so other threads locking meanwhile do not disturb the figure.
// To find a lock, run the test with VXM_TRAP_LOCK set under a debugger: the
// counted thread stops at it.
//
// Under ThreadSanitizer (or AddressSanitizer) the sanitizer intercepts these
// calls itself: the replacement compiles to nothing and LockCount::available is
// false.

#include <atomic>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define VEXMORE_COUNTS_LOCKS 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define VEXMORE_COUNTS_LOCKS 0
 #endif
#endif

#ifndef VEXMORE_COUNTS_LOCKS
 #define VEXMORE_COUNTS_LOCKS 1
#endif

namespace vxmtest
{
namespace lock_detail
{
    inline thread_local bool countingHere = false;
    inline std::atomic<long> locksSeen { 0 };

    inline void noteLock() noexcept
    {
        if (countingHere)
        {
            locksSeen.fetch_add (1, std::memory_order_relaxed);

            if (std::getenv ("VXM_TRAP_LOCK") != nullptr)
                __builtin_trap();
        }
    }
} // namespace lock_detail

/** Counts the lock acquisitions (tries included) of the calling thread while it lives. */
struct LockCount
{
    /** False where a sanitizer intercepts the lock calls and nothing is counted. */
    static constexpr bool available = VEXMORE_COUNTS_LOCKS != 0;

    LockCount() noexcept
    {
        lock_detail::locksSeen = 0;
        lock_detail::countingHere = true;
    }

    ~LockCount() { lock_detail::countingHere = false; }

    LockCount (const LockCount&) = delete;
    LockCount& operator= (const LockCount&) = delete;

    long seen() const noexcept { return lock_detail::locksSeen.load(); }

    /** Stops the counting thread's count while it lives. */
    struct Pause
    {
        Pause() noexcept : wasCounting (lock_detail::countingHere) { lock_detail::countingHere = false; }
        ~Pause() { lock_detail::countingHere = wasCounting; }

        Pause (const Pause&) = delete;
        Pause& operator= (const Pause&) = delete;

    private:
        const bool wasCounting;
    };
};
} // namespace vxmtest
