// Preloaded into the VST3 state-lock test (vst3_state_lock_test.cpp): it holds
// the module's message thread inside the hand-over of JUCE's message-manager
// lock, at the point where a waiting host thread may already have been let go,
// until the host's thread can get no further without the message thread. A
// hand-over whose message thread still reaches the host's side after that
// finds a frame the host has left (and overwritten): the bad order happens on
// every call, whatever the machine's load.
//
// The module's own symbols are hidden, so its calls into JUCE cannot be
// interposed; its calls into the C library can. The stall sits in
// pthread_mutex_lock where it is called from JUCE's WaitableEvent::signal (the
// message thread signalling the waiting thread), and the host's side in the
// write() that posts the lock's message to the message thread. Both are found
// by the functions' names in the module's symbol table, read from its file,
// and each is taken only with one of MessageManager::Lock's functions on the
// stack.
//
// The host's thread says when it is inside a call into the module
// (vexmore_lock_stall_host_call). The message thread, at the signal, waits
// while that thread is inside a call and not blocked (on a mutex someone else
// holds, or a condition); the host's thread, having posted the lock's message,
// waits until the message thread stands at the signal, so that it looks at
// the lock's flags only once the message thread has set them and not yet
// signalled.

#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace
{
using MutexCall = int (*) (pthread_mutex_t*);
using CondWait = int (*) (pthread_cond_t*, pthread_mutex_t*);
using CondTimedWait = int (*) (pthread_cond_t*, pthread_mutex_t*, const timespec*);
using CondClockWait = int (*) (pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*);
using CondSignal = int (*) (pthread_cond_t*);
using Write = ssize_t (*) (int, const void*, size_t);

MutexCall realLock, realTrylock, realUnlock;
CondWait realCondWait;
CondTimedWait realCondTimedWait;
CondClockWait realCondClockWait;
CondSignal realCondBroadcast;
Write realWrite;

template <typename Function>
Function next (const char* name, const char* version = nullptr)
{
    void* found = version != nullptr ? ::dlvsym (RTLD_NEXT, name, version) : nullptr;
    if (found == nullptr)
        found = ::dlsym (RTLD_NEXT, name);
    return reinterpret_cast<Function> (found);
}

__attribute__ ((constructor)) void findTheRealCalls()
{
    realLock = next<MutexCall> ("pthread_mutex_lock");
    realTrylock = next<MutexCall> ("pthread_mutex_trylock");
    realUnlock = next<MutexCall> ("pthread_mutex_unlock");
    realCondWait = next<CondWait> ("pthread_cond_wait", "GLIBC_2.3.2");
    realCondTimedWait = next<CondTimedWait> ("pthread_cond_timedwait", "GLIBC_2.3.2");
    realCondClockWait = next<CondClockWait> ("pthread_cond_clockwait");
    realCondBroadcast = next<CondSignal> ("pthread_cond_broadcast", "GLIBC_2.3.2");
    realWrite = next<Write> ("write");
}

//==============================================================================
/** Code addresses of the module's functions the stall keys on. */
struct Ranges
{
    static constexpr int capacity = 64;
    uintptr_t begin[capacity] {}, end[capacity] {};
    int count = 0;

    void add (uintptr_t from, uintptr_t to)
    {
        if (count < capacity)
        {
            begin[count] = from;
            end[count] = to;
            ++count;
        }
    }

    bool contain (uintptr_t address) const
    {
        for (int i = 0; i < count; ++i)
            if (address >= begin[i] && address < end[i])
                return true;
        return false;
    }
};

Ranges signalCode, lockCode;
std::atomic<bool> watching { false };

bool startsWith (const char* text, const char* prefix)
{
    return std::strncmp (text, prefix, std::strlen (prefix)) == 0;
}

/** Reads the module's symbol table from its file (the loaded image carries only
    the exported names) and notes where the functions landed in memory. */
int findModuleCode (void* moduleHandle)
{
    link_map* map = nullptr;
    if (moduleHandle == nullptr || ::dlinfo (moduleHandle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
        return 0;

    const int fd = ::open (map->l_name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;

    struct stat info {};
    void* image = ::fstat (fd, &info) == 0 ? ::mmap (nullptr, (size_t) info.st_size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    ::close (fd);
    if (image == MAP_FAILED)
        return 0;

    const auto* bytes = static_cast<const unsigned char*> (image);
    const auto* header = reinterpret_cast<const Elf64_Ehdr*> (bytes);
    const auto* sections = reinterpret_cast<const Elf64_Shdr*> (bytes + header->e_shoff);

    for (int i = 0; i < header->e_shnum; ++i)
    {
        if (sections[i].sh_type != SHT_SYMTAB)
            continue;

        const auto* symbols = reinterpret_cast<const Elf64_Sym*> (bytes + sections[i].sh_offset);
        const auto* names = reinterpret_cast<const char*> (bytes + sections[sections[i].sh_link].sh_offset);
        const auto count = sections[i].sh_size / sizeof (Elf64_Sym);

        for (size_t s = 0; s < count; ++s)
        {
            if (ELF64_ST_TYPE (symbols[s].st_info) != STT_FUNC || symbols[s].st_size == 0)
                continue;

            const char* name = names + symbols[s].st_name;
            const auto from = (uintptr_t) map->l_addr + symbols[s].st_value;
            const auto to = from + symbols[s].st_size;

            // juce::WaitableEvent::signal() const, and its compiler-made parts.
            if (startsWith (name, "_ZNK4juce13WaitableEvent6signalEv"))
                signalCode.add (from, to);
            // Every function of juce::MessageManager::Lock and its BlockingMessage.
            else if (startsWith (name, "_ZNK4juce14MessageManager4Lock") || startsWith (name, "_ZN4juce14MessageManager4Lock"))
                lockCode.add (from, to);
        }
    }

    ::munmap (image, (size_t) info.st_size);
    return signalCode.count > 0 && lockCode.count > 0 ? signalCode.count : 0;
}

thread_local bool insideStall = false;

/** True when one of the lock's functions is on this thread's stack. */
bool calledFromTheLock()
{
    void* frames[24];
    const int depth = ::backtrace (frames, 24);
    for (int i = 0; i < depth; ++i)
        if (lockCode.contain ((uintptr_t) frames[i]))
            return true;
    return false;
}

//==============================================================================
/** Where the host's thread is, and whether the message thread stands at the signal. */
pthread_mutex_t stateMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t stateChanged = PTHREAD_COND_INITIALIZER;
thread_local bool isHostThread = false;
bool hostInCall = false;
int hostBlocked = 0;
bool messageThreadAtSignal = false;
long forcedOrders = 0;

struct StateLock
{
    StateLock()  { realLock (&stateMutex); }
    ~StateLock() { realUnlock (&stateMutex); }
};

void hostBlocks (int change)
{
    const StateLock lock;
    hostBlocked += change;
    realCondBroadcast (&stateChanged);
}

/** The message thread, about to signal the waiting host thread: it waits until
    that thread is outside the module or blocked. */
void holdAtSignal()
{
    const StateLock lock;
    messageThreadAtSignal = true;
    realCondBroadcast (&stateChanged);

    while (hostInCall && hostBlocked == 0)
        realCondWait (&stateChanged, &stateMutex);

    messageThreadAtSignal = false;
}

/** The host's thread, having posted the lock's message: it waits until the
    message thread stands at the signal, its flags set. */
void holdAfterPosting()
{
    const StateLock lock;
    while (! messageThreadAtSignal)
        realCondWait (&stateChanged, &stateMutex);
    ++forcedOrders;
}

bool hostIsWatched()
{
    return watching.load (std::memory_order_acquire) && isHostThread && ! insideStall;
}

template <typename Wait>
int waitAsHost (Wait&& wait)
{
    if (! hostIsWatched())
        return wait();
    hostBlocks (1);
    const int result = wait();
    hostBlocks (-1);
    return result;
}
} // namespace

//==============================================================================
extern "C"
{
__attribute__ ((visibility ("default"))) int vexmore_lock_stall_watch (void* moduleHandle)
{
    const int found = findModuleCode (moduleHandle);
    watching.store (found > 0, std::memory_order_release);
    return found;
}

__attribute__ ((visibility ("default"))) void vexmore_lock_stall_host_call (int inside)
{
    isHostThread = true;
    const StateLock lock;
    hostInCall = inside != 0;
    realCondBroadcast (&stateChanged);
}

__attribute__ ((visibility ("default"))) long vexmore_lock_stall_forced()
{
    const StateLock lock;
    return forcedOrders;
}

__attribute__ ((visibility ("default"))) int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (! watching.load (std::memory_order_acquire) || insideStall)
        return realLock (mutex);

    if (isHostThread)
    {
        if (realTrylock (mutex) == 0)
            return 0;
        return waitAsHost ([mutex] { return realLock (mutex); });
    }

    if (signalCode.contain ((uintptr_t) __builtin_return_address (0)))
    {
        insideStall = true;
        if (calledFromTheLock())
            holdAtSignal();
        insideStall = false;
    }

    return realLock (mutex);
}

__attribute__ ((visibility ("default"))) int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    return waitAsHost ([&] { return realCondWait (condition, mutex); });
}

__attribute__ ((visibility ("default"))) int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex,
                                                                    const timespec* until)
{
    return waitAsHost ([&] { return realCondTimedWait (condition, mutex, until); });
}

__attribute__ ((visibility ("default"))) int pthread_cond_clockwait (pthread_cond_t* condition, pthread_mutex_t* mutex,
                                                                    clockid_t clock, const timespec* until)
{
    return waitAsHost ([&] { return realCondClockWait (condition, mutex, clock, until); });
}

__attribute__ ((visibility ("default"))) ssize_t write (int fd, const void* buffer, size_t size)
{
    const auto written = realWrite (fd, buffer, size);

    // JUCE posts a message by writing one byte to its queue's socket.
    if (size == 1 && hostIsWatched())
    {
        const int writeError = errno;
        bool inCall;
        {
            const StateLock lock;
            inCall = hostInCall;
        }
        insideStall = true;
        if (inCall && calledFromTheLock())
            holdAfterPosting();
        insideStall = false;
        errno = writeError;
    }

    return written;
}
}
