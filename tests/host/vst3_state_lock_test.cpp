// A host of the VST3 module with no JUCE of its own, which reads and writes the
// document from a thread of its own while no editor is open, as a DAW saving a
// project does. Each such call holds the module's message thread through JUCE's
// message-manager lock, whose hand-over crosses from the module's message
// thread to the host's thread on every call.
//
// In the release tree the test runs with message_lock_stall preloaded
// (MessageLockStall.cpp): the module's message thread is held on its way into
// the lock's hand-over until the host's thread has gone as far as it can
// without it, so a hand-over that still reaches the host's side after the host
// went on does so on every call, not once in a million. In the sanitizer trees
// the same loop runs without the stall, under AddressSanitizer (with late
// returns to a finished frame caught) and ThreadSanitizer.

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Steinberg
{
DEF_CLASS_IID (Vst::IComponent)
DEF_CLASS_IID (Vst::IEditController)
DEF_CLASS_IID (Vst::IConnectionPoint)
DEF_CLASS_IID (Vst::IHostApplication)
} // namespace Steinberg

namespace
{
using namespace Steinberg;

std::string& bundlePath()
{
    static std::string path;
    return path;
}

bool stallExpected = false;

//==============================================================================
/** The preloaded stall's controls, when it is there (MessageLockStall.cpp). */
struct LockStall
{
    LockStall()
    {
        watch = reinterpret_cast<int (*) (void*)> (::dlsym (RTLD_DEFAULT, "vexmore_lock_stall_watch"));
        hostCall = reinterpret_cast<void (*) (int)> (::dlsym (RTLD_DEFAULT, "vexmore_lock_stall_host_call"));
        forcedCount = reinterpret_cast<long (*)()> (::dlsym (RTLD_DEFAULT, "vexmore_lock_stall_forced"));
    }

    bool loaded() const { return watch != nullptr && hostCall != nullptr && forcedCount != nullptr; }

    int (*watch) (void* module) = nullptr;
    void (*hostCall) (int inside) = nullptr;
    long (*forcedCount)() = nullptr;
};

/** Overwrites the stack below the caller, where the module's frames of the call
    that just returned were: whatever the module's message thread reaches there
    afterwards is no longer a live object, nor one that looks like it. */
__attribute__ ((noinline)) void overwriteFinishedFrames()
{
    volatile unsigned char frames[256 * 1024];
    std::memset (const_cast<unsigned char*> (frames), 0xa5, sizeof (frames));
    asm volatile ("" : : "r" (frames) : "memory");
}

//==============================================================================
/** A growable memory stream, as hosts hand to getState and setState. */
class MemoryStream final : public IBStream
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, IBStream::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override  { return ++references; }
    uint32 PLUGIN_API release() override { return --references; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto count = (size_t) std::max<int64> (0, std::min<int64> (numBytes, (int64) bytes.size() - position));
        std::memcpy (buffer, bytes.data() + position, count);
        position += (int64) count;
        if (numBytesRead != nullptr)
            *numBytesRead = (int32) count;
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return kInvalidArgument;
        if ((size_t) position + (size_t) numBytes > bytes.size())
            bytes.resize ((size_t) position + (size_t) numBytes);
        std::memcpy (bytes.data() + position, buffer, (size_t) numBytes);
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) bytes.size();
        if (base + pos < 0)
            return kInvalidArgument;
        position = base + pos;
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return kResultOk;
    }

    std::vector<char> bytes;
    int64 position = 0;

private:
    std::atomic<uint32> references { 1 };
};

/** The host's context: a name, and no objects of its own to lend (the
    component and the controller are connected directly, so JUCE sends
    them no messages through the host). */
class HostContext final : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, Vst::IHostApplication::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override  { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char* text = "vexmore state lock host";
        for (size_t i = 0; i <= std::strlen (text); ++i)
            name[i] = (Vst::TChar) text[i];
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }
};

template <typename Interface>
Interface* queryFrom (FUnknown* object)
{
    void* found = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &found) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (found);
}

//==============================================================================
/** The module loaded, with one instance: its component and its edit controller,
    initialised and connected to each other, no editor. */
class LoadedModule
{
public:
    explicit LoadedModule (const LockStall& stallToUse) : stall (stallToUse)
    {
        const auto path = bundlePath() + "/Contents/x86_64-linux/vexmore.so";
        handle = ::dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            failure = std::string ("dlopen: ") + ::dlerror();
            return;
        }

        if (stall.loaded() && stall.watch (handle) <= 0)
        {
            failure = "the preloaded stall found no WaitableEvent::signal in the module's symbol table";
            return;
        }

        auto entry = reinterpret_cast<bool (*) (void*)> (::dlsym (handle, "ModuleEntry"));
        auto getFactory = reinterpret_cast<IPluginFactory* (*)()> (::dlsym (handle, "GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || ! entry (handle))
        {
            failure = "the module's entry points failed";
            return;
        }
        entered = true;

        factory = getFactory();
        for (int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
        {
            PClassInfo info;
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
        }

        if (component == nullptr || component->initialize (&context) != kResultOk)
        {
            failure = "no audio component";
            return;
        }

        TUID controllerId;
        if (component->getControllerClassId (controllerId) != kResultOk
            || factory->createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) != kResultOk
            || controller->initialize (&context) != kResultOk)
        {
            failure = "no edit controller";
            return;
        }

        componentPoint = queryFrom<Vst::IConnectionPoint> (component);
        controllerPoint = queryFrom<Vst::IConnectionPoint> (controller);
        if (componentPoint == nullptr || controllerPoint == nullptr
            || componentPoint->connect (controllerPoint) != kResultTrue
            || controllerPoint->connect (componentPoint) != kResultTrue)
            failure = "the component and the controller did not connect";
    }

    ~LoadedModule()
    {
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        if (factory != nullptr)
            factory->release();
        if (entered)
            if (auto exitModule = reinterpret_cast<bool (*)()> (::dlsym (handle, "ModuleExit")))
                exitModule();
    }

    /** One call into the module as the host makes it, marked for the stall;
        the finished frames are overwritten before the host goes on. */
    template <typename Call>
    auto call (Call&& work)
    {
        if (stall.loaded())
            stall.hostCall (1);
        const auto result = work();
        overwriteFinishedFrames();
        if (stall.loaded())
            stall.hostCall (0);
        return result;
    }

    const LockStall& stall;
    void* handle = nullptr;
    bool entered = false;
    std::string failure;
    HostContext context;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
};

//==============================================================================
/** The host's loop: getState each time, setState with the last state every
    50th call, and the component and controller connected afresh every 50th
    (JUCE's client takes the lock there too). */
struct DocumentLoop
{
    static constexpr int calls = 2000;
    static constexpr int setStateEvery = 50;

    void run (LoadedModule& module)
    {
        MemoryStream lastState;

        for (int i = 0; i < calls && failure.empty(); ++i)
        {
            MemoryStream state;
            if (module.call ([&] { return module.component->getState (&state); }) != kResultOk || state.bytes.empty())
                failure = "getState failed at call " + std::to_string (i);
            else
                lastState.bytes = state.bytes;
            ++getStates;

            if (i % setStateEvery == setStateEvery - 1)
            {
                lastState.position = 0;
                if (module.call ([&] { return module.component->setState (&lastState); }) != kResultOk)
                    failure = "setState refused the module's own state at call " + std::to_string (i);
                ++setStates;
            }

            if (i % setStateEvery == setStateEvery / 2)
            {
                module.call ([&] { return module.componentPoint->disconnect (module.controllerPoint); });
                if (module.call ([&] { return module.componentPoint->connect (module.controllerPoint); }) != kResultTrue)
                    failure = "the component did not connect again at call " + std::to_string (i);
                ++connects;
            }

            {
                const std::lock_guard<std::mutex> lock (mutex);
                ++progress;
            }
            progressed.notify_all();
        }

        finish();
    }

    void finish()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        finished = true;
        progressed.notify_all();
    }

    /** Waits for the loop to end, as long as it keeps making calls: a call that
        does not return within a minute has hung on the message thread. */
    bool waitWhileProgressing()
    {
        std::unique_lock<std::mutex> lock (mutex);
        for (;;)
        {
            const auto seen = progress;
            if (! progressed.wait_for (lock, std::chrono::minutes (1), [&] { return finished || progress != seen; }))
                return false;
            if (finished)
                return true;
        }
    }

    std::string failure;
    int getStates = 0, setStates = 0, connects = 0;

    std::mutex mutex;
    std::condition_variable progressed;
    long progress = 0;
    bool finished = false;
};

//==============================================================================
TEST (HostThreadDocumentCalls, SurviveTheMessageThreadHeldInTheLocksHandOver)
{
    const LockStall stall;
    if (stallExpected)
        ASSERT_TRUE (stall.loaded()) << "message_lock_stall is not preloaded";

    DocumentLoop loop;
    std::string setupFailure;
    int forced = 0;

    // Every call into the module, its loading too, is made from the host's own
    // thread; this one only watches that the calls keep returning.
    std::thread host ([&]
    {
        LoadedModule module (stall);
        setupFailure = module.failure;
        if (setupFailure.empty())
            loop.run (module);
        else
            loop.finish();
        if (stall.loaded())
            forced = (int) stall.forcedCount();
    });

    if (! loop.waitWhileProgressing())
    {
        std::fprintf (stderr, "A host call has not returned for a minute: the module's message thread "
                              "is stuck in the lock's hand-over (%ld calls made).\n", loop.progress);
        std::fflush (stderr);
        std::_Exit (1);
    }
    host.join();

    std::printf ("%d getState, %d setState and %d connect calls; the stall held the hand-over open %d times\n",
                 loop.getStates, loop.setStates, loop.connects, forced);

    ASSERT_TRUE (setupFailure.empty()) << setupFailure;
    EXPECT_TRUE (loop.failure.empty()) << loop.failure;
    EXPECT_EQ (loop.getStates, DocumentLoop::calls);
    EXPECT_GT (loop.setStates, 0);
    EXPECT_GT (loop.connects, 0);

    // Every getState took the lock from this thread, so the stall must have put
    // the bad order in place at least that often, or it tested nothing.
    if (stallExpected)
        EXPECT_GE (forced, loop.getStates);
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp (argv[i], "--bundle=", 9) == 0)
            bundlePath() = argv[i] + 9;
        else if (std::strcmp (argv[i], "--stalled") == 0)
            stallExpected = true;
    }

    if (bundlePath().empty())
    {
        std::fprintf (stderr, "usage: %s --bundle=PATH/vexmore.vst3 [--stalled]\n", argv[0]);
        return 2;
    }

    return RUN_ALL_TESTS();
}
