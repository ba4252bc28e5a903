#pragma once

// A small CLAP host of our own: it loads the built module with dlopen and walks it
// as a strict host would. It knows the CLAP binary interface and nothing of JUCE.
// The pieces here are shared by every CLAP host test.

#include "plugin/clap/ClapAbi.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vxmclap
{
using namespace std::chrono_literals;

/** The module under test, given as --module=PATH on the command line. */
inline std::string& modulePath()
{
    static std::string path;
    return path;
}

/** Parses the harness's own arguments after GoogleTest has taken its own. */
inline int runAll (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    for (int i = 1; i < argc; ++i)
        if (std::strncmp (argv[i], "--module=", 9) == 0)
            modulePath() = argv[i] + 9;

    if (modulePath().empty())
    {
        std::fprintf (stderr, "usage: %s --module=PATH/vexmore.clap\n", argv[0]);
        return 2;
    }

    return RUN_ALL_TESTS();
}

//==============================================================================
/** The loaded module file and its entry. */
class Module
{
public:
    explicit Module (const std::string& path)
    {
        handle = ::dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            error = ::dlerror();
            return;
        }

        entry = static_cast<const clap_plugin_entry*> (::dlsym (handle, "clap_entry"));
        if (entry == nullptr)
            error = "no clap_entry symbol";
    }

    ~Module()
    {
        while (initCount > 0)
            deinit();
        // The file stays mapped unless a test unloads it on purpose.
    }

    /** Closes the file, as a host does after scanning it. */
    bool unload()
    {
        while (initCount > 0)
            deinit();
        entry = nullptr;
        const auto closed = handle != nullptr && ::dlclose (handle) == 0;
        handle = nullptr;
        return closed;
    }

    bool init()
    {
        if (entry == nullptr || ! entry->init (modulePath().c_str()))
            return false;
        ++initCount;
        return true;
    }

    void deinit()
    {
        entry->deinit();
        --initCount;
    }

    const clap_plugin_factory* factory() const
    {
        return static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    }

    void* handle = nullptr;
    const clap_plugin_entry* entry = nullptr;
    std::string error;
    int initCount = 0;
};

/** One module for the whole test program, initialised once, as a host keeps it. */
inline Module& sharedModule()
{
    static Module module (modulePath());
    static const bool initialised = module.init();
    (void) initialised;
    return module;
}

//==============================================================================
/** The host side of one plug-in instance: its clap_host, the extensions it
    offers, and a record of everything the plug-in asked of it. */
class Host
{
public:
    struct Options
    {
        bool threadCheck = true;
        bool log = true;
        bool timers = true;
        bool params = true;
        bool state = true;
        bool gui = true;
        bool acceptResize = true;
        /** Whether it ever answers `request_callback`: some hosts offer timers
            and never call `on_main_thread`. */
        bool answersCallbacks = true;
        /** Whether its thread check names the thread it calls the plug-in's
            main-thread functions from: a host that gets this wrong calls them
            from a thread it does not count as its main thread. */
        bool namesItsMainThread = true;
    };

    struct LogLine
    {
        clap_log_severity severity;
        std::string text;
    };

    Host() : Host (Options {}) {}

    explicit Host (Options optionsToUse) : options (optionsToUse), mainThread (std::this_thread::get_id())
    {
        host.clap_version = { CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION };
        host.host_data = this;
        host.name = "vexmore test host";
        host.vendor = "vexmore tests";
        host.url = "";
        host.version = "1.0";
        host.get_extension = getExtension;
        host.request_restart = [] (const clap_host* h) { ++self (h).restartRequests; };
        host.request_process = [] (const clap_host* h) { ++self (h).processRequests; };
        host.request_callback = [] (const clap_host* h)
        {
            ++self (h).callbackRequests;
            self (h).callbackPending = true;
        };
    }

    const clap_host* clapHost() const { return &host; }

    /** The instance this host serves (for timers and main-thread callbacks). */
    void serve (const clap_plugin* plugin) { served = plugin; }

    //==============================================================================
    /** Runs the host's main loop for a while: timers at their periods and any
        main-thread callback the plug-in asked for. */
    void pump (std::chrono::milliseconds duration)
    {
        const auto end = std::chrono::steady_clock::now() + duration;

        for (;;)
        {
            pumpOnce();
            if (std::chrono::steady_clock::now() >= end)
                return;
            std::this_thread::sleep_for (1ms);
        }
    }

    /** Pumps until `done` holds or the time runs out; returns `done`'s last answer.
        The time-out only keeps a broken test from hanging: under a sanitizer on
        a busy two-core machine a picture change may take many seconds. So it
        stretches with the machine: the wait gives up once the time has passed
        and the loop has also had a turn (a millisecond's sleep) for every
        millisecond of it, so a machine too busy to give the loop its turns
        waits longer instead of failing. */
    bool pumpUntil (const std::function<bool()>& done, std::chrono::milliseconds timeout = 120s)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;

        for (long long turns = 0;; ++turns)
        {
            pumpOnce();
            if (done())
                return true;
            if (turns >= (long long) timeout.count() && std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for (1ms);
        }
    }

    /** Pumps until the plug-in's timer has run `ticks` more times: each runs
        its main-thread work and the messages posted to it, so two take in a
        change and what it posted in turn. True at once for a plug-in without
        a timer. */
    bool pumpTimerTicks (int ticks = 2)
    {
        const auto target = timerCalls.load() + ticks;
        return pumpUntil ([&] { return timerCalls.load() >= target || timerCount() == 0; });
    }

    void pumpOnce()
    {
        EXPECT_TRUE (isMainThread());
        const auto now = std::chrono::steady_clock::now();

        if (served != nullptr)
        {
            if (auto* timerExt = static_cast<const clap_plugin_timer_support*> (served->get_extension (served, CLAP_EXT_TIMER_SUPPORT)))
            {
                std::vector<clap_id> due;
                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    for (auto& [id, timer] : timers)
                        if (now >= timer.next)
                        {
                            timer.next = now + std::chrono::milliseconds (timer.period);
                            due.push_back (id);
                        }
                }
                for (auto id : due)
                {
                    timerExt->on_timer (served, id);
                    ++timerCalls;
                }
            }

            if (options.answersCallbacks && callbackPending.exchange (false))
                served->on_main_thread (served);
        }
    }

    /** Runs `work` on a thread that the host names its audio thread. */
    void onAudioThread (const std::function<void()>& work)
    {
        std::thread thread ([this, &work]
        {
            audioThread = std::this_thread::get_id();
            work();
            audioThread = std::thread::id();
        });
        thread.join();
    }

    bool isMainThread() const { return std::this_thread::get_id() == mainThread; }
    bool isAudioThread() const { return std::this_thread::get_id() == audioThread.load(); }

    //==============================================================================
    std::vector<LogLine> logLines() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return logs;
    }

    bool logged (const std::string& part, clap_log_severity severity) const
    {
        for (auto& line : logLines())
            if (line.severity == severity && line.text.find (part) != std::string::npos)
                return true;
        return false;
    }

    /** Lines in which the plug-in says that the host, or the plug-in itself, broke a rule. */
    std::vector<std::string> complaints() const
    {
        std::vector<std::string> found;
        for (auto& line : logLines())
            if (line.severity == CLAP_LOG_HOST_MISBEHAVING || line.severity == CLAP_LOG_PLUGIN_MISBEHAVING
                || line.severity >= CLAP_LOG_ERROR)
                found.push_back (line.text);
        return found;
    }

    size_t timerCount() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return timers.size();
    }

    std::vector<uint32_t> paramRescans() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return rescans;
    }

    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return resizes;
    }

    std::vector<std::string> extensionsAsked() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return asked;
    }

    Options options;
    /** What the host does with its window when it grants a resize (main thread). */
    std::function<void (uint32_t width, uint32_t height)> onResizeAccepted;
    std::atomic<int> callbackRequests { 0 }, flushRequests { 0 }, restartRequests { 0 }, processRequests { 0 },
        markDirtyCount { 0 };
    std::atomic<int> extensionQueriesOffMainThread { 0 };
    /** Timer calls made so far: each runs the plug-in's main-thread work. */
    std::atomic<int> timerCalls { 0 };

    /** Set while the plug-in's init runs. */
    std::atomic<bool> insideInit { false };

private:
    struct Timer
    {
        uint32_t period = 0;
        std::chrono::steady_clock::time_point next;
    };

    static Host& self (const clap_host* h) { return *static_cast<Host*> (h->host_data); }

    static const void* getExtension (const clap_host* h, const char* id)
    {
        auto& host = self (h);
        {
            const std::lock_guard<std::mutex> lock (host.mutex);
            host.asked.push_back (id);
        }

        const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };
        if (is (CLAP_EXT_THREAD_CHECK) && host.options.threadCheck) return &threadCheckExtension;
        if (is (CLAP_EXT_LOG) && host.options.log) return &logExtension;
        if (is (CLAP_EXT_TIMER_SUPPORT) && host.options.timers) return &timerExtension;
        if (is (CLAP_EXT_PARAMS) && host.options.params) return &paramsExtension;
        if (is (CLAP_EXT_STATE) && host.options.state) return &stateExtension;
        if (is (CLAP_EXT_GUI) && host.options.gui) return &guiExtension;
        return nullptr;
    }

    static void log (const clap_host* h, clap_log_severity severity, const char* text)
    {
        auto& host = self (h);
        const std::lock_guard<std::mutex> lock (host.mutex);
        host.logs.push_back ({ severity, text != nullptr ? text : "" });
    }

    static bool registerTimer (const clap_host* h, uint32_t period, clap_id* id)
    {
        auto& host = self (h);
        EXPECT_TRUE (host.isMainThread()) << "timer registered off the main thread";

        // Some hosts ask for the plug-in's timer support only after init returns,
        // and abort on a timer registered before they have it.
        EXPECT_FALSE (host.insideInit) << "timer registered inside init";
        if (host.insideInit)
            return false;

        const std::lock_guard<std::mutex> lock (host.mutex);
        *id = host.nextTimerId++;
        host.timers[*id] = { std::max<uint32_t> (period, 1), std::chrono::steady_clock::now() };
        return true;
    }

    static bool unregisterTimer (const clap_host* h, clap_id id)
    {
        auto& host = self (h);
        EXPECT_TRUE (host.isMainThread()) << "timer unregistered off the main thread";
        const std::lock_guard<std::mutex> lock (host.mutex);
        return host.timers.erase (id) == 1;
    }

    static void rescan (const clap_host* h, clap_param_rescan_flags flags)
    {
        auto& host = self (h);
        EXPECT_TRUE (host.isMainThread()) << "params.rescan off the main thread";
        const std::lock_guard<std::mutex> lock (host.mutex);
        host.rescans.push_back (flags);
    }

    static void requestFlush (const clap_host* h)
    {
        auto& host = self (h);
        EXPECT_FALSE (host.isAudioThread()) << "request_flush from the audio thread";
        ++host.flushRequests;
    }

    static bool requestResize (const clap_host* h, uint32_t width, uint32_t height)
    {
        auto& host = self (h);
        {
            const std::lock_guard<std::mutex> lock (host.mutex);
            host.resizes.emplace_back (width, height);
        }

        if (host.options.acceptResize && host.onResizeAccepted != nullptr)
            host.onResizeAccepted (width, height);

        return host.options.acceptResize;
    }

    // Named functions rather than lambdas: a static member's initialiser cannot
    // reach into the class before it is complete.
    static bool onMainThread (const clap_host* h) { return self (h).options.namesItsMainThread && self (h).isMainThread(); }
    static bool onAudioThread (const clap_host* h) { return self (h).isAudioThread(); }
    static void markDirty (const clap_host* h) { ++self (h).markDirtyCount; }

    static constexpr clap_host_thread_check threadCheckExtension { onMainThread, onAudioThread };
    static constexpr clap_host_log logExtension { log };
    static constexpr clap_host_timer_support timerExtension { registerTimer, unregisterTimer };
    static constexpr clap_host_params paramsExtension { rescan, [] (const clap_host*, clap_id, clap_param_clear_flags) {}, requestFlush };
    static constexpr clap_host_state stateExtension { markDirty };
    static constexpr clap_host_gui guiExtension {
        [] (const clap_host*) {},
        requestResize,
        [] (const clap_host*) { return false; },
        [] (const clap_host*) { return false; },
        [] (const clap_host*, bool) {},
    };

    clap_host host {};
    const clap_plugin* served = nullptr;
    std::thread::id mainThread;
    std::atomic<std::thread::id> audioThread {};
    std::atomic<bool> callbackPending { false };

    mutable std::mutex mutex;
    std::vector<LogLine> logs;
    std::map<clap_id, Timer> timers;
    clap_id nextTimerId = 1;
    std::vector<uint32_t> rescans;
    std::vector<std::pair<uint32_t, uint32_t>> resizes;
    std::vector<std::string> asked;
};

//==============================================================================
/** Input events the host hands to `process` or `flush`, kept in time order as given. */
class InputEvents
{
public:
    InputEvents()
    {
        list.ctx = this;
        list.size = [] (const clap_input_events* l) { return (uint32_t) static_cast<InputEvents*> (l->ctx)->offsets.size(); };
        list.get = [] (const clap_input_events* l, uint32_t index) -> const clap_event_header*
        {
            auto& self = *static_cast<InputEvents*> (l->ctx);
            return index < self.offsets.size() ? reinterpret_cast<const clap_event_header*> (self.storage.data() + self.offsets[index]) : nullptr;
        };
    }

    template <typename Event>
    void add (const Event& event)
    {
        // Eight-byte slots keep every event aligned for its doubles and pointers.
        const auto offset = storage.size() * sizeof (uint64_t);
        storage.resize (storage.size() + (sizeof (Event) + 7) / 8);
        std::memcpy (storage.data() + offset / sizeof (uint64_t), &event, sizeof (Event));
        offsets.push_back (offset / sizeof (uint64_t));
    }

    void clear()
    {
        storage.clear();
        offsets.clear();
    }

    const clap_input_events* get() const { return &list; }

private:
    clap_input_events list {};
    std::vector<uint64_t> storage;
    std::vector<size_t> offsets;
};

/** Collects what the plug-in sends to the host. */
class OutputEvents
{
public:
    OutputEvents()
    {
        list.ctx = this;
        list.try_push = [] (const clap_output_events* l, const clap_event_header* event)
        {
            auto& self = *static_cast<OutputEvents*> (l->ctx);
            std::vector<uint64_t> copy ((event->size + 7) / 8);
            std::memcpy (copy.data(), event, event->size);
            self.events.push_back (std::move (copy));
            return true;
        };
    }

    const clap_output_events* get() const { return &list; }

    size_t size() const { return events.size(); }
    const clap_event_header& header (size_t index) const { return *reinterpret_cast<const clap_event_header*> (events[index].data()); }

    template <typename Event>
    const Event& as (size_t index) const { return *reinterpret_cast<const Event*> (events[index].data()); }

    void clear() { events.clear(); }

private:
    clap_output_events list {};
    std::vector<std::vector<uint64_t>> events;
};

//==============================================================================
inline clap_event_header header (uint16_t type, uint32_t time, uint32_t size)
{
    return { size, time, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
}

inline clap_event_note note (uint16_t type, uint32_t time, int16_t key, double velocity = 0.8, int16_t channel = 0)
{
    clap_event_note event {};
    event.header = header (type, time, sizeof (event));
    event.note_id = -1;
    event.port_index = 0;
    event.channel = channel;
    event.key = key;
    event.velocity = velocity;
    return event;
}

inline clap_event_param_value paramValue (clap_id id, double value, uint32_t time = 0, void* cookie = nullptr)
{
    clap_event_param_value event {};
    event.header = header (CLAP_EVENT_PARAM_VALUE, time, sizeof (event));
    event.param_id = id;
    event.cookie = cookie;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    return event;
}

inline clap_event_midi midi (uint32_t time, uint8_t status, uint8_t data1, uint8_t data2)
{
    clap_event_midi event {};
    event.header = header (CLAP_EVENT_MIDI, time, sizeof (event));
    event.port_index = 0;
    event.data[0] = status;
    event.data[1] = data1;
    event.data[2] = data2;
    return event;
}

/** A playing (or stopped) transport at the given tempo and position. */
inline clap_event_transport transport (double bpm, double beats, bool playing, uint32_t time = 0)
{
    clap_event_transport event {};
    event.header = header (CLAP_EVENT_TRANSPORT, time, sizeof (event));
    event.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE
                  | CLAP_TRANSPORT_HAS_TIME_SIGNATURE | (playing ? CLAP_TRANSPORT_IS_PLAYING : 0u);
    event.tempo = bpm;
    event.song_pos_beats = (clap_beattime) std::llround (beats * (double) CLAP_BEATTIME_FACTOR);
    event.song_pos_seconds = (clap_sectime) std::llround (beats * 60.0 / bpm * (double) CLAP_SECTIME_FACTOR);
    event.bar_start = (clap_beattime) std::llround (std::floor (beats / 4.0) * 4.0 * (double) CLAP_BEATTIME_FACTOR);
    event.bar_number = (int32_t) std::floor (beats / 4.0);
    event.tsig_num = 4;
    event.tsig_denom = 4;
    return event;
}

//==============================================================================
/** A stereo output the host owns, filled with a marker before each block so a
    channel the plug-in forgets to write shows up. */
class AudioOut
{
public:
    static constexpr float unwritten = 12345.0f;

    explicit AudioOut (uint32_t maxFrames) : left (maxFrames), right (maxFrames)
    {
        pointers[0] = left.data();
        pointers[1] = right.data();
        buffer.data32 = pointers;
        buffer.data64 = nullptr;
        buffer.channel_count = 2;
        buffer.latency = 0;
        buffer.constant_mask = 0;
    }

    void mark()
    {
        std::fill (left.begin(), left.end(), unwritten);
        std::fill (right.begin(), right.end(), unwritten);
    }

    /** Peak over the first `frames`; infinity if any sample was left unwritten or is not finite. */
    float peak (uint32_t frames) const
    {
        float result = 0.0f;
        for (auto* channel : { &left, &right })
            for (uint32_t i = 0; i < frames; ++i)
            {
                const auto v = (*channel)[i];
                if (v == unwritten || ! std::isfinite (v))
                    return INFINITY;
                result = std::max (result, std::abs (v));
            }
        return result;
    }

    std::vector<float> left, right;
    float* pointers[2] {};
    clap_audio_buffer buffer {};
};

//==============================================================================
/** One plug-in instance, destroyed (after deactivation) when it goes. */
class Plugin
{
public:
    Plugin (Host& hostToUse, const char* pluginId = "com.quorlaneworks.vexmore") : Plugin (sharedModule(), hostToUse, pluginId) {}

    Plugin (Module& module, Host& hostToUse, const char* pluginId = "com.quorlaneworks.vexmore") : host (hostToUse)
    {
        auto* factory = module.factory();
        if (factory != nullptr)
            plugin = factory->create_plugin (factory, host.clapHost(), pluginId);
        host.serve (plugin);
    }

    ~Plugin()
    {
        if (plugin == nullptr)
            return;
        if (active)
            deactivate();
        plugin->destroy (plugin);
        host.serve (nullptr);
    }

    Plugin (const Plugin&) = delete;
    Plugin& operator= (const Plugin&) = delete;

    bool init()
    {
        host.insideInit = true;
        const auto initialised = plugin->init (plugin);
        host.insideInit = false;
        return initialised;
    }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames)
    {
        active = plugin->activate (plugin, sampleRate, minFrames, maxFrames);
        return active;
    }

    void deactivate()
    {
        plugin->deactivate (plugin);
        active = false;
    }

    /** One block on the calling thread (which must be the host's audio thread). */
    clap_process_status process (AudioOut& out, uint32_t frames, const clap_event_transport* transportState,
                                 const InputEvents& in, OutputEvents& outEvents)
    {
        clap_process data {};
        data.steady_time = steadyTime;
        data.frames_count = frames;
        data.transport = transportState;
        data.audio_inputs = nullptr;
        data.audio_inputs_count = 0;
        data.audio_outputs = &out.buffer;
        data.audio_outputs_count = 1;
        data.in_events = in.get();
        data.out_events = outEvents.get();
        steadyTime += frames;
        return plugin->process (plugin, &data);
    }

    // Parameter helpers (main thread)
    const clap_plugin_params* params() const { return extension<clap_plugin_params> (CLAP_EXT_PARAMS); }

    double value (clap_id id) const
    {
        double result = NAN;
        params()->get_value (plugin, id, &result);
        return result;
    }

    std::string text (clap_id id, double plain) const
    {
        char buffer[CLAP_NAME_SIZE] {};
        if (! params()->value_to_text (plugin, id, plain, buffer, sizeof (buffer)))
            return "<no text>";
        return buffer;
    }

    std::vector<clap_param_info> parameterInfos() const
    {
        std::vector<clap_param_info> infos;
        auto* ext = params();
        for (uint32_t i = 0; ext != nullptr && i < ext->count (plugin); ++i)
        {
            clap_param_info info {};
            if (ext->get_info (plugin, i, &info))
                infos.push_back (info);
        }
        return infos;
    }

    /** Sets values through `params.flush`, as a host does outside processing. */
    void flushValues (const std::vector<std::pair<clap_id, double>>& values, OutputEvents* sent = nullptr)
    {
        InputEvents in;
        for (auto& [id, v] : values)
            in.add (paramValue (id, v));
        OutputEvents out;
        params()->flush (plugin, in.get(), (sent != nullptr ? sent : &out)->get());
    }

    Host& host;
    const clap_plugin* plugin = nullptr;
    bool active = false;
    int64_t steadyTime = 0;
};

//==============================================================================
/** An output stream into memory that takes at most `chunk` bytes per call, and
    fails from `failAfter` bytes on when that is set. */
struct MemoryOut
{
    explicit MemoryOut (uint64_t chunkBytes = 1u << 20) : chunk (chunkBytes)
    {
        stream.ctx = this;
        stream.write = [] (const clap_ostream* s, const void* data, uint64_t size) -> int64_t
        {
            auto& self = *static_cast<MemoryOut*> (s->ctx);
            ++self.calls;
            if (self.failAfter >= 0 && (int64_t) self.bytes.size() >= self.failAfter)
                return -1;
            const auto n = std::min (size, self.chunk);
            auto* p = static_cast<const uint8_t*> (data);
            self.bytes.insert (self.bytes.end(), p, p + n);
            return (int64_t) n;
        };
    }

    clap_ostream stream {};
    std::vector<uint8_t> bytes;
    uint64_t chunk;
    int64_t failAfter = -1;
    int calls = 0;
};

/** An input stream over bytes that gives at most `chunk` bytes per call, and
    fails from `failAfter` bytes on when that is set. */
struct MemoryIn
{
    explicit MemoryIn (std::vector<uint8_t> data, uint64_t chunkBytes = 1u << 20) : bytes (std::move (data)), chunk (chunkBytes)
    {
        stream.ctx = this;
        stream.read = [] (const clap_istream* s, void* buffer, uint64_t size) -> int64_t
        {
            auto& self = *static_cast<MemoryIn*> (s->ctx);
            if (self.failAfter >= 0 && (int64_t) self.position >= self.failAfter)
                return -1;
            const auto n = std::min ({ size, self.chunk, (uint64_t) (self.bytes.size() - self.position) });
            if (n > 0)
                std::memcpy (buffer, self.bytes.data() + self.position, n);
            self.position += n;
            return (int64_t) n;
        };
    }

    clap_istream stream {};
    std::vector<uint8_t> bytes;
    uint64_t chunk;
    size_t position = 0;
    int64_t failAfter = -1;
};

/** The instance's whole state, as a host would store it. */
inline std::vector<uint8_t> saveState (const Plugin& plugin, uint64_t chunk = 1u << 20)
{
    auto* state = plugin.extension<clap_plugin_state> (CLAP_EXT_STATE);
    MemoryOut out (chunk);
    EXPECT_TRUE (state->save (plugin.plugin, &out.stream));
    return out.bytes;
}
} // namespace vxmclap
