// What the editor window costs a musician's machine, on a real processor:
//  - opening: the window built and painted once into a picture, at each UI scale
//    (the argument is the scale in thousandths). Goal: under 300 ms;
//  - the first opening in a process: made, shown on the desktop, painted, and
//    with no factory content the content prompt painted too; run one scale per
//    process (--benchmark_filter='EditorFirstOpening/666'). Goal: 200 ms;
//  - idling: the open window on the desktop for 10 s with the pointer resting
//    on it or elsewhere, the host stopped, then with 31 voices playing on an
//    audio thread of its own; what the window painted (paints, and the area as
//    whole windows), its frames, the wake-ups of JUCE's timer thread, the
//    message thread's CPU, painting included, and the whole process's, beside
//    an empty JUCE window's. Goal: at rest nothing paints; playing, only the
//    lights and playheads that move, in small areas;
//  - opening with the largest skin pictures a skin may have, decoded once;
//  - a click: a row of a 64-row list selected with the mouse, until the window
//    has painted it (wall time in 1 ms slices of the message loop, and the
//    message thread's CPU);
//  - memory: heap in use after cycling the three UI sizes five times against
//    after one cycle. Goal: the same.
// The idle, click and memory runs need an X display (DISPLAY); they are skipped
// without one. A table after the runs sets each figure against its goal.

#include "bench/BenchCosts.h"
#include "plugin/PluginProcessor.h"
#include "plugin/WindowManagerAtoms.h"
#include "qlw/graphics/SkinPicture.h"
#include "qlw/utility/SharedTimer.h"
#include "tests/common/PngFiles.h"
#include "ui/PluginEditor.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <sys/resource.h>
#include <map>
#include <thread>
#include <utility>
#include <vector>

// After JUCE, whose names the X macros would break.
#include <X11/Xlib.h>

namespace
{
using vxmbench::threadCpuSeconds;

constexpr double openGoalMs = 300.0;
constexpr double frameMs = 1000.0 / 60.0;
// A skin comes from outside: what its pictures hold the host's message thread.
constexpr double skinPictureGoalMs = 250.0;

/** Figures for the table, by name. */
std::map<std::string, double>& figures()
{
    static std::map<std::string, double> table;
    return table;
}

bool hasDisplay()
{
    return std::getenv ("DISPLAY") != nullptr;
}

void deliver (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace

namespace juce
{
// JUCE's own Linux event-loop step (defined in juce_events, not in its headers).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
/** Runs the message loop as a host's does: asleep until an event comes. JUCE's
    runDispatchLoopUntil instead polls every millisecond, which would cost more
    than the window it measures. */
void idleLikeAHost (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** CPU seconds of every thread of the process so far. */
double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + 1.0e-6 * (double) usage.ru_utime.tv_usec
           + (double) usage.ru_stime.tv_sec + 1.0e-6 * (double) usage.ru_stime.tv_usec;
}

/** Heap bytes in use, the allocator's own count (pictures included). */
double heapBytes()
{
    malloc_trim (0);
    const auto info = mallinfo2();
    return (double) info.uordblks + (double) info.hblkhd;
}

/** Wake-ups so far of JUCE's timer thread, which wakes for every timer due and
    posts it to the message thread: voluntary context switches, as the kernel
    counts them for a host's thread. */
double timerThreadWakeUps()
{
    double wakeUps = 0.0;

    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        if (task.getChildFile ("comm").loadFileAsString().trim() != "JUCE Timer")
            continue;

        std::ifstream status (task.getChildFile ("status").getFullPathName().toStdString());
        for (std::string line; std::getline (status, line);)
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                wakeUps += std::atof (line.c_str() + line.find (':') + 1);
    }

    return wakeUps;
}

/** Lies over the whole window, drawing nothing: any repaint of the window
    paints it too, so it counts the window's repaints and the area they cover.
    A paint's region may be several rectangles far apart, whose bounds would
    overstate it: the area is counted in cells of the region (8 by 8 pixels of
    the window) instead. */
struct RepaintCounter : juce::Component
{
    RepaintCounter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics& g) override
    {
        constexpr int cell = 8;
        const auto bounds = g.getClipBounds();

        for (int y = bounds.getY() / cell * cell; y < bounds.getBottom(); y += cell)
            for (int x = bounds.getX() / cell * cell; x < bounds.getRight(); x += cell)
                if (g.clipRegionIntersects ({ x, y, cell, cell }))
                    area += cell * cell;

        if (paints++ == 0)
        {
            firstPaintAt = juce::Time::getMillisecondCounterHiRes();
            firstPaintCpu = processCpuSeconds();
        }
    }
    void reset()
    {
        paints = 0;
        area = 0.0;
    }
    int paints = 0;
    double area = 0.0;
    double firstPaintCpu = 0.0;
    // When the first counted paint reached this topmost child: the frame is drawn
    // (messages posted during the paint may run before the loop looks again).
    double firstPaintAt = 0.0;
};

/** A processor with its editor open on the desktop, as a host shows it. */
struct OpenWindow
{
    explicit OpenWindow (float scale)
    {
        processor.setUiScale (scale);
        vxm::internWindowManagerAtoms();
        editor.reset (dynamic_cast<VexmoreEditor*> (processor.createEditorIfNeeded()));
        editor->addToDesktop (0);
        editor->setVisible (true);
        settle();

        // Without the factory content every opening asks for it; the musician
        // answers, and the window idles without the dialog.
        if (editor->getModal().isVisible())
        {
            editor->getModal().close();
            deliver (600);
            paintNow();
        }
    }

    ~OpenWindow()
    {
        editor->removeFromDesktop();
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        deliver (20);
    }

    /** Lets posted updates arrive and the window paint what they invalidated. */
    void settle()
    {
        deliver (200);
        paintNow();
    }

    void paintNow()
    {
        if (auto* peer = editor->getPeer())
            peer->performAnyPendingRepaintsNow();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    VexmoreAudioProcessor processor;
    std::unique_ptr<VexmoreEditor> editor;
};

//==============================================================================
void EditorOpenAndFirstPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto scale = (float) state.range (0) / 1000.0f;
    VexmoreAudioProcessor processor;
    processor.setUiScale (scale);
    double slowestCpu = 0.0, slowestWall = 0.0;

    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto cpuStart = threadCpuSeconds();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (picture);
        slowestCpu = juce::jmax (slowestCpu, (threadCpuSeconds() - cpuStart) * 1000.0);
        slowestWall = juce::jmax (slowestWall, juce::Time::getMillisecondCounterHiRes() - start);

        state.PauseTiming();
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        deliver (5);
        state.ResumeTiming();
    }

    figures()["open " + std::to_string (state.range (0))] = slowestCpu;
    figures()["open wall " + std::to_string (state.range (0))] = slowestWall;
}

//==============================================================================
/** Skin pictures at and past what a skin may cost to decode, each made once by
    the run: noise in every row (deflate finds nothing to copy) and Paeth's
    filter on every row (the slowest to undo), so each is the worst picture of
    its shape. */
struct SkinPictureShape
{
    const char* name;
    int width, height, depth, colourType;
    bool interlaced;
};

constexpr SkinPictureShape skinPictureShapes[] {
    { "RGBA 8-bit 2048 x 2048", 2048, 2048, 8, 6, false }, // a whole panel: at the bound
    { "RGBA 16-bit 2048 x 2048", 2048, 2048, 16, 6, false },
    { "RGBA 8-bit 2048 x 2048 interlaced", 2048, 2048, 8, 6, true },
    { "RGBA 16-bit 2048 x 2048 interlaced", 2048, 2048, 16, 6, true },
    { "RGBA 8-bit 8192 x 512", 8192, 512, 8, 6, false },
    { "RGB 16-bit 2048 x 2048", 2048, 2048, 16, 2, false },
    // The largest of other kinds the bound lets through.
    { "grey and alpha 16-bit 2048 x 2048", 2048, 2048, 16, 4, false },
    { "RGBA 16-bit 2048 x 1024", 2048, 1024, 16, 6, false },
    { "RGBA 8-bit 2048 x 1365 interlaced", 2048, 1365, 8, 6, true },
    { "RGBA 16-bit 2048 x 819 interlaced", 2048, 819, 16, 6, true },
    { "RGB 8-bit 2048 x 1638 interlaced", 2048, 1638, 8, 2, true },
    { "grey 8-bit 2048 x 2048 interlaced", 2048, 2048, 8, 0, true },
    { "grey 1-bit 2048 x 2048 interlaced", 2048, 2048, 1, 0, true },
};

// The picture that costs the most of those accepted (counted by callgrind).
constexpr size_t worstAcceptedSkinPicture = 6;

const juce::MemoryBlock& skinPictureOf (size_t index)
{
    static std::map<size_t, juce::MemoryBlock> made;
    auto& png = made[index];
    if (png.isEmpty())
    {
        const auto& shape = skinPictureShapes[index];
        png = vxmtest::picturePngOf (shape.width, shape.height, shape.depth, shape.colourType, shape.interlaced, 11, 4);
    }
    return png;
}

struct SkinPictureFigure
{
    std::string outcome;
    double leastMs = 1.0e30;
};

std::map<size_t, SkinPictureFigure>& skinPictureFigures()
{
    static std::map<size_t, SkinPictureFigure> table;
    return table;
}

/** A skin picture read as the editor reads one on its first opening (the
    check, then the decoder on what passed it), on this thread: the CPU it
    takes is what the host's message thread would give. */
void SkinPictureDecode (benchmark::State& state)
{
    const auto index = (size_t) state.range (0);
    const auto& png = skinPictureOf (index);
    state.SetLabel (skinPictureShapes[index].name);
    juce::String why;
    juce::Image image;

    const auto seconds = vxmbench::cpuSecondsOf (state, [&]
    {
        image = qlw::SkinPicture::load (png.getData(), png.getSize(), &why);
        benchmark::DoNotOptimize (image);
    });

    auto& figure = skinPictureFigures()[index];
    figure.outcome = image.isValid() ? "decoded" : "refused: " + why.toStdString();
    figure.leastMs = std::min (figure.leastMs, 1000.0 * seconds / (double) state.iterations());
    state.counters["cpu_ms"] = 1000.0 * seconds / (double) state.iterations();
}

const vxmbench::Table skinPictureTable ([]
{
    if (skinPictureFigures().empty())
        return;

    std::printf ("\nSkin pictures: thread CPU ms to decode or refuse, the least of the runs; goal under %.0f ms "
                 "on a machine several times slower\n", skinPictureGoalMs);
    for (const auto& [index, figure] : skinPictureFigures())
        std::printf ("%-40s %9.2f  %s\n", skinPictureShapes[index].name, figure.leastMs, figure.outcome.c_str());
});

/** Opening at scale 1 with the costliest skin pictures a skin may have (panel
    and lower panel, the worst accepted shape below, made by the run). They are
    decoded off the message thread: the first opening shows the plain panel
    ("first open"), and the panel is made again once the picture is decoded
    ("shown": the message thread's CPU until the picture is painted, the slowest);
    later openings find the picture decoded ("open", the slowest). Writes into the user's content folder,
    so it runs only where no panel picture is installed: set HOME to an empty
    folder. */
void EditorOpenWithTheLargestSkinPictures (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VexmoreAudioProcessor processor;
    const auto skin = vxm::getContentFolder().getChildFile ("Skins").getChildFile (processor.getSkinName());

    if (skin.getChildFile ("panel.png").exists() || skin.getChildFile ("lower_panel.png").exists())
    {
        state.SkipWithError ("a skin picture is installed: run with HOME set to an empty folder");
        return;
    }

    const auto madeFolder = ! skin.exists();
    skin.createDirectory();
    const auto& png = skinPictureOf (worstAcceptedSkinPicture);
    for (const auto* name : { "panel.png", "lower_panel.png" })
        skin.getChildFile (name).replaceWithData (png.getData(), png.getSize());

    processor.setUiScale (1.0f);
    double slowestOpen = 0.0, slowestShown = 0.0, firstWait = -1.0, firstOpen = 0.0, arrivalToPainted = 0.0,
           slowestLaterShown = 0.0;
    const auto side = skinPictureShapes[worstAcceptedSkinPicture].width;

    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto cpuStart = threadCpuSeconds();
        std::unique_ptr<VexmoreEditor> editor (dynamic_cast<VexmoreEditor*> (processor.createEditorIfNeeded()));
        auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (picture);
        slowestOpen = juce::jmax (slowestOpen, (threadCpuSeconds() - cpuStart) * 1000.0);

        // The message thread sleeps in the loop, as a host's does, while the
        // picture decodes; the CPU counted is the loop's, the panel's made again
        // with the picture, and its first paint. Of that, the message that
        // brought the picture and the paint after it are the work its arrival
        // costs the host's thread.
        const auto shownCpuStart = threadCpuSeconds();
        double arrival = 0.0;
        while (editor->getPanelPictureSide() != side)
        {
            const auto before = threadCpuSeconds();
            juce::dispatchNextMessageOnSystemQueue (false);
            arrival = threadCpuSeconds() - before;
        }
        const auto paintStart = threadCpuSeconds();
        picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        const auto painted = threadCpuSeconds();
        slowestShown = juce::jmax (slowestShown, (painted - shownCpuStart) * 1000.0);
        if (firstWait < 0.0)
        {
            firstWait = juce::Time::getMillisecondCounterHiRes() - start;
            firstOpen = slowestOpen;
            slowestOpen = 0.0;
            arrivalToPainted = (arrival + painted - paintStart) * 1000.0;
        }
        else
        {
            slowestLaterShown = juce::jmax (slowestLaterShown, (painted - cpuStart) * 1000.0);
        }

        state.PauseTiming();
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        deliver (5);
        state.ResumeTiming();
    }

    state.counters["first_open_cpu_ms"] = firstOpen;
    state.counters["open_cpu_ms"] = slowestOpen;
    state.counters["shown_cpu_ms"] = slowestShown;
    state.counters["arrival_to_painted_cpu_ms"] = arrivalToPainted;
    state.counters["later_open_to_painted_cpu_ms"] = slowestLaterShown;
    state.counters["first_shown_wall_ms"] = firstWait;
    state.SetLabel (skinPictureShapes[worstAcceptedSkinPicture].name);
    skin.getChildFile ("panel.png").deleteFile();
    skin.getChildFile ("lower_panel.png").deleteFile();
    if (madeFolder)
        skin.deleteRecursively();
}


//==============================================================================
/** The first opening in a process, as a host shows it: the editor made, put on
    the desktop and painted once, then (with no factory content, as this build
    ships) until the content prompt has painted too. Only a fresh process
    measures it: run it alone, one scale per run, e.g.
    --benchmark_filter='EditorFirstOpening/666'. */
void EditorFirstOpening (benchmark::State& state)
{
    static bool opened = false;

    if (! hasDisplay() || std::exchange (opened, true))
    {
        state.SkipWithError (hasDisplay() ? "only the first opening in a process counts" : "needs an X display");
        return;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    VexmoreAudioProcessor processor;
    processor.setUiScale ((float) state.range (0) / 1000.0f);
    vxm::internWindowManagerAtoms();
    double madeMs = 0.0, frameMs = 0.0, promptMs = 0.0, frameCpuMs = 0.0;

    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto cpuStart = processCpuSeconds();
        std::unique_ptr<VexmoreEditor> editor (dynamic_cast<VexmoreEditor*> (processor.createEditorIfNeeded()));
        madeMs = juce::Time::getMillisecondCounterHiRes() - start;
        RepaintCounter counter;
        editor->addAndMakeVisible (counter);
        counter.setBounds (editor->getLocalBounds());
        editor->addToDesktop (0);
        editor->setVisible (true);

        while (counter.paints == 0)
            juce::dispatchNextMessageOnSystemQueue (false);

        frameMs = counter.firstPaintAt - start;
        frameCpuMs = (counter.firstPaintCpu - cpuStart) * 1000.0;
        const auto& modal = editor->getModal();
        const auto giveUp = juce::Time::getMillisecondCounterHiRes() + 1500.0;

        // The prompt shows over the window; the window's next paint ends the count.
        for (bool shown = false; juce::Time::getMillisecondCounterHiRes() < giveUp;)
        {
            if (! shown && modal.isVisible())
            {
                shown = true;
                counter.paints = 0;
            }

            if (shown && counter.paints > 0)
                break;

            juce::dispatchNextMessageOnSystemQueue (false);
        }

        promptMs = modal.isVisible() ? counter.firstPaintAt - start : 0.0;
        editor->removeChildComponent (&counter);
        editor->removeFromDesktop();
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    state.counters["made_ms"] = madeMs;
    state.counters["first_frame_ms"] = frameMs;
    state.counters["first_frame_cpu_ms"] = frameCpuMs;
    state.counters["prompt_frame_ms"] = promptMs;
}

//==============================================================================
/** A looping, held-down sample row and a release long enough that a burst of
    31 note-ons, one per second, keeps 31 voices sounding the whole time. */
juce::File writeLoopingDocument (VexmoreAudioProcessor& processor)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("vexmore-editor-bench", ".wav", false);
    juce::AudioBuffer<float> tone (2, 96000);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (channel, i, 0.2f * (float) std::sin (0.05 * i));

    {
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            new juce::FileOutputStream (file), 48000.0, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }

    auto& controller = processor.getController();
    controller.addSamples ({ file });
    auto& samples = controller.getSampleListState();
    samples.setLength (0, 8);
    samples.setLoopEnabled (0, true);

    auto& amplitude = controller.getAmplitudeListState();
    amplitude.setFixedLength (0, false);
    amplitude.setSustain (0, 0.8);
    amplitude.setRelease (0, 0.95);
    return file;
}

/** Renders blocks at the pace of a 48 kHz audio interface, as a host's engine
    does whether its transport runs or not: running, with a burst of 31 notes
    at the start of every second; stopped, with no notes. */
class PacedAudio
{
public:
    PacedAudio (VexmoreAudioProcessor& p, bool transportRunning) : processor (p), running (transportRunning)
    {
        processor.prepareToPlay (48000.0, blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~PacedAudio() { stop(); }

    void stop()
    {
        if (! stopping.exchange (true))
            thread.join();
    }

    int mostVoices() const { return most.load(); }

private:
    static constexpr int blockSize = 256;

    struct PlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return info; }
        PositionInfo info;
    };

    void run()
    {
        PlayHead playHead;
        playHead.info.setBpm (120.0);
        playHead.info.setIsPlaying (running);
        processor.setPlayHead (&playHead);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer burst, empty;

        for (int v = 0; v < 31; ++v)
            burst.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), v);
        burst.addEvent (juce::MidiMessage::noteOff (1, 60), 100);

        auto next = std::chrono::steady_clock::now();
        juce::int64 position = 0;

        while (! stopping)
        {
            playHead.info.setTimeInSamples (position);
            playHead.info.setPpqPosition ((double) position / 48000.0 * 2.0);
            auto& midi = running && position % 48000 < blockSize ? burst : empty;
            auto copy = midi;
            buffer.clear();
            processor.processBlock (buffer, copy);

            if (running)
                position += blockSize;

            const auto& player = processor.getPlayer();
            const int sounding = 2 * vxm::Player::voicesPerPool - player.getNumFreeStandardVoices()
                                 - player.getNumFreeStretchVoices();
            most = juce::jmax (most.load(), sounding);

            next += std::chrono::microseconds (blockSize * 1000000 / 48000);
            std::this_thread::sleep_until (next);
        }

        processor.setPlayHead (nullptr);
    }

    VexmoreAudioProcessor& processor;
    const bool running;
    std::thread thread;
    std::atomic<bool> stopping { false };
    std::atomic<int> most { 0 };
};

/** Moves the X server's pointer there, over a connection of its own, so that
    JUCE's connection reads of it as of a hand's move. */
void movePointerTo (juce::Point<int> screenPosition)
{
    if (auto* display = XOpenDisplay (nullptr))
    {
        XWarpPointer (display, 0, DefaultRootWindow (display), 0, 0, 0, 0, screenPosition.x, screenPosition.y);
        XSync (display, False);
        XCloseDisplay (display);
    }
}

/** Counts the frames JUCE paints a window with. */
struct FrameCounter
{
    explicit FrameCounter (juce::Component& window) : attachment (&window, [this] { ++frames; }) {}
    int frames = 0;
    juce::VBlankAttachment attachment;
};

// The arguments: 0 with the host stopped, 1 with 31 voices playing; then 1 with
// the pointer resting on the window's centre (where a host opens it, under the
// pointer), 0 with it outside the window.
void EditorIdleMessageThread (benchmark::State& state)
{
    if (! hasDisplay())
    {
        state.SkipWithError ("needs an X display");
        return;
    }

    const bool playing = state.range (0) == 1;
    const bool pointerOver = state.range (1) == 1;
    OpenWindow window (0.666f);
    juce::File sample;

    if (playing)
    {
        sample = writeLoopingDocument (window.processor);
        deliver (500);
    }

    const auto audio = std::make_unique<PacedAudio> (window.processor, playing);

    const auto bounds = window.editor->getScreenBounds();
    movePointerTo (pointerOver ? bounds.getCentre() : bounds.getBottomRight() + juce::Point<int> (50, 50));
    window.settle();

    // What the pointer's arrival starts (a tip after its delay, the tooltip
    // window's going once the pointer rests, the frames slowing) is over by then.
    idleLikeAHost (5000);
    window.paintNow();

    RepaintCounter counter;
    window.editor->addAndMakeVisible (counter);
    counter.setBounds (window.editor->getLocalBounds());
    window.paintNow();
    counter.reset();
    FrameCounter frames (*window.editor);
    double cpu = 0.0, processCpu = 0.0, timerWakeUps = 0.0;
    int clockWakes = 0;
    constexpr int seconds = 10;

    for (auto _ : state)
    {
        const auto start = threadCpuSeconds();
        const auto processStart = processCpuSeconds();
        const auto wakeUpsStart = timerThreadWakeUps();
        const auto clockStart = qlw::SharedTimer::getClockWakeCount();
        idleLikeAHost (seconds * 1000);
        cpu = threadCpuSeconds() - start;
        processCpu = processCpuSeconds() - processStart;
        timerWakeUps = timerThreadWakeUps() - wakeUpsStart;
        clockWakes = qlw::SharedTimer::getClockWakeCount() - clockStart;
    }

    const auto windowArea = (double) window.editor->getWidth() * window.editor->getHeight();
    window.editor->removeChildComponent (&counter);

    const auto voices = audio->mostVoices();
    audio->stop();
    sample.deleteFile();

    const std::string name = std::string (playing ? "playing" : "stopped") + (pointerOver ? " over" : " away");
    state.counters["cpu_percent"] = cpu / seconds * 100.0;
    state.counters["process_cpu_percent"] = processCpu / seconds * 100.0;
    state.counters["voices"] = voices;
    state.counters["paints_per_s"] = (double) counter.paints / seconds;
    state.counters["windows_painted_per_s"] = counter.area / windowArea / seconds;
    state.counters["frames_per_s"] = (double) frames.frames / seconds;
    state.counters["timer_wakeups_per_s"] = timerWakeUps / seconds;
    state.counters["clock_wakes_per_s"] = (double) clockWakes / seconds;
    figures()["idle " + name] = cpu / seconds * 100.0;
    figures()["idle process " + name] = processCpu / seconds * 100.0;
    figures()["paints " + name] = (double) counter.paints / seconds;
    figures()["area " + name] = counter.area / windowArea / seconds;
    figures()["frames " + name] = (double) frames.frames / seconds;
    figures()["timer wake-ups " + name] = timerWakeUps / seconds;
    figures()["voices"] = voices;
}

//==============================================================================
/** The floor under the idle window: an empty JUCE window of the same size beside
    a processor. JUCE 7's Linux window wakes its message thread at the display's
    refresh rate (100 Hz where the X server names none, as Xvfb), painting or not. */
void BareWindowIdle (benchmark::State& state)
{
    if (! hasDisplay())
    {
        state.SkipWithError ("needs an X display");
        return;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    VexmoreAudioProcessor processor;
    vxm::internWindowManagerAtoms();
    juce::Component window;
    window.setSize (666, 666);
    window.addToDesktop (0);
    window.setVisible (true);
    deliver (300);
    double processCpu = 0.0;

    for (auto _ : state)
    {
        const auto start = processCpuSeconds();
        idleLikeAHost (10000);
        processCpu = processCpuSeconds() - start;
    }

    window.removeFromDesktop();
    state.counters["process_cpu_percent"] = processCpu / 10.0 * 100.0;
    figures()["bare window process"] = processCpu / 10.0 * 100.0;
}

//==============================================================================
void SelectionClickToPaint (benchmark::State& state)
{
    if (! hasDisplay())
    {
        state.SkipWithError ("needs an X display");
        return;
    }

    OpenWindow window (0.666f);
    auto& controller = window.processor.getController();
    auto& amplitude = controller.getAmplitudeListState();

    while (amplitude.getNumRows() < 64)
        amplitude.addRow (-1);

    controller.setView (1);
    window.settle();

    auto& list = const_cast<vxm::ListBase&> (window.editor->getList (1));
    auto& table = list.getTable();
    auto* model = table.getModel();
    double slowestMs = 0.0, totalMs = 0.0, totalCpuMs = 0.0;
    int row = 0, clicks = 0;
    std::vector<double> times;

    for (auto _ : state)
    {
        row = (row + 7) % 12; // rows in view at the middle size
        const auto centre = table.getRowPosition (row, false).getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), centre,
                                      juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                                      0.0f, 0.0f, &table, &table, now, centre, now, 1, false);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto cpuStart = threadCpuSeconds();
        model->cellClicked (row, 1, event);

        // The selection reaches the list through posted broadcasts, which may
        // post again: two markers posted in turn run after both hops.
        bool delivered = false;
        juce::MessageManager::callAsync ([&delivered]
        {
            juce::MessageManager::callAsync ([&delivered] { delivered = true; });
        });

        while (! delivered)
            juce::dispatchNextMessageOnSystemQueue (false);

        window.paintNow();
        const auto ms = juce::Time::getMillisecondCounterHiRes() - start;
        totalCpuMs += (threadCpuSeconds() - cpuStart) * 1000.0;
        totalMs += ms;
        slowestMs = juce::jmax (slowestMs, ms);
        times.push_back (ms);
        ++clicks;

        if (! controller.isRowSelected (row, vxm::SelectionModel::amplitude))
        {
            state.SkipWithError ("the clicked row was never shown selected");
            return;
        }
    }

    state.counters["wall_ms"] = totalMs / clicks;
    state.counters["cpu_ms"] = totalCpuMs / clicks;
    figures()["click wall"] = totalMs / clicks;
    figures()["click slowest"] = slowestMs;
    figures()["click first"] = times.front();
    std::sort (times.begin(), times.end());
    figures()["click median"] = times[times.size() / 2];
    figures()["click cpu"] = totalCpuMs / clicks;
}

//==============================================================================
void UISizeCyclesMemory (benchmark::State& state)
{
    if (! hasDisplay())
    {
        state.SkipWithError ("needs an X display");
        return;
    }

    OpenWindow window (0.666f);
    auto& editor = *window.editor;
    const auto cycle = [&]
    {
        for (const auto scale : VexmoreAudioProcessor::uiScales)
        {
            editor.setUIScale (scale);
            window.settle();
        }
    };

    double afterOne = 0.0, afterFive = 0.0, afterTen = 0.0;

    for (auto _ : state)
    {
        cycle();
        afterOne = heapBytes();

        for (int i = 1; i < 5; ++i)
            cycle();

        afterFive = heapBytes();

        // Five more tell a leak (growing with every cycle) from a one-off.
        for (int i = 0; i < 5; ++i)
            cycle();

        afterTen = heapBytes();
    }

    state.counters["after_one_MB"] = afterOne / 1.0e6;
    state.counters["after_five_MB"] = afterFive / 1.0e6;
    state.counters["after_ten_MB"] = afterTen / 1.0e6;
    figures()["memory one"] = afterOne / 1.0e6;
    figures()["memory five"] = afterFive / 1.0e6;
    figures()["memory ten"] = afterTen / 1.0e6;
}

const vxmbench::Table editorTable ([]
{
    const auto& f = figures();
    const auto has = [&f] (const char* name) { return f.count (name) != 0; };

    if (f.empty())
        return;

    std::printf ("\nEditor window against its goals\n");

    for (const auto* scale : { "500", "666", "1000" })
        if (has ((std::string ("open ") + scale).c_str()))
        {
            const auto ms = f.at (std::string ("open ") + scale);
            std::printf ("open and first paint at %s/1000: slowest %.1f ms of CPU, %.1f ms wall "
                         "(goal < %.0f ms on one core: %s)\n",
                         scale, ms, f.at (std::string ("open wall ") + scale), openGoalMs,
                         ms < openGoalMs ? "met" : "MISSED");
        }

    for (const auto* name : { "stopped over", "stopped away", "playing over", "playing away" })
        if (has ((std::string ("idle ") + name).c_str()))
        {
            const auto figure = [&] (const char* what) { return f.at (std::string (what) + " " + name); };
            std::printf ("idle window, %s, pointer %s: %.1f paints/s covering %.3f windows/s (goal at rest: none), "
                         "%.1f frames/s, JUCE timer thread %.1f wake-ups/s; message thread %.2f %% of a core, process %.2f %%\n",
                         std::string (name).rfind ("playing", 0) == 0 ? (std::to_string ((int) f.at ("voices")) + " voices playing").c_str()
                                                                     : "host stopped",
                         std::string (name).find ("over") != std::string::npos ? "on it" : "elsewhere",
                         figure ("paints"), figure ("area"), figure ("frames"), figure ("timer wake-ups"), figure ("idle"),
                         figure ("idle process"));
        }

    if (has ("bare window process"))
        std::printf ("an empty JUCE window of the same size beside a processor: process %.2f %% of a core\n",
                     f.at ("bare window process"));

    if (has ("click wall"))
        std::printf ("row click to painted, 64-row list: median %.2f ms, mean %.2f ms, first %.2f ms, slowest %.2f ms, "
                     "%.2f ms of CPU (one 60 Hz frame is %.1f ms: slowest %s)\n",
                     f.at ("click median"), f.at ("click wall"), f.at ("click first"), f.at ("click slowest"),
                     f.at ("click cpu"), frameMs, f.at ("click slowest") < frameMs ? "within" : "OVER");

    if (has ("memory one"))
        std::printf ("heap after one UI-size cycle %.2f MB, after five %.2f MB (goal: the same; %+.2f MB), "
                     "after ten %.2f MB\n",
                     f.at ("memory one"), f.at ("memory five"), f.at ("memory five") - f.at ("memory one"),
                     f.at ("memory ten"));
});
} // namespace

BENCHMARK (EditorFirstOpening)->Arg (500)->Arg (666)->Arg (1000)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorOpenAndFirstPaint)->Arg (500)->Arg (666)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorOpenWithTheLargestSkinPictures)->Iterations (6)->Unit (benchmark::kMillisecond);
BENCHMARK (SkinPictureDecode)->DenseRange (0, (int) std::size (skinPictureShapes) - 1)->Repetitions (3)
    ->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorIdleMessageThread)->ArgsProduct ({ { 0, 1 }, { 1, 0 } })->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BareWindowIdle)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (SelectionClickToPaint)->Iterations (40)->Unit (benchmark::kMillisecond);
BENCHMARK (UISizeCyclesMemory)->Iterations (1)->Unit (benchmark::kMillisecond);

