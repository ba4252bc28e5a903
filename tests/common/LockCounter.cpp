// The lock calls' replacements behind LockCounter.h, linked into every unit test
// program once.

#include "tests/common/LockCounter.h"

#if VEXMORE_COUNTS_LOCKS
 #include <dlfcn.h>
 #include <pthread.h>
 #include <time.h>
#endif

#if VEXMORE_COUNTS_LOCKS
namespace vxmtest::lock_detail
{
    /** The C library's own function of that name, looked up once. A plain atomic
        rather than a function-local static: the guard of one may itself lock. */
    template <typename Function>
    Function* real (std::atomic<void*>& cache, const char* name) noexcept
    {
        auto* found = cache.load (std::memory_order_acquire);

        if (found == nullptr)
        {
            found = dlsym (RTLD_NEXT, name);

            if (found == nullptr)
                std::abort();

            cache.store (found, std::memory_order_release);
        }

        return reinterpret_cast<Function*> (found);
    }
} // namespace vxmtest::lock_detail

// Each replacement counts, then calls the C library's function of the same name.
#define VEXMORE_COUNTED_LOCK(name, parameters, arguments)                                       \
    extern "C" int name parameters noexcept                                                   \
    {                                                                                         \
        static std::atomic<void*> cache { nullptr };                                         \
        vxmtest::lock_detail::noteLock();                                                     \
        return vxmtest::lock_detail::real<int parameters> (cache, #name) arguments;           \
    }

VEXMORE_COUNTED_LOCK (pthread_mutex_lock, (pthread_mutex_t* m), (m))
VEXMORE_COUNTED_LOCK (pthread_mutex_trylock, (pthread_mutex_t* m), (m))
VEXMORE_COUNTED_LOCK (pthread_mutex_timedlock, (pthread_mutex_t* m, const struct timespec* t), (m, t))
VEXMORE_COUNTED_LOCK (pthread_mutex_clocklock, (pthread_mutex_t* m, clockid_t c, const struct timespec* t), (m, c, t))
VEXMORE_COUNTED_LOCK (pthread_rwlock_rdlock, (pthread_rwlock_t* l), (l))
VEXMORE_COUNTED_LOCK (pthread_rwlock_wrlock, (pthread_rwlock_t* l), (l))
VEXMORE_COUNTED_LOCK (pthread_rwlock_tryrdlock, (pthread_rwlock_t* l), (l))
VEXMORE_COUNTED_LOCK (pthread_rwlock_trywrlock, (pthread_rwlock_t* l), (l))
VEXMORE_COUNTED_LOCK (pthread_rwlock_timedrdlock, (pthread_rwlock_t* l, const struct timespec* t), (l, t))
VEXMORE_COUNTED_LOCK (pthread_rwlock_timedwrlock, (pthread_rwlock_t* l, const struct timespec* t), (l, t))
VEXMORE_COUNTED_LOCK (pthread_rwlock_clockrdlock, (pthread_rwlock_t* l, clockid_t c, const struct timespec* t), (l, c, t))
VEXMORE_COUNTED_LOCK (pthread_rwlock_clockwrlock, (pthread_rwlock_t* l, clockid_t c, const struct timespec* t), (l, c, t))
VEXMORE_COUNTED_LOCK (pthread_spin_lock, (pthread_spinlock_t* l), (l))
VEXMORE_COUNTED_LOCK (pthread_spin_trylock, (pthread_spinlock_t* l), (l))

#undef VEXMORE_COUNTED_LOCK
#endif
