// What the largest document the instrument accepts costs each thread: every
// list at its row limit and the modulation matrix full, routed to every kind
// of destination, with keys held so that the voice pools stay busy.
//  - one 512-sample processBlock at 48 kHz (its budget: 10.7 ms of audio),
//    the mean and the slowest of the timed blocks, beside a small document
//    played the same way;
//  - loading that document from its text on the message thread, and saving it;
//  - one undo snapshot after an edit, and a tick with nothing changed.
// A load, save or undo tick should stay well under a second.
//
// And what the worst documents, layout files, user presets and packs from
// outside cost the message thread before they are accepted or refused: each
// should take under 250 ms of CPU on one core and at most 10 MB of memory beyond its own bytes
// (peak_MB counts every allocation the load makes, the text's copies included;
// the allocator is counted through tests/common/AllocationCounter.h).

#include "engine/ModulationDestinations.h"
#include "plugin/PluginProcessor.h"
#include <BinaryData.h>
#include "plugin/VexmoreShared.h"
#include "qlw/layout/LayoutHelper.h"
#include "tests/common/AllocationCounter.h"
#include "tests/common/ModulationRoutes.h"
#include "tests/common/SettledLoads.h"
#include "tests/common/ZipArchives.h"
#include "ui/content/ContentUnpacker.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <unistd.h>

namespace juce
{
// JUCE's own Linux event-loop step (defined in juce_events, not in its headers).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void deliver (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** At this tempo the one-tick steps start some 80 notes a second, each
    ringing a second, so both voice pools stay full and notes are stolen. */
constexpr double tempo = 300.0;

/** The host's transport, playing, moved on by each block. */
class Transport : public juce::AudioPlayHead
{
public:
    Transport()
    {
        info.setBpm (tempo);
        info.setIsPlaying (true);
        advance (0);
    }

    juce::Optional<PositionInfo> getPosition() const override { return info; }

    void advance (int numSamples)
    {
        samples += numSamples;
        info.setTimeInSamples (samples);
        info.setPpqPosition ((double) samples / sampleRate * tempo / 60.0);
    }

private:
    PositionInfo info;
    juce::int64 samples = 0;
};

/** A processor holding a document of the given size in every list and in the
    matrix, built as the editor would build it. */
struct DocumentAtTheLimits
{
    DocumentAtTheLimits (int rowsPerList, int modulationRows)
    {
        deliver (50); // the Player registers with the model
        auto& controller = processor.getController();
        controller.getUndo().stopTimer(); // the benchmarks tick it themselves
        processor.prepareToPlay (sampleRate, blockSize);

        juce::Array<juce::File> rowFiles;
        for (int i = 0; i < rowsPerList; ++i)
            rowFiles.add (writeSample (i % 3));
        controller.addSamples (rowFiles);

        auto& samples = controller.getSampleListState();
        for (int i = 0; i < samples.getNumRows(); ++i)
        {
            samples.setPlayMode (i, i % 12);
            samples.setInsertType (i, i % 6);
            samples.setLength (i, 1);
            samples.setTune (i, (i % 7) - 3);
        }

        auto& amplitude = controller.getAmplitudeListState();
        auto& pitch = controller.getPitchListState();
        auto& filter = controller.getFilterListState();
        auto& effects = controller.getEffectListState();

        const auto fill = [rowsPerList] (auto& list)
        {
            while (list.getNumRows() < rowsPerList)
                list.addRow (-1);
        };
        fill (amplitude);
        fill (pitch);
        fill (filter);
        fill (effects);

        for (int i = 0; i < pitch.getNumRows(); ++i)
            pitch.setPitch (i, 48.0 + i % 24);
        // Free-time envelopes that ring on past their short steps, so notes overlap.
        for (int i = 0; i < amplitude.getNumRows(); ++i)
        {
            amplitude.setFixedLength (i, false);
            amplitude.setSustain (i, 0.8);
            amplitude.setRelease (i, 1.0);
        }

        auto& modulation = controller.getModulationState();
        for (int destination = 1; modulation.getNumDestinations() < modulationRows; ++destination)
            vxmtest::busy::addRoute (controller, 1 + (destination - 1) % vxm::Modulation::lastDestination, destination,
                                     destination * 7);

        const std::pair<const char*, float> values[] = {
            { "filter_type", 5.0f }, { "filter_cutoff", 90.0f }, { "filter_res", 0.4f },
            { "delay_send", 30.0f }, { "reverb_send", 25.0f }, { "plate_send", 25.0f }, { "safety_limit", 1.0f },
            { "lfo1_amount", 80.0f }, { "lfo2_amount", 60.0f }, { "lfo3_amount", 100.0f },
            { "lfo4_amount", 50.0f }, { "lfo5_amount", 40.0f },
        };
        for (const auto& [id, value] : values)
            if (auto* parameter = processor.getParameterState().getParameter (id))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

        juce::SharedResourcePointer<vxm::SampleCache> cache;
        for (int i = 0; i < 500 && cache->isLoading(); ++i)
            deliver (10);
        deliver (200);

        controller.getUndo().timerCallback(); // the first snapshot
        text = processor.getStateAsText();
    }

    ~DocumentAtTheLimits()
    {
        for (const auto& file : files)
            file.deleteFile();
    }

    /** One of three short sample files of this run. */
    juce::File writeSample (int which)
    {
        if ((int) files.size() > which)
            return files[(size_t) which];

        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("vexmore-limits", ".wav", false);
        const int frames = 4 * (int) sampleRate; // longer than a note rings, so each voice lasts its envelope
        juce::AudioBuffer<float> audio (2, frames);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < frames; ++i)
                audio.setSample (channel, i, 0.4f * (float) std::sin (0.02 * (which + 1) * i) * (float) std::exp (-2.0 * i / frames));

        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (file), sampleRate, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
        files.push_back (file);
        return file;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    std::vector<juce::File> files;
    VexmoreAudioProcessor processor;
    juce::String text;
};

DocumentAtTheLimits& document()
{
    static DocumentAtTheLimits instance (vxm::ListStateBase::maxRows, vxm::ModulationState::maxRows);
    return instance;
}

/** The same busy playing over a document of a musician's size, for comparison. */
DocumentAtTheLimits& smallDocument()
{
    static DocumentAtTheLimits instance (16, 10);
    return instance;
}

void ProcessBlockAtTheLimits (benchmark::State& state)
{
    auto& processor = (state.range (0) != 0 ? document() : smallDocument()).processor;
    Transport transport;
    processor.setPlayHead (&transport);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi, keys;
    for (int k = 0; k < 24; ++k)
        keys.addEvent (juce::MidiMessage::noteOn (1, 36 + 2 * k, (juce::uint8) 100), k);

    const auto block = [&] (const juce::MidiBuffer& events)
    {
        buffer.clear();
        midi = events;
        processor.processBlock (buffer, midi);
        transport.advance (blockSize);
    };

    // Keys held, then long enough for the steps to fill the voice pools.
    block (keys);
    for (int i = 0; i < 400; ++i)
        block ({});

    double slowest = 0.0;
    int voices = 0;
    const juce::MidiBuffer none;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        block (none);
        slowest = std::max (slowest, std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        const auto& player = processor.getPlayer();
        voices = std::max (voices, 2 * vxm::Player::voicesPerPool - player.getNumFreeStandardVoices() - player.getNumFreeStretchVoices());
    }

    processor.setPlayHead (nullptr);
    processor.processBlock (buffer, midi = juce::MidiBuffer());
    state.counters["slowest_ms"] = slowest;
    state.counters["budget_ms"] = 1000.0 * blockSize / sampleRate;
    state.counters["most_voices"] = voices;
}

void LoadDocumentAtTheLimits (benchmark::State& state)
{
    const auto text = document().text;
    VexmoreAudioProcessor other;
    other.getController().getUndo().stopTimer();

    for (auto _ : state)
    {
        if (! other.loadPresetText (text, true))
            state.SkipWithError (other.getLastLoadProblem().toRawUTF8());

        // Argument 1: with the messages the load posted, as the host's next loop runs them.
        if (state.range (0) != 0)
            while (juce::dispatchNextMessageOnSystemQueue (true)) {}
    }

    state.counters["kB"] = text.getNumBytesAsUTF8() / 1024.0;
}

void SaveDocumentAtTheLimits (benchmark::State& state)
{
    auto& processor = document().processor;
    for (auto _ : state)
        benchmark::DoNotOptimize (processor.getStateAsText());
}

/** The same document as a host saves it, in JUCE's binary form. */
void SaveHostStateAtTheLimits (benchmark::State& state)
{
    auto& processor = document().processor;
    juce::MemoryBlock hostState;
    for (auto _ : state)
    {
        processor.getStateInformation (hostState);
        benchmark::DoNotOptimize (hostState.getData());
    }
}

/** The same document saved as a preset file, as the presets bar saves it. */
void SavePresetAtTheLimits (benchmark::State& state)
{
    auto& processor = document().processor;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vexmore-presets", "", false);
    folder.createDirectory();
    for (auto _ : state)
    {
        auto file = folder.getChildFile ("Limits.xml");
        if (! processor.savePreset (file, false))
            state.SkipWithError ("the preset was not saved");
    }
    folder.deleteRecursively();
}

void UndoSnapshotAtTheLimits (benchmark::State& state)
{
    auto& controller = document().processor.getController();
    double tune = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        tune = tune == 0.0 ? 1.0 : 0.0;
        controller.getPitchListState().setPitch (vxm::ListStateBase::maxRows - 1, 60.0 + tune);
        state.ResumeTiming();

        controller.getUndo().timerCallback();
    }
}

void UndoTickWithoutAnEditAtTheLimits (benchmark::State& state)
{
    auto& undo = document().processor.getController().getUndo();
    for (auto _ : state)
        undo.timerCallback();
}
//==============================================================================
double threadCpuMilliseconds()
{
    timespec now {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

/** Times one run of `work` in CPU time of this thread and the heap it held
    at its peak beyond what was held before, over every iteration; the
    slowest and the largest go in the counters. */
template <typename Work>
void measureEachRun (benchmark::State& state, Work&& work)
{
    double slowest = 0.0, largest = 0.0;

    for (auto _ : state)
    {
        vxmtest::heapPeakSinceLastCall();
        const auto start = threadCpuMilliseconds();
        work();
        slowest = std::max (slowest, threadCpuMilliseconds() - start);
        largest = std::max (largest, (double) vxmtest::heapPeakSinceLastCall() / (1024.0 * 1024.0));
    }

    state.counters["cpu_ms"] = slowest;
    if (vxmtest::AllocationCount::available)
        state.counters["peak_MB"] = largest;
}

juce::File benchFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("vexmore-limits-bench-" + juce::String ((int) ::getpid()))
        .getChildFile (name);
}

/** The document a fresh instrument saves, with `rows` rows of the tag added to the list. */
juce::String withRows (const char* list, const char* tag, int rows)
{
    VexmoreAudioProcessor processor;
    auto xml = juce::parseXML (processor.getStateAsText());
    auto* element = xml->getChildByName (list);

    // Prepended: appending walks the whole child list each time.
    for (int i = 0; i < rows; ++i)
    {
        auto* row = new juce::XmlElement (tag);
        row->setAttribute ("row_id", rows - i);
        element->prependChildElement (row);
    }

    return xml->toString();
}

/** The document a fresh instrument saves, with a macro name or a sample path
    of `value` written as it is: JUCE's writer would spell each character
    outside ASCII as an entity. */
juce::String withText (bool asSamplePath, const juce::String& value)
{
    VexmoreAudioProcessor processor;
    auto xml = juce::parseXML (processor.getStateAsText());

    if (asSamplePath)
        xml->getChildByName ("SampleList")->createNewChildElement ("Row")->setAttribute ("filename", "@value@");
    else
        xml->setAttribute ("macro1_name", "@value@");

    return xml->toString().replace ("@value@", value);
}

/** Pitch rows, each with a value of 16 kB of emoji, filling the size limit:
    the most multibyte text the scan lets through to JUCE's parser. */
juce::String withLongValuesThroughout()
{
    const auto value = juce::String::repeatedString (juce::String::fromUTF8 ("\xf0\x9f\x98\x80"), 4095);
    auto text = withRows ("PitchList", "Row", 250);
    return text.replace ("<Row ", "<Row note=\"" + value + "\" ");
}

/** A thousand samples in folders named in another script, as the instrument
    writes them: every character outside ASCII spelt as an entity. */
juce::String withForeignPaths()
{
    VexmoreAudioProcessor processor;
    auto xml = juce::parseXML (processor.getStateAsText());
    auto* samples = xml->getChildByName ("SampleList");
    const auto folder = "/home/" + juce::String::repeatedString (juce::String::fromUTF8 ("\xd0\xb6"), 100) + "/";

    for (int i = 0; i < 1024; ++i)
        samples->createNewChildElement ("Row")->setAttribute ("filename", folder + juce::String (i) + ".wav");

    return xml->toString();
}

struct HostileDocument
{
    const char* shape;
    juce::String (*make)();
};

const HostileDocument hostileDocuments[] = {
    { "a macro name of a million emoji", [] { return withText (false, juce::String::repeatedString (juce::String::fromUTF8 ("\xf0\x9f\x98\x80"), 1 << 20)); } },
    { "a 10 MB ASCII macro name", [] { return withText (false, juce::String::repeatedString ("n", 10 << 20)); } },
    { "a 10 MB ASCII sample path", [] { return withText (true, "/" + juce::String::repeatedString ("p", 10 << 20)); } },
    { "250 pitch rows of 16 kB emoji", withLongValuesThroughout },
    { "100,000 pitch rows", [] { return withRows ("PitchList", "Row", 100000); } },
    { "100,000 modulation rows", [] { return withRows ("Modulation", "Destination", 100000); } },
    { "1,024 sample paths in another script", withForeignPaths },
    { "the document at the row limits", [] { return document().text; } },
};

/** Argument 0: the shape; argument 1: 0 as a preset file, 1 as a host state. */
void AcceptOrRefuseHostileDocument (benchmark::State& state)
{
    // Its own, so that it runs when picked out alone: a restore waits for the message thread.
    const juce::ScopedJuceInitialiser_GUI juceInit;
    const auto& hostile = hostileDocuments[state.range (0)];
    const auto text = hostile.make();
    const auto asHostState = state.range (1) != 0;

    const auto file = benchFile ("hostile.xml");
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);

    juce::MemoryBlock hostState;
    {
        juce::MemoryOutputStream out (hostState, false);
        out.writeInt (0x21324356); // copyXmlToBinary's header
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    }

    VexmoreAudioProcessor processor;
    processor.getController().getUndo().stopTimer();
    bool accepted = false;

    measureEachRun (state, [&]
    {
        accepted = asHostState ? processor.restoreHostState (hostState.getData(), (int) hostState.getSize())
                               : processor.loadPresetFile (file);
    });

    file.getParentDirectory().deleteRecursively();
    state.counters["accepted"] = accepted ? 1 : 0;
    state.counters["doc_MB"] = (double) text.getNumBytesAsUTF8() / (1024.0 * 1024.0);
    state.SetLabel ((juce::String (hostile.shape) + (asHostState ? " as host state: " : " as preset file: ")
                     + (accepted ? juce::String ("loads") : processor.getLastLoadProblem()).substring (0, 120))
                        .toStdString());
}

/** The document at the row limits with each of its 1,024 samples missing,
    under a path of 2 kB that begins with 25 ">" and 25 tabs, as the round
    trip's fuzz seeds near the limit hold them. */
juce::String withMissingSamples()
{
    auto xml = juce::parseXML (document().text);
    const auto folder = "/missing-vexmore-bench/" + juce::String::repeatedString (">", 25) + juce::String::repeatedString ("\t", 25)
                        + juce::String::repeatedString ("p", 2000);
    int i = 0;
    for (auto* row : xml->getChildByName ("SampleList")->getChildIterator())
        row->setAttribute ("filename", folder + "/" + juce::String (1000 + i++) + ".wav");

    return xml->toString();
}

/** Out of line, so that callgrind can count it alone: `--toggle-collect=*settleLoadsOfMissingSamples*`. */
[[gnu::noinline]] bool settleLoadsOfMissingSamples()
{
    return vxmtest::settleSampleLoads();
}

/** What a document whose samples are all missing costs from its load until
    the cache has failed every file and each row is marked: the time on the
    clock, the message thread's CPU (the load itself left out) and the loader
    thread's. Argument: the instances that hold it, as the round-trip check
    holds four. */
void SettleMissingSamples (benchmark::State& state)
{
    const auto text = withMissingSamples();
    std::vector<std::unique_ptr<VexmoreAudioProcessor>> processors;
    for (int i = 0; i < state.range (0); ++i)
    {
        processors.push_back (std::make_unique<VexmoreAudioProcessor>());
        processors.back()->getController().getUndo().stopTimer();
    }

    juce::SharedResourcePointer<vxm::SampleCache> cache;
    double wallMs = 0.0, messageMs = 0.0;
    bool marked = true;

    for (auto _ : state)
    {
        for (auto& processor : processors)
            if (! processor->loadPresetText (text, true))
                state.SkipWithError (processor->getLastLoadProblem().toRawUTF8());

        const auto start = std::chrono::steady_clock::now();
        const auto cpuStart = threadCpuMilliseconds();
        if (! settleLoadsOfMissingSamples())
            state.SkipWithError ("the loads never settled");
        messageMs += threadCpuMilliseconds() - cpuStart;
        wallMs += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();

        for (auto& processor : processors)
        {
            const auto& samples = processor->getController().getSampleListState();
            for (int row = 0; row < samples.getNumRows(); ++row)
                marked = marked && samples.getLoadError (row);
        }
    }

    state.counters["wall_ms"] = wallMs / (double) state.iterations();
    state.counters["message_cpu_ms"] = messageMs / (double) state.iterations();
    state.SetLabel (marked ? "every row marked" : "a row left unmarked");
}

/** A skin's layout file of one key written a million times over, as every editor opening reads it. */
void ReadHostileLayoutFile (benchmark::State& state)
{
    const auto file = benchFile ("layout.data");
    file.getParentDirectory().createDirectory();
    {
        juce::FileOutputStream out (file);
        out.setPosition (0);
        out.truncate();
        for (int i = 0; i < 1000000; ++i)
            out << "PanelFrame pos 1 2 3 4\n";
    }

    qlw::LayoutHelper layout;
    measureEachRun (state, [&]
    {
        // As the processor reads a skin: its file, or the built-in layout in its place.
        if (! layout.load (file))
            layout.parse (juce::String::fromUTF8 (BinaryData::layout_data, BinaryData::layout_dataSize));
    });

    state.counters["file_MB"] = (double) file.getSize() / (1024.0 * 1024.0);
    state.SetLabel (layout.getLoadProblem().isNotEmpty() ? layout.getLoadProblem().toStdString() : "read");
    file.getParentDirectory().deleteRecursively();
}

/** A 300 MB file named like a preset in the user presets folder, chosen
    from the presets bar's menu: refused by its size, before a byte is read. */
void ChooseHugeUserPreset (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    VexmoreAudioProcessor processor;
    const auto file = processor.getUserPresetsFolder().getChildFile ("huge bench preset.xml");
    file.replaceWithText (processor.getStateAsText());
    ::truncate (file.getFullPathName().toRawUTF8(), 300 << 20); // sparse: no disk is filled

    bool accepted = false;
    measureEachRun (state, [&] { accepted = processor.loadListedPreset (file); });

    state.counters["file_MB"] = (double) file.getSize() / (1024.0 * 1024.0);
    state.SetLabel (accepted ? "loads" : processor.getLastLoadProblem().toStdString());
    file.deleteFile();
}

/** A content pack of 1,000 entries sharing one megabyte of deflated zeros:
    some 70 kB, it would unpack to a gigabyte. */
void UnpackOverlappingPack (benchmark::State& state)
{
    const auto archive = benchFile ("pack.zip");
    const auto content = benchFile ("content");
    archive.getParentDirectory().createDirectory();
    const auto bytes = vxmtest::makeOverlappingZip (1000, 1 << 20);
    archive.replaceWithData (bytes.data(), bytes.size());

    juce::Result result = juce::Result::ok();
    measureEachRun (state, [&] { result = vxm::ContentUnpacker::unpack (archive, content, {}); });

    state.counters["pack_kB"] = (double) bytes.size() / 1024.0;
    state.SetLabel (result.wasOk() ? "unpacked" : result.getErrorMessage().toStdString());
    archive.getParentDirectory().deleteRecursively();
}
} // namespace

// Argument 1: the document at the limits; 0: a small one, played the same way.
BENCHMARK (ProcessBlockAtTheLimits)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (2000);
BENCHMARK (LoadDocumentAtTheLimits)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (SaveDocumentAtTheLimits)->Unit (benchmark::kMillisecond);
BENCHMARK (SaveHostStateAtTheLimits)->Unit (benchmark::kMillisecond);
BENCHMARK (SavePresetAtTheLimits)->Unit (benchmark::kMillisecond);
BENCHMARK (UndoSnapshotAtTheLimits)->Unit (benchmark::kMillisecond);
BENCHMARK (UndoTickWithoutAnEditAtTheLimits)->Unit (benchmark::kMicrosecond);

// The hostile shapes: each document as a preset file and as a host state.
BENCHMARK (AcceptOrRefuseHostileDocument)
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, (int) std::size (hostileDocuments) - 1, 1), { 0, 1 } })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3);
BENCHMARK (SettleMissingSamples)->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (ReadHostileLayoutFile)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (ChooseHugeUserPreset)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (UnpackOverlappingPack)->Unit (benchmark::kMillisecond)->Iterations (3);

