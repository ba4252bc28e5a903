// One instance of vexmore.clap walked as a strict host walks it: init, the
// extensions, activation, processing, the message loop, parameters and state.

#include "tests/clap_host/ClapHost.h"
#include "tests/common/ParameterTable.h"
#include "tests/common/SequenceTests.h"
#include "tests/common/ThreadWakeUps.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

using namespace vxmclap;

namespace
{
/** The CLAP id the module must give a parameter id text (31 * h + c over its characters). */
clap_id idFor (const std::string& text)
{
    uint32_t hash = 0;
    for (unsigned char c : text)
        hash = 31u * hash + c;
    return hash;
}

/** A host and an initialised instance, destroyed in the right order. */
struct Fixture
{
    Fixture() : Fixture (Host::Options {}) {}

    explicit Fixture (Host::Options options) : host (options), plugin (host)
    {
        EXPECT_NE (plugin.plugin, nullptr);
        initialised = plugin.plugin != nullptr && plugin.init();
        EXPECT_TRUE (initialised);
    }

    Host host;
    Plugin plugin;
    bool initialised = false;
};

/** How many times the process's other threads have woken so far (voluntary
    switches only: a busy core pre-empting them says nothing of their own
    wake-ups), leaving out JUCE's timer thread, which wakes on its own schedule
    (at least every 100 ms) to post the timers that are due. */
long wakeUpsOfOtherThreads()
{
    long total = 0;
    const auto self = std::to_string (::gettid());

    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::string name;
        std::getline (std::ifstream (task.path() / "comm"), name);

        if (task.path().filename() == self || name == "JUCE Timer")
            continue;

        total += vxmtest::voluntarySwitchesOf (task.path().string());
    }

    return total;
}

bool terminatedWithin (const char* text, size_t capacity)
{
    return std::memchr (text, '\0', capacity) != nullptr;
}

/** Whether a neighbouring step shows the same text as `plain` (a slew time in
    whole milliseconds covers many samples), so the text cannot name the step. */
bool sharesItsText (const Plugin& plugin, const clap_param_info& info, double plain)
{
    const auto text = plugin.text (info.id, plain);
    return (plain - 1.0 >= info.min_value && plugin.text (info.id, plain - 1.0) == text)
           || (plain + 1.0 <= info.max_value && plugin.text (info.id, plain + 1.0) == text);
}
} // namespace

//==============================================================================
TEST (ClapInstance, OffersItsExtensionsAfterInit)
{
    Fixture f;
    ASSERT_TRUE (f.initialised);

    for (auto* id : { CLAP_EXT_AUDIO_PORTS, CLAP_EXT_NOTE_PORTS, CLAP_EXT_PARAMS, CLAP_EXT_STATE, CLAP_EXT_LATENCY,
                      CLAP_EXT_TAIL, CLAP_EXT_TIMER_SUPPORT, CLAP_EXT_GUI })
        EXPECT_NE (f.plugin.plugin->get_extension (f.plugin.plugin, id), nullptr) << id;

    for (auto* id : { "", "clap.render", "clap.voice-info", "clap.audio-ports-config", "clap.gui/2" })
        EXPECT_EQ (f.plugin.plugin->get_extension (f.plugin.plugin, id), nullptr) << id;

    // Every function of an offered extension is there: hosts call them unchecked.
    auto* gui = f.plugin.extension<clap_plugin_gui> (CLAP_EXT_GUI);
    const auto* slots = reinterpret_cast<void* const*> (gui);
    for (size_t i = 0; i < sizeof (clap_plugin_gui) / sizeof (void*); ++i)
        EXPECT_NE (slots[i], nullptr) << "gui function " << i;

    auto* params = f.plugin.params();
    const auto* paramSlots = reinterpret_cast<void* const*> (params);
    for (size_t i = 0; i < sizeof (clap_plugin_params) / sizeof (void*); ++i)
        EXPECT_NE (paramSlots[i], nullptr) << "params function " << i;

    // The host's thread check, log and timers were asked for.
    const auto asked = f.host.extensionsAsked();
    for (auto* id : { CLAP_EXT_THREAD_CHECK, CLAP_EXT_LOG, CLAP_EXT_TIMER_SUPPORT })
        EXPECT_NE (std::find (asked.begin(), asked.end(), id), asked.end()) << id;
}

TEST (ClapInstance, HasNoInputsOneStereoOutputAndOneNoteInput)
{
    Fixture f;
    ASSERT_TRUE (f.initialised);
    auto* plugin = f.plugin.plugin;

    auto* audio = f.plugin.extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ (audio->count (plugin, true), 0u);
    ASSERT_EQ (audio->count (plugin, false), 1u);

    clap_audio_port_info port {};
    ASSERT_TRUE (audio->get (plugin, 0, false, &port));
    EXPECT_EQ (port.channel_count, 2u);
    EXPECT_STREQ (port.port_type, "stereo");
    EXPECT_EQ (port.flags & CLAP_AUDIO_PORT_IS_MAIN, CLAP_AUDIO_PORT_IS_MAIN);
    EXPECT_EQ (port.in_place_pair, CLAP_INVALID_ID);
    EXPECT_TRUE (terminatedWithin (port.name, sizeof (port.name)));
    EXPECT_GT (std::strlen (port.name), 0u);
    EXPECT_FALSE (audio->get (plugin, 1, false, &port));
    EXPECT_FALSE (audio->get (plugin, 0, true, &port));

    auto* notes = f.plugin.extension<clap_plugin_note_ports> (CLAP_EXT_NOTE_PORTS);
    ASSERT_NE (notes, nullptr);
    ASSERT_EQ (notes->count (plugin, true), 1u);
    EXPECT_EQ (notes->count (plugin, false), 0u);

    clap_note_port_info notePort {};
    ASSERT_TRUE (notes->get (plugin, 0, true, &notePort));
    EXPECT_EQ (notePort.supported_dialects, CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI);
    EXPECT_EQ (notePort.preferred_dialect, CLAP_NOTE_DIALECT_CLAP);
    EXPECT_TRUE (terminatedWithin (notePort.name, sizeof (notePort.name)));
    EXPECT_FALSE (notes->get (plugin, 1, true, &notePort));
    EXPECT_FALSE (notes->get (plugin, 0, false, &notePort));
}

TEST (ClapInstance, ReportsNoLatencyAndAThreeSecondTail)
{
    Fixture f;
    ASSERT_TRUE (f.initialised);
    auto* latency = f.plugin.extension<clap_plugin_latency> (CLAP_EXT_LATENCY);
    auto* tail = f.plugin.extension<clap_plugin_tail> (CLAP_EXT_TAIL);
    ASSERT_NE (latency, nullptr);
    ASSERT_NE (tail, nullptr);

    for (auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        ASSERT_TRUE (f.plugin.activate (rate, 32, 1024));
        EXPECT_EQ (latency->get (f.plugin.plugin), 0u);
        EXPECT_EQ (tail->get (f.plugin.plugin), (uint32_t) (3.0 * rate)) << rate;
        f.plugin.deactivate();
    }
}

TEST (ClapInstance, RefusesActivationItCannotHonour)
{
    Fixture f;
    ASSERT_TRUE (f.initialised);

    EXPECT_FALSE (f.plugin.activate (0.0, 1, 512));
    EXPECT_FALSE (f.plugin.activate (48000.0, 1, 0));
    EXPECT_FALSE (f.plugin.activate (48000.0, 1024, 512));

    ASSERT_TRUE (f.plugin.activate (48000.0, 1, 512));
    // A second activation without deactivating is a host error, and refused.
    EXPECT_FALSE (f.plugin.plugin->activate (f.plugin.plugin, 44100.0, 1, 512));
}

//==============================================================================
TEST (ClapInstance, RendersEveryBlockSizeAtEachRate)
{
    // Block sizes a host really uses, including one sample and odd lengths.
    struct Case
    {
        double rate;
        uint32_t maxFrames;
        std::vector<uint32_t> blocks;
    };
    const std::vector<Case> cases {
        { 44100.0, 512, { 512, 1, 17, 256, 511, 64 } },
        { 48000.0, 4096, { 4096, 128, 1000, 3, 4095 } },
    };

    Fixture f;
    ASSERT_TRUE (f.initialised);

    for (auto& c : cases)
    {
        ASSERT_TRUE (f.plugin.activate (c.rate, 1, c.maxFrames));
        AudioOut out (c.maxFrames);
        InputEvents in;
        OutputEvents sent;

        double beats = 0.0;
        f.host.onAudioThread ([&]
        {
            ASSERT_TRUE (f.plugin.plugin->start_processing (f.plugin.plugin));

            for (auto frames : c.blocks)
            {
                for (bool withTransport : { true, false })
                {
                    const auto state = transport (120.0, beats, true);
                    out.mark();
                    EXPECT_EQ (f.plugin.process (out, frames, withTransport ? &state : nullptr, in, sent), CLAP_PROCESS_CONTINUE);

                    // Nothing sounds without notes; every sample is written.
                    EXPECT_EQ (out.peak (frames), 0.0f) << c.rate << " Hz, " << frames << " frames";
                    beats += frames / c.rate * 2.0;
                }
            }

            f.plugin.plugin->stop_processing (f.plugin.plugin);
        });

        f.plugin.deactivate();
    }

    EXPECT_TRUE (f.host.complaints().empty()) << f.host.complaints().front();
}

TEST (ClapInstance, TakesEventsOfEveryKindInsideABlock)
{
    Fixture f;
    ASSERT_TRUE (f.initialised);
    ASSERT_TRUE (f.plugin.activate (48000.0, 1, 512));

    const auto infos = f.plugin.parameterInfos();

    InputEvents in;
    in.add (transport (120.0, 0.0, true, 0));
    in.add (note (CLAP_EVENT_NOTE_ON, 0, 60, 0.0));  // velocity 0 is still a note
    in.add (midi (10, 0x91, 64, 100));
    if (! infos.empty())
        in.add (paramValue (infos.front().id, infos.front().max_value, 20, infos.front().cookie));
    in.add (transport (121.0, 0.5, true, 100));
    in.add (note (CLAP_EVENT_NOTE_OFF, 200, -1, 0.0, -1));  // wildcard: every held note
    in.add (note (CLAP_EVENT_NOTE_CHOKE, 300, 64, 0.0, 1));
    in.add (midi (400, 0x81, 64, 0));
    if (! infos.empty())
        in.add (paramValue (infos.front().id, infos.front().min_value, 511));

    // Events of another space, and of kinds the instrument ignores, are skipped.
    clap_event_note foreign = note (CLAP_EVENT_NOTE_ON, 450, 61);
    foreign.header.space_id = 7;
    in.add (foreign);
    clap_event_param_gesture gesture {};
    gesture.header = header (CLAP_EVENT_PARAM_GESTURE_BEGIN, 460, sizeof (gesture));
    in.add (gesture);

    AudioOut out (512);
    OutputEvents sent;
    const auto state = transport (120.0, 0.0, true);

    f.host.onAudioThread ([&]
    {
        ASSERT_TRUE (f.plugin.plugin->start_processing (f.plugin.plugin));
        out.mark();
        EXPECT_EQ (f.plugin.process (out, 512, &state, in, sent), CLAP_PROCESS_CONTINUE);
        EXPECT_TRUE (std::isfinite (out.peak (512)));
        f.plugin.plugin->reset (f.plugin.plugin);
        f.plugin.plugin->stop_processing (f.plugin.plugin);
    });

    // The host's own changes are not sent back to it.
    EXPECT_EQ (sent.size(), 0u);

    if (! infos.empty())
        EXPECT_EQ (f.plugin.value (infos.front().id), infos.front().min_value);
}

//==============================================================================
TEST (ClapInstance, RunsTheMessageLoopWithoutAnEditor)
{
    // Work the processor posts to its message thread must run with no editor open,
    // driven by the host's timers, or by main-thread callbacks when it has none.
    for (bool timers : { true, false })
    {
        Host::Options options;
        options.timers = timers;
        Fixture f (options);
        ASSERT_TRUE (f.initialised);

        // Nothing is registered inside init (the host checks that too); init asks
        // for a main-thread callback, and the timer comes with it.
        EXPECT_EQ (f.host.timerCount(), 0u);
        EXPECT_GT (f.host.callbackRequests.load(), 0);
        f.host.pumpOnce();
        EXPECT_EQ (f.host.timerCount(), timers ? 1u : 0u);

        if (timers)
            EXPECT_TRUE (f.host.pumpTimerTicks (3)) << "the host's timer never ran the loop";

        // Without timers the loop keeps asking for callbacks as the processor's own
        // timers post their work (the undo snapshots run every half second), and
        // its watcher sleeps in between: it wakes for each of that work, where a
        // watcher polling every 20 ms woke 50 times a second.
        if (! timers)
        {
            const auto before = f.host.callbackRequests.load();
            const auto wakeUpsBefore = wakeUpsOfOtherThreads();
            f.host.pump (1200ms); // a rate is counted: the time is the subject
            EXPECT_GT (f.host.callbackRequests.load(), before) << "the loop stopped after its first callback";
            EXPECT_LT (wakeUpsOfOtherThreads() - wakeUpsBefore, 40) << "wake-ups of the other threads in 1.2 s";
        }

        // A host that keeps every rule hears nothing of the plug-in's normal work.
        for (const auto& line : f.host.logLines())
            ADD_FAILURE() << "logged to the host: " << line.text;
    }
}

// A host whose main-thread calls come from a thread its own thread check does
// not count as its main thread is told, once the loop has run there: what its
// developer can act on is all that reaches the host's log.
TEST (ClapInstance, ReportsALoopTurnedOffTheHostsMainThread)
{
    Host::Options options;
    options.namesItsMainThread = false;
    Fixture f (options);
    ASSERT_TRUE (f.initialised);

    EXPECT_TRUE (f.host.pumpUntil ([&]
    {
        return f.host.logged ("message loop running off the host's main thread", CLAP_LOG_PLUGIN_MISBEHAVING);
    }));
    EXPECT_TRUE (f.host.logged ("on_main_thread called off the main thread", CLAP_LOG_HOST_MISBEHAVING));

    for (const auto& line : f.host.logLines())
        EXPECT_TRUE (line.severity == CLAP_LOG_HOST_MISBEHAVING || line.severity == CLAP_LOG_PLUGIN_MISBEHAVING)
            << "logged to the host: " << line.text;
}

TEST (ClapInstance, ReportsCallsOnTheWrongThread)
{
    Fixture f;
    ASSERT_TRUE (f.initialised);
    auto* audio = f.plugin.extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);

    std::thread elsewhere ([&]
    {
        clap_audio_port_info port {};
        audio->get (f.plugin.plugin, 0, false, &port);
    });
    elsewhere.join();

    EXPECT_TRUE (f.host.logged ("off the main thread", CLAP_LOG_HOST_MISBEHAVING));
}

TEST (ClapInstance, UnregistersItsTimerWhenDestroyed)
{
    Host host;
    {
        Plugin plugin (host);
        ASSERT_TRUE (plugin.init());
        host.pumpOnce();
        EXPECT_EQ (host.timerCount(), 1u);
        ASSERT_TRUE (plugin.activate (44100.0, 1, 256));
        // Destroyed while active: the instance deactivates itself first.
        plugin.active = false;
    }
    EXPECT_EQ (host.timerCount(), 0u);
}

//==============================================================================
TEST (ClapParameters, DescribeEveryParameterConsistently)
{
    Fixture f;
    ASSERT_TRUE (f.initialised);

    const auto infos = f.plugin.parameterInfos();
    ASSERT_EQ (infos.size(), f.plugin.params()->count (f.plugin.plugin));

    std::set<clap_id> ids;
    for (auto& info : infos)
    {
        SCOPED_TRACE (info.name);
        EXPECT_NE (info.id, CLAP_INVALID_ID);
        EXPECT_TRUE (ids.insert (info.id).second) << "duplicate id " << info.id;

        EXPECT_TRUE (terminatedWithin (info.name, sizeof (info.name)));
        EXPECT_TRUE (terminatedWithin (info.module, sizeof (info.module)));
        EXPECT_GT (std::strlen (info.name), 0u);

        EXPECT_TRUE (std::isfinite (info.min_value) && std::isfinite (info.max_value));
        EXPECT_LT (info.min_value, info.max_value);
        EXPECT_GE (info.default_value, info.min_value);
        EXPECT_LE (info.default_value, info.max_value);
        EXPECT_NE (info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);

        if ((info.flags & CLAP_PARAM_IS_STEPPED) != 0)
        {
            // Hosts truncate stepped values, so every bound must be a whole number.
            EXPECT_EQ (info.min_value, std::round (info.min_value));
            EXPECT_EQ (info.max_value, std::round (info.max_value));
            EXPECT_EQ (info.default_value, std::round (info.default_value));
        }

        // A fresh instance holds every default.
        EXPECT_EQ (f.plugin.value (info.id), info.default_value);
    }

    // Out-of-range questions are refused, not answered with junk.
    clap_param_info info {};
    EXPECT_FALSE (f.plugin.params()->get_info (f.plugin.plugin, (uint32_t) infos.size(), &info));
    double value = 0.0;
    EXPECT_FALSE (f.plugin.params()->get_value (f.plugin.plugin, CLAP_INVALID_ID, &value));
    char text[16] {};
    EXPECT_FALSE (f.plugin.params()->value_to_text (f.plugin.plugin, CLAP_INVALID_ID, 0.0, text, sizeof (text)));
}

TEST (ClapParameters, IdsComeFromTheParameterIdText)
{
    // Saved automation is keyed by these numbers: they must not depend on order,
    // build or version, only on each parameter's id text.
    Fixture first;
    Fixture second;
    ASSERT_TRUE (first.initialised && second.initialised);

    const auto a = first.plugin.parameterInfos();
    const auto b = second.plugin.parameterInfos();
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ (a[i].id, b[i].id);

    if (a.empty())
        GTEST_SKIP() << "the processor has no parameters yet";

    // The master gain's id text is "gain".
    const auto gain = std::find_if (a.begin(), a.end(), [] (auto& info) { return std::strcmp (info.name, "Master Gain") == 0; });
    ASSERT_NE (gain, a.end());
    EXPECT_EQ (gain->id, idFor ("gain"));
    EXPECT_EQ (gain->id, 3165055u);
}

TEST (ClapParameters, TextRoundTripsThroughTheParametersOwnFunctions)
{
    Fixture f;
    ASSERT_TRUE (f.initialised);
    auto* params = f.plugin.params();

    for (auto& info : f.plugin.parameterInfos())
    {
        const auto stepped = (info.flags & CLAP_PARAM_IS_STEPPED) != 0;
        const auto middle = stepped ? std::round ((info.min_value + info.max_value) / 2) : (info.min_value + info.max_value) / 2;

        for (auto plain : { info.min_value, info.max_value, info.default_value, middle })
        {
            SCOPED_TRACE (std::string (info.name) + " at " + std::to_string (plain));
            const auto text = f.plugin.text (info.id, plain);
            ASSERT_NE (text, "<no text>");
            EXPECT_FALSE (text.empty());

            double parsed = NAN;
            ASSERT_TRUE (params->text_to_value (f.plugin.plugin, info.id, text.c_str(), &parsed));
            EXPECT_GE (parsed, info.min_value);
            EXPECT_LE (parsed, info.max_value);

            // Reading a value's text back gives the same text, and a step whose text
            // no neighbouring step shares (a switch, a choice) the same step.
            EXPECT_EQ (f.plugin.text (info.id, parsed), text);
            if (stepped && ! sharesItsText (f.plugin, info, plain))
                EXPECT_EQ (parsed, plain);
        }
    }
}

TEST (ClapParameters, MatchTheSharedParameterTable)
{
    // The same table the VST3 host test and the unit tests check: order, names,
    // ids, ranges and defaults as a CLAP host sees them, and the sample texts,
    // each read back through text_to_value.
    Fixture f;
    ASSERT_TRUE (f.initialised);
    auto* params = f.plugin.params();

    const auto& table = vxmtest::parameterTable();
    const auto infos = f.plugin.parameterInfos();
    ASSERT_EQ (infos.size(), table.size());

    // Stepped parameters travel in their own whole numbers, continuous ones as 0 ... 1.
    const auto plainOf = [] (const vxmtest::ExpectedParameter& expected, float value)
    {
        return expected.kind == vxmtest::ParameterKind::floatValue ? (double) vxmtest::toNormalised (expected, value)
                                                                   : (double) value;
    };

    const auto readsBack = [&] (const clap_param_info& info, double plain, const std::string& text)
    {
        double parsed = NAN;
        ASSERT_TRUE (params->text_to_value (f.plugin.plugin, info.id, text.c_str(), &parsed)) << text;
        EXPECT_EQ (f.plugin.text (info.id, parsed), text);
        if ((info.flags & CLAP_PARAM_IS_STEPPED) != 0)
            EXPECT_EQ (parsed, plain) << text;
    };

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& expected = table[i];
        const auto& info = infos[i];
        SCOPED_TRACE ("#" + std::to_string (i + 1) + " " + expected.id);

        EXPECT_EQ (info.name, expected.name);
        EXPECT_EQ (info.id, idFor (expected.id));

        const auto stepped = expected.kind != vxmtest::ParameterKind::floatValue;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, stepped);

        if (stepped)
        {
            EXPECT_EQ (info.min_value, expected.min);
            EXPECT_EQ (info.max_value, expected.max);
            EXPECT_EQ (info.default_value, expected.defaultValue);
        }
        else
        {
            EXPECT_EQ (info.min_value, 0.0);
            EXPECT_EQ (info.max_value, 1.0);
            EXPECT_NEAR (info.default_value, vxmtest::toNormalised (expected, expected.defaultValue), 1.0e-6);
        }

        for (const auto& sample : expected.texts)
        {
            const auto plain = plainOf (expected, sample.value);
            EXPECT_EQ (f.plugin.text (info.id, plain), sample.text) << "at " << sample.value;
            readsBack (info, plain, sample.text);
        }
    }

    // Texts that follow a switch: the synced delay time and LFO speeds.
    for (const auto& sample : vxmtest::switchedTextTable())
    {
        SCOPED_TRACE (sample.id + " " + sample.text);
        const auto& expected = *std::find_if (table.begin(), table.end(), [&] (auto& e) { return e.id == sample.id; });
        const auto info = *std::find_if (infos.begin(), infos.end(), [&] (auto& i) { return i.id == idFor (sample.id); });
        const auto plain = plainOf (expected, sample.value);

        f.plugin.flushValues ({ { idFor (sample.switchId), 1.0 } });
        EXPECT_EQ (f.plugin.text (info.id, plain), sample.text);
        readsBack (info, plain, sample.text);
        f.plugin.flushValues ({ { idFor (sample.switchId), 0.0 } });
    }
}

TEST (ClapParameters, SteppedValuesAreCutToTheStepBelow)
{
    // A host turns a stepped value into its step with an integer cast: min + 0.7
    // is the first step, whatever the parameter makes of it otherwise.
    Fixture f;
    ASSERT_TRUE (f.initialised);

    for (auto& info : f.plugin.parameterInfos())
    {
        if ((info.flags & CLAP_PARAM_IS_STEPPED) == 0)
            continue;

        SCOPED_TRACE (info.name);
        f.plugin.flushValues ({ { info.id, info.max_value } });
        f.plugin.flushValues ({ { info.id, info.min_value + 0.7 } });
        EXPECT_EQ (f.plugin.value (info.id), info.min_value);
        f.plugin.flushValues ({ { info.id, info.max_value - 0.3 } });
        EXPECT_EQ (f.plugin.value (info.id), info.max_value - 1.0);
    }
}

TEST (ClapParameters, TextThatReadsAsNoValueIsRefused)
{
    // A host asks for a typed text's value and keeps its own when told the text
    // cannot be read; a made-up value would move the control.
    Fixture f;
    ASSERT_TRUE (f.initialised);
    auto* params = f.plugin.params();
    const auto infos = f.plugin.parameterInfos();
    ASSERT_EQ (infos.size(), 76u);

    for (auto& info : infos)
    {
        SCOPED_TRACE (info.name);
        for (const auto* typed : { "not a value", "", "###", "   ", "-", ".", "kHz", "fast", "nan" })
        {
            double value = -12345.0;
            EXPECT_FALSE (params->text_to_value (f.plugin.plugin, info.id, typed, &value)) << "\"" << typed << "\"";
        }
    }

    // Typed forms each kind of parameter reads, beside the texts it shows itself
    // (which the round trips above read back).
    struct Typed
    {
        const char* id;
        const char* text;
        double value;  // plain, as the host sees it
    };
    const Typed readable[] {
        { "gain", "0", 60.0 / 72.0 },            { "gain", "-60 dB", 0.0 },       { "arp_oct", "2", 2.0 },
        { "timing", "Dotted", 2.0 },             { "auto_vexmore", "off", 0.0 },  { "auto_vexmore", "1", 1.0 },
        { "lfo1_reset", "note on", 1.0 },        { "delay_send", "100", 1.0 },    { "delay_send", "100 %", 1.0 },
        { "filter_drive", "11", 1.0 },           { "reverb_size", "large", 1.0 }, { "delay_time", "10 s", 1.0 },
    };

    for (const auto& c : readable)
    {
        SCOPED_TRACE (std::string (c.id) + " \"" + c.text + "\"");
        double value = NAN;
        ASSERT_TRUE (params->text_to_value (f.plugin.plugin, idFor (c.id), c.text, &value));
        EXPECT_NEAR (value, c.value, 1.0e-6);
    }

    // Numbers in a unit the parameter does not show, and words it does not use.
    const std::pair<const char*, const char*> unreadable[] {
        { "gain", "12 apples" }, { "delay_send", "50 Hz" }, { "timing", "1" },  { "timing", "Swing" },
        { "auto_vexmore", "maybe" }, { "arp_oct", "two" }, { "lfo1_reset", "at noon" },
    };

    for (const auto& [id, text] : unreadable)
    {
        double value = NAN;
        EXPECT_FALSE (params->text_to_value (f.plugin.plugin, idFor (id), text, &value)) << id << " \"" << text << "\"";
    }
}

TEST (ClapParameters, TextHonoursTheHostsBuffer)
{
    Fixture f;
    ASSERT_TRUE (f.initialised);
    auto* params = f.plugin.params();

    for (auto& info : f.plugin.parameterInfos())
    {
        for (uint32_t capacity : { 1u, 2u, 5u })
        {
            char buffer[8];
            std::memset (buffer, 'x', sizeof (buffer));
            ASSERT_TRUE (params->value_to_text (f.plugin.plugin, info.id, info.default_value, buffer, capacity)) << info.name;
            EXPECT_TRUE (terminatedWithin (buffer, capacity)) << info.name;
            EXPECT_EQ (buffer[capacity], 'x') << info.name << ": wrote past the host's buffer";
        }
    }
}

TEST (ClapParameters, FlushSetsValuesWithoutEchoingThem)
{
    Fixture f;
    ASSERT_TRUE (f.initialised);
    const auto infos = f.plugin.parameterInfos();
    if (infos.empty())
        GTEST_SKIP() << "the processor has no parameters yet";

    // Inactive: flush runs on the main thread.
    std::vector<std::pair<clap_id, double>> changes;
    for (auto& info : infos)
        changes.emplace_back (info.id, info.max_value);

    OutputEvents sent;
    f.plugin.flushValues (changes, &sent);
    for (auto& info : infos)
        EXPECT_EQ (f.plugin.value (info.id), info.max_value) << info.name;
    EXPECT_EQ (sent.size(), 0u);

    // Values beyond the range are held to it; unknown ids change nothing.
    f.plugin.flushValues ({ { infos.front().id, infos.front().max_value + 1000.0 }, { CLAP_INVALID_ID, 0.5 } });
    EXPECT_EQ (f.plugin.value (infos.front().id), infos.front().max_value);

    // Active: flush is an audio-thread call, and the editor hears of it later on
    // the main thread.
    ASSERT_TRUE (f.plugin.activate (48000.0, 1, 256));
    f.host.onAudioThread ([&]
    {
        InputEvents in;
        for (auto& info : infos)
            in.add (paramValue (info.id, info.min_value, 0, info.cookie));
        OutputEvents out;
        f.plugin.params()->flush (f.plugin.plugin, in.get(), out.get());
        EXPECT_EQ (out.size(), 0u);
    });

    for (auto& info : infos)
        EXPECT_EQ (f.plugin.value (info.id), info.min_value) << info.name;

    EXPECT_GT (f.host.callbackRequests.load(), 0);
    EXPECT_TRUE (f.host.pumpTimerTicks());
    EXPECT_EQ (f.host.flushRequests.load(), 0) << "a host change came back as an edit";
}

//==============================================================================
TEST (ClapState, MovesBetweenInstancesByteForByte)
{
    Fixture first;
    Fixture second;
    ASSERT_TRUE (first.initialised && second.initialised);

    // Make the first instance differ from the defaults where it can.
    const auto infos = first.plugin.parameterInfos();
    std::vector<std::pair<clap_id, double>> changes;
    for (auto& info : infos)
        changes.emplace_back (info.id, info.default_value == info.max_value ? info.min_value : info.max_value);
    first.plugin.flushValues (changes);

    // Small chunks: the host's streams may move only a few bytes per call.
    const auto saved = saveState (first.plugin, 7);
    ASSERT_FALSE (saved.empty());

    auto* state = second.plugin.extension<clap_plugin_state> (CLAP_EXT_STATE);
    MemoryIn in (saved, 5);
    ASSERT_TRUE (state->load (second.plugin.plugin, &in.stream));

    EXPECT_EQ (saveState (second.plugin), saved);
    for (auto& [id, value] : changes)
        EXPECT_EQ (second.plugin.value (id), value);

    // The host set the state itself: it hears nothing back, neither as edits
    // nor as values to read again nor as a change to save.
    EXPECT_TRUE (second.host.pumpTimerTicks());
    EXPECT_EQ (second.host.flushRequests.load(), 0);
    EXPECT_EQ (second.host.paramRescans(), std::vector<uint32_t>());
    EXPECT_EQ (second.host.markDirtyCount, 0);
}

TEST (ClapState, RefusesWhatItCannotReadAndStaysAsItWas)
{
    Fixture f;
    ASSERT_TRUE (f.initialised);
    auto* state = f.plugin.extension<clap_plugin_state> (CLAP_EXT_STATE);
    const auto before = saveState (f.plugin);

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int64_t failAfter;
    };

    std::vector<uint8_t> truncated (before.begin(), before.begin() + (long) (before.size() / 2));
    std::vector<uint8_t> flipped = before;
    for (size_t i = 8; i < flipped.size(); i += 3)
        flipped[i] ^= 0x5a;

    // The stream's failures, and bytes the processor itself refuses: each is
    // reported to the host as a failed load.
    const std::vector<Case> cases {
        { "an empty stream", {}, -1 },
        { "a stream that fails midway", before, (int64_t) before.size() / 3 },
        { "text that is no state", { 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd' }, -1 },
        { "a state cut in half", truncated, -1 },
        { "a damaged state", flipped, -1 },
        { "random bytes", std::vector<uint8_t> (4096, 0xa7), -1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MemoryIn in (c.bytes, 1000);
        in.failAfter = c.failAfter;
        EXPECT_FALSE (state->load (f.plugin.plugin, &in.stream));
        EXPECT_EQ (saveState (f.plugin), before);
    }

    // Nothing changed, so the host has nothing to read again.
    EXPECT_TRUE (f.host.paramRescans().empty());
}

TEST (ClapState, SaveFailsWhenTheHostStreamDoes)
{
    Fixture f;
    ASSERT_TRUE (f.initialised);
    auto* state = f.plugin.extension<clap_plugin_state> (CLAP_EXT_STATE);

    MemoryOut out (64);
    out.failAfter = 128;
    EXPECT_FALSE (state->save (f.plugin.plugin, &out.stream));
}

//==============================================================================
namespace
{
using vxmseq::Rendered;
using vxmseq::SampleFolder;

/** Hands the instance the sequence's document through the state extension and
    activates it (which reads the document's lists). Either the document comes
    before activation, or it arrives while the instance is active, as a host
    loads a project into a running plug-in: the lists then follow through the
    main loop. */
void loadSequence (Fixture& f, const vxmseq::Sequence& sequence, uint32_t blockSize, bool loadWhileActive)
{
    if (loadWhileActive)
        EXPECT_TRUE (f.plugin.activate (sequence.hostRate, 1, blockSize));

    auto* state = f.plugin.extension<clap_plugin_state> (CLAP_EXT_STATE);
    MemoryIn in (sequence.document.stateBytes(), 100);
    EXPECT_TRUE (state->load (f.plugin.plugin, &in.stream));

    if (! loadWhileActive)
        EXPECT_TRUE (f.plugin.activate (sequence.hostRate, 1, blockSize));
}

/** Where the host calls process: its audio thread, or a thread its thread
    check does not call audio, as a host's export runs. */
enum class RenderOn { audioThread, exportThread };

/** Plays the notes on a running transport at the sequence's tempo. */
Rendered render (Fixture& f, const vxmseq::Sequence& sequence, uint32_t blockSize,
                 RenderOn renderOn = RenderOn::audioThread)
{
    Rendered out;
    AudioOut audio (blockSize);
    OutputEvents sent;

    const auto play = [&]
    {
        ASSERT_TRUE (f.plugin.plugin->start_processing (f.plugin.plugin));

        for (int64_t position = 0; position < sequence.numSamples; position += blockSize)
        {
            const auto beats = (double) position / sequence.hostRate * sequence.bpm / 60.0;
            const auto transportState = transport (sequence.bpm, beats, true);

            InputEvents events;

            for (const auto& n : sequence.notes)
                if (n.at >= position && n.at < position + (int64_t) blockSize)
                    events.add (note (n.on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF, (uint32_t) (n.at - position),
                                      (int16_t) n.key, 1.0));

            audio.mark();
            EXPECT_EQ (f.plugin.process (audio, blockSize, &transportState, events, sent), CLAP_PROCESS_CONTINUE);
            out.left.insert (out.left.end(), audio.left.begin(), audio.left.begin() + blockSize);
            out.right.insert (out.right.end(), audio.right.begin(), audio.right.begin() + blockSize);
        }

        f.plugin.plugin->stop_processing (f.plugin.plugin);
    };

    if (renderOn == RenderOn::audioThread)
        f.host.onAudioThread (play);
    else
        std::thread (play).join();

    return out;
}

/** Loads the sequence into a fresh instance, waits until its samples are in
    and its lists have reached the audio thread, and plays it. What the
    instance logged to its host goes to `logged` when given. */
Rendered playSequence (const vxmseq::Sequence& sequence, uint32_t blockSize, bool loadWhileActive = false,
                       Host::Options options = {}, RenderOn renderOn = RenderOn::audioThread,
                       std::vector<Host::LogLine>* logged = nullptr)
{
    Fixture f (options);
    EXPECT_TRUE (f.initialised);

    if (! f.initialised)
        return {};

    loadSequence (f, sequence, blockSize, loadWhileActive);

    // The samples decode on the module's own thread, out of the host's sight,
    // into the cache that all instances of the module share. A second instance
    // given the same document and played sounds once the files are in, for
    // this one too; the render under test is left untouched by the probing.
    {
        Fixture probe (options);
        EXPECT_TRUE (probe.initialised);
        loadSequence (probe, sequence, blockSize, loadWhileActive);
        EXPECT_TRUE (f.host.pumpUntil ([&]
        {
            probe.host.pumpOnce();
            const auto heard = render (probe, sequence, blockSize).left;
            return std::any_of (heard.begin(), heard.end(), [] (float sample) { return sample != 0.0f; });
        })) << "the probe never sounded: the samples never loaded";
        probe.plugin.deactivate();
    }

    // Lists loaded while active follow through the main thread, which the
    // host's timer drives.
    EXPECT_TRUE (f.host.pumpTimerTicks());

    auto out = render (f, sequence, blockSize, renderOn);
    f.plugin.deactivate();

    if (logged != nullptr)
        *logged = f.host.logLines();

    return out;
}
} // namespace

/** The sequence tests both harnesses share, each on fresh instances of the module. */
class ClapRender : public ::testing::TestWithParam<vxmseq::SequenceTest>, public vxmseq::SequenceHost
{
protected:
    Rendered play (const vxmseq::Sequence& sequence, int blockSize, vxmseq::Loading loading) override
    {
        return playSequence (sequence, (uint32_t) blockSize, loading == vxmseq::Loading::whileActive);
    }

    SampleFolder folder;
};

TEST_P (ClapRender, Plays)
{
    GetParam().run (*this, folder);
}

INSTANTIATE_TEST_SUITE_P (Sequences, ClapRender, ::testing::ValuesIn (vxmseq::sequenceTests()), vxmseq::nameOfSequenceTest);

int main (int argc, char** argv)
{
    return runAll (argc, argv);
}

//==============================================================================
// A host may offer timers and never answer request_callback: everything that
// waits for the main thread must still get there.
namespace
{
Host::Options hostThatNeverCallsBack()
{
    Host::Options options;
    options.answersCallbacks = false;
    return options;
}
} // namespace

TEST (ClapSilentHost, ListsLoadedWhileActiveStillPlay)
{
    SampleFolder folder;
    ASSERT_TRUE (vxmseq::writeWav (folder.file ("tones.wav"), vxmseq::threeToneFrames()));
    const auto c = vxmseq::playModeCases().front();
    SCOPED_TRACE (c.what);

    for (bool loadWhileActive : { false, true })
    {
        const auto out = playSequence (vxmseq::playModeSequence (folder.file ("tones.wav"), c), 256, loadWhileActive,
                                       hostThatNeverCallsBack());
        EXPECT_EQ (vxmseq::segmentFaults (out.left, c), "") << (loadWhileActive ? "loaded while active" : "loaded first");
    }
}

// An export renders on the host's own render thread, which its thread check
// need not call audio: the same sound as live, and nothing for the musician to
// read in the host's messages.
TEST (ClapInstance, ExportsOnAThreadNotCalledAudioQuietly)
{
    SampleFolder folder;
    ASSERT_TRUE (vxmseq::writeWav (folder.file ("tones.wav"), vxmseq::threeToneFrames()));
    const auto c = vxmseq::playModeCases().front();
    const auto sequence = vxmseq::playModeSequence (folder.file ("tones.wav"), c);

    const auto live = playSequence (sequence, 256);
    std::vector<Host::LogLine> logged;
    const auto exported = playSequence (sequence, 256, false, {}, RenderOn::exportThread, &logged);

    EXPECT_EQ (vxmseq::segmentFaults (exported.left, c), "");
    EXPECT_TRUE (exported.left == live.left && exported.right == live.right) << "the export sounds unlike the live render";

    for (const auto& line : logged)
        ADD_FAILURE() << "logged to the host: " << line.text;
}

TEST (ClapSilentHost, HostValuesReachTheSavedStateAndItIsAskedOnce)
{
    Fixture f (hostThatNeverCallsBack());
    ASSERT_TRUE (f.initialised);
    const auto infos = f.plugin.parameterInfos();
    ASSERT_FALSE (infos.empty());
    ASSERT_TRUE (f.plugin.activate (48000.0, 1, 256));
    EXPECT_EQ (f.host.timerCount(), 1u) << "activation is a main-thread call: the loop starts from it";

    // Every value moved away from its default, one block at a time: automation
    // from the audio thread, then an export that runs process on the host's
    // own thread (an offline render, which is no fault).
    std::vector<std::pair<clap_id, double>> wanted;
    for (auto& info : infos)
        wanted.emplace_back (info.id, info.default_value == info.max_value ? info.min_value : info.max_value);

    AudioOut audio (256);
    OutputEvents sent;
    const auto playBlocks = [&] (size_t from, size_t to)
    {
        for (size_t i = from; i < to; ++i)
        {
            InputEvents in;
            in.add (paramValue (wanted[i].first, wanted[i].second, 0, infos[i].cookie));
            audio.mark();
            EXPECT_EQ (f.plugin.process (audio, 256, nullptr, in, sent), CLAP_PROCESS_CONTINUE);
        }
    };

    f.host.onAudioThread ([&]
    {
        ASSERT_TRUE (f.plugin.plugin->start_processing (f.plugin.plugin));
        playBlocks (0, wanted.size() / 2);
    });
    playBlocks (wanted.size() / 2, wanted.size());

    EXPECT_LE (f.host.callbackRequests.load(), 1) << "asked again while its callback was pending";
    for (const auto& line : f.host.logLines())
        ADD_FAILURE() << "logged to the host: " << line.text;

    // Saved straight away, before any timer has run, and after the timer has told
    // the listeners: the host's values travel both times.
    for (bool pumpedFirst : { false, true })
    {
        if (pumpedFirst)
            EXPECT_TRUE (f.host.pumpTimerTicks());

        const auto saved = saveState (f.plugin);
        Fixture second;
        ASSERT_TRUE (second.initialised);
        MemoryIn in (saved);
        ASSERT_TRUE (second.plugin.extension<clap_plugin_state> (CLAP_EXT_STATE)->load (second.plugin.plugin, &in.stream));

        for (size_t i = 0; i < wanted.size(); ++i)
            EXPECT_EQ (second.plugin.value (wanted[i].first), wanted[i].second) << infos[i].name << (pumpedFirst ? " (pumped)" : "");
    }

    EXPECT_EQ (f.host.flushRequests.load(), 0) << "a host change came back as an edit";
}

