// What an instance of the built vexmore.vst3 costs a host, measured from the
// outside: this program is a small VST3 host of its own (JUCE's VST3 hosting)
// that loads the bundle from disk as a DAW does.
//
//  - create: the first instance in a process (the module scanned and loaded
//    before it) and another one beside it;
//  - prepare: the first and another instance's prepareToPlay (48 kHz, 256);
//  - idle CPU: the process's CPU beyond the host's own (its message loop
//    waiting, measured before the module is loaded), over a few seconds, with
//    1, 4 and 20 prepared instances, without and with their editors open, no
//    audio block called (a stopped host that calls none); and of that, the
//    threads the module started (what remains is the host's side of hosting
//    them, such as JUCE's 60 Hz parameter timer per instance);
//  - memory: resident memory each further prepared instance adds, before any
//    note, with 20 instances;
//  - first editor frame: from createEditor to the first frame of the editor
//    on the screen (read back from the X server), the first editor in the
//    process, at each window size, with the factory content in place (and once
//    without it, when the editor prompts for it); this host has opened and
//    closed a window of its own before, as a host showing a plug-in has; and
//    the message thread's CPU over the same span;
//  - a user presets folder of 20,000 files against an empty one: the CPU of
//    creating the instance (which lists the folder) and of its first editor frame;
//  - full load: 62 voices (31 standard, 31 stretched), each through a filter
//    and an insert, the three sends, the global ladder filter and the limiter,
//    rendered through the module in 256-sample blocks: CPU of the rendering
//    thread per second of audio, and what the resident memory grows by while
//    it renders.
//
// Every run of a case is a fresh process (this program runs itself with
// --case=...), with HOME and the XDG folders in a scratch folder of its own, so
// every "first" is a first and no run reads the user's settings. Run it pinned
// to one core on an otherwise quiet machine, with an X display:
//
//     taskset -c 7 build/bench/module/vexmore_module_bench [--runs=5] [--seconds=3]
//
// It prints min / median / max over the runs.

#include "bench/ResidentMemory.h"
#include "plugin/WindowManagerAtoms.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int blocksPerSecond = (int) (sampleRate / blockSize) + 1;
constexpr int manyInstances = 20;

double processCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

/** The threads of this process, by id. */
std::set<int> threadIds()
{
    std::set<int> ids;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        ids.insert (task.getFileName().getIntValue());
    return ids;
}

/** CPU time of this process's threads that are not among the given ones, in
    seconds: read through each thread's own CPU clock (Linux numbers it from
    the thread id), finer than the ticks /proc/.../stat counts in. */
double cpuSecondsOfThreadsOtherThan (const std::set<int>& excluded)
{
    double total = 0.0;
    for (const auto id : threadIds())
    {
        if (excluded.count (id) > 0)
            continue;

        const auto clock = (clockid_t) (((~(unsigned) id) << 3) | 6u); // per thread, scheduler time
        timespec now {};
        if (clock_gettime (clock, &now) == 0)
            total += (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
    }
    return total;
}

double wallMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

/** Resident memory of this process, in megabytes. */
double residentMb()
{
    return (double) vxmbench::residentBytes() / (1024.0 * 1024.0);
}

void runLoop (double milliseconds)
{
    const auto end = wallMs() + milliseconds;
    while (wallMs() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::jmax (1, (int) (end - wallMs())));
}

/** One figure of a run, as the child prints it and the parent reads it back. */
void report (const char* name, double value)
{
    std::printf ("figure %s %.6f\n", name, value);
    std::fflush (stdout);
}

void writeHomeFile (const char* path, const juce::String& text)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (path);
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
}

void setWindowScale (float scale)
{
    writeHomeFile (".config/quorlane/vexmore/DefaultSize", juce::String (scale));
}

void putFactoryContentInPlace()
{
    // With the factory content in place the editor asks for nothing.
    writeHomeFile (".local/QuorlaneWorks/vexmore/Samples/Silence.wav", "RIFF");
}

/** A user presets folder of `count` small presets, as years of saving leave it. */
void putUserPresetsInPlace (int count)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("quorlane/vexmore/User presets");
    folder.createDirectory();
    for (int i = 0; i < count; ++i)
        folder.getChildFile ("Preset " + juce::String (i).paddedLeft ('0', 5) + ".xml")
            .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vexmore/>\n");

    // Written out and left alone a while, not changing as the instance starts.
    ::sync();
    juce::Thread::sleep (3500);
}

//==============================================================================
/** A host that loads the bundle, as the VST3 host harness does. */
class Host
{
public:
    explicit Host (juce::File bundleToLoad) : bundle (std::move (bundleToLoad)) {}

    bool describe()
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        if (found.isEmpty())
            return false;
        description = *found[0];
        return true;
    }

    std::unique_ptr<juce::AudioPluginInstance> create()
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
        if (instance == nullptr)
        {
            std::fprintf (stderr, "could not create an instance of %s: %s\n", bundle.getFullPathName().toRawUTF8(),
                          error.toRawUTF8());
            std::exit (1);
        }
        instance->enableAllBuses();
        return instance;
    }

    static void prepare (juce::AudioPluginInstance& instance)
    {
        instance.prepareToPlay (sampleRate, blockSize);
    }

private:
    juce::File bundle;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};

//==============================================================================
// create and prepare
void measureStartUp (Host& host)
{
    auto start = wallMs();
    if (! host.describe())
    {
        std::fprintf (stderr, "no plug-in found in the bundle\n");
        std::exit (1);
    }
    report ("scan", wallMs() - start);

    start = wallMs();
    auto first = host.create();
    report ("create_first", wallMs() - start);

    start = wallMs();
    Host::prepare (*first);
    report ("prepare_first", wallMs() - start);
    runLoop (100);

    // More instances beside the first, as a project with several tracks loads them.
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> others;
    for (int i = 0; i < 4; ++i)
    {
        start = wallMs();
        others.push_back (host.create());
        report ("create_another", wallMs() - start);

        start = wallMs();
        Host::prepare (*others.back());
        report ("prepare_another", wallMs() - start);
        runLoop (50);
    }

    // What this machine takes to obtain and first write as much fresh memory as
    // the send delay's line (sixty seconds of stereo at 44.1 kHz), which every
    // first prepare of an instance does: most of a prepare, and mostly the
    // system's page faults.
    constexpr size_t lineBytes = 2 * 2646009 * sizeof (float);
    // As the allocator gives a block this large: fresh pages from the system.
    start = wallMs();
    auto* memory = mmap (nullptr, lineBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        std::exit (1);
    std::memset (memory, 0, lineBytes);
    // Keeps the compiler from leaving out what nothing reads.
    asm volatile ("" : : "r" (memory) : "memory");
    const auto touched = wallMs() - start;
    munmap (memory, lineBytes);
    report ("touch_line", touched);
}

//==============================================================================
// idle CPU and memory
struct Idle
{
    Host& host;
    double seconds;

    struct Cpu
    {
        double process = 0.0; // the whole process, percent of one core
        double module = 0.0;  // the threads the module started
    };

    /** CPU per second of wall time over the measuring time, in percent of one
        core: the whole process's, and that of the threads not in hostThreads. */
    Cpu cpuPercent (const std::set<int>& hostThreads) const
    {
        const auto startCpu = processCpuSeconds();
        const auto startModule = cpuSecondsOfThreadsOtherThan (hostThreads);
        const auto startWall = wallMs();
        runLoop (seconds * 1000.0);
        const auto wallSeconds = (wallMs() - startWall) / 1000.0;
        return { 100.0 * (processCpuSeconds() - startCpu) / wallSeconds,
                 100.0 * (cpuSecondsOfThreadsOtherThan (hostThreads) - startModule) / wallSeconds };
    }

    void measure (int count, bool withEditors)
    {
        // The host's own: its message loop waiting, before the module is loaded,
        // once what starting the host left to do (its first messages) is done.
        // Its timer thread is started first, so the threads that appear later are
        // the module's.
        struct Nothing : juce::Timer { void timerCallback() override {} } nothing;
        nothing.startTimer (1000);
        runLoop (500);
        const auto hostThreads = threadIds();
        const auto floor = cpuPercent (hostThreads).process;

        if (! host.describe())
            std::exit (1);

        std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
        std::vector<std::unique_ptr<juce::AudioProcessorEditor>> editors;

        for (int i = 0; i < count; ++i)
        {
            instances.push_back (host.create());
            Host::prepare (*instances.back());
        }

        if (withEditors)
        {
            for (int i = 0; i < count; ++i)
            {
                editors.emplace_back (instances[(size_t) i]->createEditorIfNeeded());
                if (editors.back() == nullptr)
                    std::exit (1);
                editors.back()->setTopLeftPosition (20 * i, 10 * i);
                editors.back()->addToDesktop (0);
                editors.back()->setVisible (true);
            }
        }

        // Whatever the instances do once after they start (a first paint, a
        // posted call) is over before the measuring starts.
        runLoop (1500);
        const auto name = juce::String ("idle_") + (withEditors ? "editor_" : "") + juce::String (count);
        const auto cpu = cpuPercent (hostThreads);
        report (name.toRawUTF8(), cpu.process - floor);
        report ((name + "_threads").toRawUTF8(), cpu.module);

        // The state call waits for the plug-in's message thread: an instance
        // whose threads sleep must still answer it at once.
        if (! withEditors)
        {
            const auto start = wallMs();
            juce::MemoryBlock state;
            instances.front()->getStateInformation (state);
            report ((name + "_state").toRawUTF8(), wallMs() - start);
        }

        editors.clear();
        runLoop (50);
    }

    void measureMemory()
    {
        if (! host.describe())
            std::exit (1);

        std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
        instances.push_back (host.create());
        Host::prepare (*instances.back());
        runLoop (300);
        const auto one = residentMb();

        for (int i = 1; i < manyInstances; ++i)
        {
            instances.push_back (host.create());
            Host::prepare (*instances.back());
        }

        runLoop (300);
        report ("memory_per_instance", (residentMb() - one) / (manyInstances - 1));
    }
};

//==============================================================================
// first editor frame
class Screen
{
public:
    Screen() : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
        {
            std::fprintf (stderr, "the editor cases need an X display\n");
            std::exit (1);
        }
    }

    ~Screen() { XCloseDisplay (display); }

    /** The colours on a few rows across the area, as the screen shows them now. */
    size_t coloursIn (int x, int y, int side) const
    {
        std::set<unsigned long> colours;
        XSync (display, False);

        for (int row = 1; row < 8; ++row)
            if (auto* image = XGetImage (display, DefaultRootWindow (display), x, y + side * row / 8, (unsigned) side, 1,
                                         AllPlanes, ZPixmap))
            {
                for (int i = 0; i < side; ++i)
                    colours.insert (XGetPixel (image, i, 0) & 0xffffff);
                XDestroyImage (image);
            }

        return colours.size();
    }

private:
    Display* display;
};

void measureFirstFrame (Host& host, const juce::String& name)
{
    Screen screen;
    if (! host.describe())
        std::exit (1);

    const auto createCpu = threadCpuSeconds();
    auto instance = host.create();
    report ((name + "_create_cpu").toRawUTF8(), (threadCpuSeconds() - createCpu) * 1000.0);
    Host::prepare (*instance);

    // A host showing a plug-in's window has its own windows open already (its
    // main window, its mixer): open and close one here, outside the time, so
    // the figure is the plug-in's and not this program's first window (its
    // desktop, theme look-up and input method, some 40-80 ms here). Like the
    // editor, it makes the window-manager atoms a bare X server lacks first.
    {
        vxm::internWindowManagerAtoms();
        juce::Component hostWindow;
        hostWindow.setBounds (0, 0, 16, 16);
        hostWindow.addToDesktop (0);
        hostWindow.setVisible (true);
        runLoop (20);
    }
    runLoop (200);

    // A frame of the editor holds dozens of colours (text, controls, their
    // edges); an empty window or the desktop behind it a few at most.
    constexpr size_t drawnColours = 24;
    const auto start = wallMs();
    // The message thread's CPU, without this host's own reading of the screen.
    auto cpuStart = threadCpuSeconds();
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    if (editor == nullptr)
        std::exit (1);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    const auto side = juce::jmin (editor->getWidth(), editor->getHeight());
    auto cpu = threadCpuSeconds() - cpuStart;

    while (screen.coloursIn (0, 0, side) < drawnColours)
    {
        if (wallMs() - start > 20000.0)
        {
            std::fprintf (stderr, "the editor showed no frame within 20 s\n");
            std::exit (1);
        }
        cpuStart = threadCpuSeconds();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        cpu += threadCpuSeconds() - cpuStart;
    }

    report (name.toRawUTF8(), wallMs() - start);
    report ((name + "_cpu").toRawUTF8(), cpu * 1000.0);
    editor.reset();
    runLoop (50);
}

//==============================================================================
// full load
struct FlatPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

juce::File writeToneAndNoise()
{
    juce::AudioBuffer<float> audio (2, 2 * (int) sampleRate);
    juce::Random random (99);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (channel, i, 0.2f * (float) std::sin (0.03 * i * (channel + 1)) + 0.05f * random.nextFloat());

    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("tone.wav");
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        file.createOutputStream().release(), sampleRate, 2, 32, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

/** The plug-in's document inside JUCE's VST3 host state, and back. */
std::unique_ptr<juce::XmlElement> documentOf (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

juce::MemoryBlock hostStateWith (const juce::XmlElement& document)
{
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (document, bytes);
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (bytes.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    return hostState;
}

/** Ten rows, standard (loop, mode 2) and stretched (loop, mode 8) in turn, the
    five insert kinds each on one of each, so a burst of 62 steps gives 31
    voices of each kind, each through a filter and an insert; the sends open on
    the effect row and by their parameters, the ladder filter following the
    amplitude envelope, the limiter on. */
void makeFullLoadDocument (juce::XmlElement& document, const juce::File& sample)
{
    const std::map<juce::String, double> values { { "auto_vexmore", 0.0 }, { "safety_limit", 1.0 },
                                                  { "filter_type", 4.0 }, { "filter_cutoff", 90.0 },
                                                  { "filter_res", 0.3 }, { "filter_env_source", 1.0 },
                                                  { "filter_env_amount", 0.3 }, { "delay_send", 20.0 },
                                                  { "reverb_send", 20.0 }, { "plate_send", 20.0 } };
    for (auto* param : document.getChildWithTagNameIterator ("PARAM"))
        if (const auto found = values.find (param->getStringAttribute ("id")); found != values.end())
            param->setAttribute ("value", found->second);

    const auto list = [&document] (const char* type)
    {
        auto* element = document.getChildByName (type);
        if (element == nullptr)
            element = document.createNewChildElement (type);
        element->deleteAllChildElements();
        return element;
    };
    const auto addRow = [] (juce::XmlElement* to, const juce::String& attributes)
    {
        const auto id = 50 + 51 * to->getNumChildElements();
        to->addChildElement (juce::parseXML ("<Row row_id=\"" + juce::String (id) + "\" " + attributes + "/>").release());
    };

    auto* samples = list ("SampleList");
    for (int row = 0; row < 10; ++row)
        addRow (samples, "filename=\"" + sample.getFullPathName() + "\" length=\"32\" play_mode=\""
                             + juce::String (row % 2 == 1 ? 8 : 2) + "\" insert_type=\"" + juce::String (1 + row / 2)
                             + "\" loop_length=\"1000\" loop_fade=\"0.2\" speed=\"0.8\" stretch_div=\"50\""
                               " insert_filter_type=\"4\" insert_phaser_poles=\"12\"");

    addRow (list ("AmplitudeList"), "fixed_length=\"0\" amp_attack=\"0.001\" amp_decay=\"0.1\" amp_sustain=\"0.8\" amp_release=\"0.95\"");
    addRow (list ("PitchList"), "");
    addRow (list ("FilterList"), "filter_type=\"1\" filter_cutoff=\"100\" filter_res=\"0.3\" filter_env_amount=\"0.2\"");
    addRow (list ("EffectList"), "delay_send=\"30\" reverb_send=\"30\" plate_send=\"30\"");
}

/** A note-on per sample from sample 0, each a step taking a voice, the key up
    at sample 100: every voice releases over 0.95 s, so all of them sound
    through the second and are free again before the next. */
juce::MidiBuffer noteBurst()
{
    juce::MidiBuffer notes;
    for (int v = 0; v < 62; ++v)
        notes.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), v);
    notes.addEvent (juce::MidiMessage::noteOff (1, 60), 100);
    return notes;
}

/** Renders one second, the notes in its first block; the loudest sample. */
float renderSecond (juce::AudioPluginInstance& instance, FlatPlayHead& playHead, const juce::MidiBuffer& notes)
{
    juce::AudioBuffer<float> buffer (juce::jmax (2, instance.getTotalNumOutputChannels()), blockSize);
    float peak = 0.0f;

    for (int block = 0; block < blocksPerSecond; ++block)
    {
        buffer.clear();
        juce::MidiBuffer midi;
        if (block == 0)
            midi = notes;
        instance.processBlock (buffer, midi);
        playHead.info.setTimeInSamples (*playHead.info.getTimeInSamples() + blockSize);
        playHead.info.setPpqPosition (*playHead.info.getPpqPosition() + blockSize / sampleRate * 2.0);
        peak = juce::jmax (peak, buffer.getMagnitude (0, 0, blockSize));
    }

    return peak;
}

void measureFullLoad (Host& host, int seconds)
{
    if (! host.describe())
        std::exit (1);

    auto instance = host.create();
    Host::prepare (*instance);

    juce::MemoryBlock fresh;
    instance->getStateInformation (fresh);
    auto document = documentOf (fresh);
    if (document == nullptr)
        std::exit (1);
    makeFullLoadDocument (*document, writeToneAndNoise());
    const auto state = hostStateWith (*document);
    instance->setStateInformation (state.getData(), (int) state.getSize());

    FlatPlayHead playHead;
    playHead.info.setIsPlaying (true);
    playHead.info.setBpm (120.0);
    playHead.info.setTimeInSamples (0);
    playHead.info.setPpqPosition (0.0);
    instance->setPlayHead (&playHead);

    // The samples load on a thread of the module's: wait until a burst sounds,
    // then until its voices are free again.
    const auto notes = noteBurst();
    for (int tries = 0; renderSecond (*instance, playHead, notes) == 0.0f; ++tries)
    {
        if (tries == 50)
        {
            std::fprintf (stderr, "the full load stayed silent\n");
            std::exit (1);
        }
        runLoop (100);
    }
    renderSecond (*instance, playHead, {});
    renderSecond (*instance, playHead, {});

    juce::ScopedNoDenormals noDenormals;
    std::vector<double> perSecond;
    const auto memoryBefore = residentMb();

    for (int second = 0; second < seconds; ++second)
    {
        const auto start = threadCpuSeconds();
        renderSecond (*instance, playHead, notes);
        perSecond.push_back (threadCpuSeconds() - start);
    }

    // The least of the seconds: what the work costs when nothing else competes.
    const auto least = *std::min_element (perSecond.begin(), perSecond.end());
    report ("full_load_ms", least * 1000.0);
    report ("full_load_realtime", 1.0 / least);
    report ("full_load_memory_growth", (residentMb() - memoryBefore) / seconds);
    instance->setPlayHead (nullptr);
}

//==============================================================================
int runCase (const juce::String& name, const juce::File& bundle, double seconds)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    Host host (bundle);
    Idle idle { host, seconds };

    if (name == "startup")
        measureStartUp (host);
    else if (name == "idle_1")
        idle.measure (1, false);
    else if (name == "idle_4")
        idle.measure (4, false);
    else if (name == "idle_20")
        idle.measure (manyInstances, false);
    else if (name == "idle_editor_1")
        idle.measure (1, true);
    else if (name == "idle_editor_20")
        idle.measure (manyInstances, true);
    else if (name == "memory")
        idle.measureMemory();
    else if (name.startsWith ("frame_") || name.startsWith ("presets_"))
        measureFirstFrame (host, name);
    else if (name == "full_load")
        measureFullLoad (host, juce::jmax (3, (int) seconds));
    else
        return 2;

    return 0;
}

//==============================================================================
/** A case's runs, each in a process of its own. */
struct Case
{
    juce::String name;
    std::function<void()> setUpHome;
};

std::map<juce::String, std::vector<double>> runAll (const std::vector<Case>& cases, const juce::String& self,
                                                     const juce::File& bundle, int runs, double seconds, bool& allRan)
{
    std::map<juce::String, std::vector<double>> figures;
    const bool showProgress = isatty (STDERR_FILENO) != 0;

    for (const auto& c : cases)
    {
        for (int run = 0; run < runs; ++run)
        {
            if (showProgress)
                std::fprintf (stderr, "\r%s, run %d of %d      ", c.name.toRawUTF8(), run + 1, runs);
            const auto home = juce::File::createTempFile ("vexmore-bench");
            home.createDirectory();
            for (const char* folder : { "config", "data", "cache", "state" })
                home.getChildFile (folder).createDirectory();

            setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
            setenv ("XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
            setenv ("XDG_DATA_HOME", home.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
            setenv ("XDG_CACHE_HOME", home.getChildFile ("cache").getFullPathName().toRawUTF8(), 1);
            setenv ("XDG_STATE_HOME", home.getChildFile ("state").getFullPathName().toRawUTF8(), 1);
            if (c.setUpHome)
                c.setUpHome();

            juce::ChildProcess child;
            juce::StringArray command { self, "--case=" + c.name, "--bundle=" + bundle.getFullPathName(),
                                        "--seconds=" + juce::String (seconds) };
            if (! child.start (command, juce::ChildProcess::wantStdOut))
            {
                std::fprintf (stderr, "\ncould not run %s\n", self.toRawUTF8());
                return {};
            }

            const auto output = child.readAllProcessOutput();
            child.waitForProcessToFinish (60000);
            home.deleteRecursively();

            if (child.getExitCode() != 0)
            {
                std::fprintf (stderr, "\n%s failed (exit %u)\n", c.name.toRawUTF8(), child.getExitCode());
                allRan = false;
            }

            for (const auto& line : juce::StringArray::fromLines (output))
                if (line.startsWith ("figure "))
                {
                    const auto tokens = juce::StringArray::fromTokens (line, " ", {});
                    figures[tokens[1]].push_back (tokens[2].getDoubleValue());
                }
        }
    }

    if (showProgress)
        std::fprintf (stderr, "\r%60s\r", "");
    return figures;
}

void printTable (std::map<juce::String, std::vector<double>>& figures, int runs)
{
    struct Row
    {
        const char* key;
        const char* what;
        const char* unit;
        const char* goal;
    };
    static const Row rows[] {
        { "scan", "module scan (findAllTypesForFile)", "ms", "" },
        { "create_first", "create, first instance in the process", "ms", "<= 20" },
        { "create_another", "create, another instance", "ms", "<= 20" },
        { "prepare_first", "prepare, first instance", "ms", "<= 20" },
        { "prepare_another", "prepare, another instance", "ms", "<= 20" },
        { "touch_line", "  (obtain and clear 21 MB here, for reference)", "ms", "" },
        { "idle_1", "idle CPU, 1 instance, no editor", "% core", "<= 0.3" },
        { "idle_1_threads", "  of which the module's own threads", "% core", "" },
        { "idle_1_state", "  state call on the idle instance", "ms", "< 1000" },
        { "idle_4", "idle CPU, 4 instances, no editor", "% core", "" },
        { "idle_4_threads", "  of which the module's own threads", "% core", "< 1.2 (0.3 each)" },
        { "idle_20", "idle CPU, 20 instances, no editor", "% core", "< 5" },
        { "idle_20_threads", "  of which the module's own threads", "% core", "" },
        { "idle_20_state", "  state call on the first idle instance", "ms", "< 1000" },
        { "idle_editor_1", "idle CPU, 1 instance, editor open", "% core", "<= 1.5" },
        { "idle_editor_1_threads", "  of which the module's own threads", "% core", "" },
        { "idle_editor_20", "idle CPU, 20 instances, editors open", "% core", "" },
        { "idle_editor_20_threads", "  of which the module's own threads", "% core", "" },
        { "memory_per_instance", "memory per further instance (RSS, 20)", "MB", "<= 4" },
        { "frame_0.5", "first editor frame, scale 0.5", "ms", "<= 200" },
        { "frame_0.5_cpu", "  its message-thread CPU", "ms", "<= 200" },
        { "frame_0.666", "first editor frame, scale 0.666", "ms", "<= 200" },
        { "frame_0.666_cpu", "  its message-thread CPU", "ms", "<= 200" },
        { "frame_1.0", "first editor frame, scale 1.0", "ms", "<= 200" },
        { "frame_1.0_cpu", "  its message-thread CPU", "ms", "<= 200" },
        { "frame_prompt_0.666", "first editor frame, 0.666, content prompt", "ms", "<= 200" },
        { "frame_prompt_0.666_cpu", "  its message-thread CPU", "ms", "<= 200" },
        { "presets_0_create_cpu", "create, empty user presets folder, CPU", "ms", "" },
        { "presets_0_cpu", "  first editor frame, message-thread CPU", "ms", "<= 200" },
        { "presets_20000_create_cpu", "create, 20,000 user presets, CPU", "ms", "empty + 50" },
        { "presets_20000_cpu", "  first editor frame, message-thread CPU", "ms", "<= 200" },
        { "full_load_ms", "full load, CPU per second of audio", "ms", "" },
        { "full_load_realtime", "full load, times real time", "x", ">= 20" },
        { "full_load_memory_growth", "full load, RSS growth while rendering", "MB/s", "0" },
    };

    std::printf ("\nvexmore.vst3 in a host of its own, 48 kHz, %d-sample blocks; %d runs, each a fresh process\n",
                 blockSize, runs);
    std::printf ("%-44s %7s %9s %9s %9s   %s\n", "what", "unit", "min", "median", "max", "goal");

    for (const auto& row : rows)
    {
        auto found = figures.find (row.key);
        if (found == figures.end() || found->second.empty())
            continue;

        auto& values = found->second;
        std::sort (values.begin(), values.end());
        const auto n = values.size();
        const auto median = n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
        std::printf ("%-44s %7s %9.2f %9.2f %9.2f   %s\n", row.what, row.unit, values.front(), median, values.back(),
                     row.goal);
    }
}
} // namespace

int main (int argc, char** argv)
{
    juce::String caseName, only;
    juce::File bundle (VEXMORE_BUNDLE_PATH);
    int runs = 5;
    double seconds = 3.0;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const auto value = arg.fromFirstOccurrenceOf ("=", false, false);
        if (arg.startsWith ("--case="))
            caseName = value;
        else if (arg.startsWith ("--bundle="))
            bundle = juce::File (value);
        else if (arg.startsWith ("--runs="))
            runs = juce::jmax (1, value.getIntValue());
        else if (arg.startsWith ("--seconds="))
            seconds = juce::jmax (0.5, value.getDoubleValue());
        else if (arg.startsWith ("--only="))
            only = value;
        else
        {
            std::fprintf (stderr, "usage: %s [--runs=5] [--seconds=3] [--only=<case prefix>] [--bundle=<vexmore.vst3>]\n"
                                  "cases: startup idle_1 idle_4 idle_20 idle_editor_1 idle_editor_20 memory frame_0.5\n"
                                  "       frame_0.666 frame_1.0 frame_prompt_0.666 presets_0 presets_20000 full_load\n",
                         argv[0]);
            return 2;
        }
    }

    if (caseName.isNotEmpty())
        return runCase (caseName, bundle, seconds);

    if (! bundle.exists())
    {
        std::fprintf (stderr, "no bundle at %s\n", bundle.getFullPathName().toRawUTF8());
        return 1;
    }

    std::vector<Case> cases { { "startup", {} }, { "memory", {} }, { "idle_1", {} }, { "idle_4", {} }, { "idle_20", {} } };
    const bool hasDisplay = std::getenv ("DISPLAY") != nullptr;

    if (hasDisplay)
    {
        cases.push_back ({ "idle_editor_1", putFactoryContentInPlace });
        cases.push_back ({ "idle_editor_20", putFactoryContentInPlace });

        for (const auto& [name, scale] : { std::pair { "frame_0.5", 0.5f }, std::pair { "frame_0.666", 0.666f },
                                           std::pair { "frame_1.0", 1.0f } })
            cases.push_back ({ name, [scale = scale] { setWindowScale (scale); putFactoryContentInPlace(); } });

        cases.push_back ({ "frame_prompt_0.666", [] { setWindowScale (0.666f); } });

        for (const auto& [name, count] : { std::pair { "presets_0", 0 }, std::pair { "presets_20000", 20000 } })
            cases.push_back ({ name, [count = count]
                               {
                                   setWindowScale (0.666f);
                                   putFactoryContentInPlace();
                                   putUserPresetsInPlace (count);
                               } });
    }
    else
    {
        std::fprintf (stderr, "no DISPLAY: the editor cases are left out\n");
    }

    cases.push_back ({ "full_load", {} });

    if (only.isNotEmpty())
        cases.erase (std::remove_if (cases.begin(), cases.end(), [&] (const Case& c) { return ! c.name.startsWith (only); }),
                     cases.end());

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    bool allRan = true;
    auto figures = runAll (cases, self, bundle, runs, seconds, allRan);
    printTable (figures, runs);
    return allRan ? 0 : 1;
}
