// What decoded samples hold of a host's memory as a musician browses presets,
// through the preset file route, with a second instance alive throughout:
//  - "session": resident memory of the process once one instance has loaded
//    preset A, then preset B (each 150 distinct 5 MB WAV files by default,
//    10.5 MB each decoded; VEXMORE_BENCH_PRESET_FILES sets another count), and
//    after that instance is deleted; against B loaded alone into the same
//    instance first and let go by a preset without samples. The peak is the
//    most the process held while B replaced A.
//  - "at the cap": the sample cache's cap lowered to A's audio and 10 MB more,
//    then A, then a preset B of 21 other files: how many of B's rows the cache
//    refuses (the cap scaled down from 8 GB, with A in place of 819 files).
// Each figure is read once the sample cache has settled: nothing loading, and
// the cache holding exactly the audio of the loaded preset. The instances
// render blocks on the message thread between messages, as a host's audio
// would run beside it.
// And what long FLAC files cost the loader:
//  - "kit": a preset of 60 rows (VEXMORE_BENCH_KIT_ROWS sets another count),
//    each a FLAC of three minutes of 16-bit stereo at 48 kHz, loaded into an
//    instance: the time until every row is ready, until the first is, and
//    the CPU of the threads besides the instance's (the loader's);
//  - "hour": one FLAC of an hour, loaded by a cache of its own: the CPU its
//    loader spends on it, opening and reading.

#include "bench/BenchCosts.h"
#include "bench/ResidentMemory.h"
#include "engine/SampleCache.h"
#include "plugin/PluginProcessor.h"
#include "tests/common/SampleFileBytes.h"
#include "tests/common/SampleFiles.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double sessionRate = 48000.0;
constexpr int sessionBlock = 512;
/** Frames of a 5 MB WAV of 16-bit stereo: 27 seconds at 48 kHz. */
constexpr int framesPerSessionFile = 5 * 1024 * 1024 / 4;
constexpr juce::int64 decodedBytesPerSessionFile = (juce::int64) framesPerSessionFile * 2 * (juce::int64) sizeof (float);

int sessionFilesPerPreset()
{
    const auto* count = std::getenv ("VEXMORE_BENCH_PRESET_FILES");
    return count != nullptr && std::atoi (count) > 0 ? std::atoi (count) : 150;
}

struct SessionPlayHead : juce::AudioPlayHead
{
    SessionPlayHead()
    {
        info.setIsPlaying (true);
        info.setBpm (120.0);
    }

    juce::Optional<PositionInfo> getPosition() const override { return info; }

    PositionInfo info;
};

/** An instance prepared and rendering as a host runs it. */
struct SessionInstance
{
    SessionInstance()
    {
        processor.prepareToPlay (sessionRate, sessionBlock);
        processor.setPlayHead (&playHead);
        buffer.setSize (2, sessionBlock);
    }

    ~SessionInstance() { processor.setPlayHead (nullptr); }

    void renderBlock()
    {
        midi.clear();
        processor.processBlock (buffer, midi);
        samples += sessionBlock;
        playHead.info.setTimeInSamples (samples);
    }

    VexmoreAudioProcessor processor;
    SessionPlayHead playHead;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::int64 samples = 0;
};

/** `count` 5 MB WAV files of noise in the folder. */
juce::Array<juce::File> writeSessionKit (const juce::File& folder, const juce::String& name, int count)
{
    juce::AudioBuffer<float> noise (2, framesPerSessionFile);
    juce::Random random (17);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < framesPerSessionFile; ++i)
            noise.setSample (channel, i, random.nextFloat() - 0.5f);

    juce::WavAudioFormat wav;
    juce::Array<juce::File> files;

    for (int i = 0; i < count; ++i)
    {
        const auto file = folder.getChildFile (name + juce::String (i) + ".wav");
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), sessionRate, 2, 16, {}, 0));

        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (noise, 0, framesPerSessionFile);

        files.add (file);
    }

    return files;
}

/** A preset file whose sample rows name these files, written as the
    instrument writes its documents. The rows are made without asking the
    cache for the files, so nothing is loaded before the session starts. */
juce::File writeSessionPreset (const juce::File& folder, const juce::String& name, const juce::Array<juce::File>& files)
{
    VexmoreAudioProcessor builder;
    builder.getController().getSampleListState().addFiles (files);
    const auto file = folder.getChildFile (name + ".xml");
    file.replaceWithText (builder.getStateAsText());
    return file;
}

/** The most resident memory since the last reset, and the reset. */
long long peakResidentBytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::atoll (line.c_str() + 6) * 1024;

    return 0;
}

void resetPeakResident()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

/** The kits and presets of one run, in a scratch folder removed afterwards. */
struct SessionPresets
{
    explicit SessionPresets (int filesInB)
    {
        folder.createDirectory();
        a = writeSessionPreset (folder, "A", writeSessionKit (folder, "a", filesPerPreset));
        b = writeSessionPreset (folder, "B", writeSessionKit (folder, "b", filesInB));
        empty = writeSessionPreset (folder, "empty", {});
    }

    ~SessionPresets() { folder.deleteRecursively(); }

    const int filesPerPreset = sessionFilesPerPreset();
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("vexmore-session", {});
    juce::File a, b, empty;
};

/** Runs messages and renders the instances until nothing loads and the cache
    holds `bytes` (at most a minute). */
bool settleSession (std::vector<SessionInstance*> instances, juce::int64 bytes)
{
    juce::SharedResourcePointer<vxm::SampleCache> cache;
    const auto end = juce::Time::getMillisecondCounter() + 60000;

    while (cache->isLoading() || cache->getBytesHeld() != bytes)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        for (auto* instance : instances)
            instance->renderBlock();
    }

    // Whatever the instances posted while settling (the undo history, the views' broadcasts).
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    return true;
}

void BM_SampleMemorySession (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    const SessionPresets presets (sessionFilesPerPreset());
    const auto presetBytes = presets.filesPerPreset * decodedBytesPerSessionFile;
    const auto megabytes = [] (long long bytes) { return (double) bytes / 1.0e6; };

    for (auto _ : state)
    {
        SessionInstance other;
        auto one = std::make_unique<SessionInstance>();
        settleSession ({ &other, one.get() }, 0);
        const auto start = vxmbench::residentBytes();

        const auto loadAndRead = [&] (const juce::File& preset, juce::int64 bytes)
        {
            if (! one->processor.loadPresetFile (preset) || ! settleSession ({ &other, one.get() }, bytes))
                state.SkipWithError ("the preset did not settle");

            return vxmbench::residentBytes() - start;
        };

        const auto bAlone = loadAndRead (presets.b, presetBytes);
        const auto emptied = loadAndRead (presets.empty, 0);
        const auto afterA = loadAndRead (presets.a, presetBytes);
        resetPeakResident();
        const auto afterAThenB = loadAndRead (presets.b, presetBytes);
        const auto peakWhileBReplacedA = peakResidentBytes() - start;

        one.reset();

        if (! settleSession ({ &other }, 0))
            state.SkipWithError ("the deleted instance's samples were kept");

        const auto afterDelete = vxmbench::residentBytes() - start;

        state.counters["MB_decoded_per_preset"] = megabytes (presetBytes);
        state.counters["MB_B_alone"] = megabytes (bAlone);
        state.counters["MB_emptied"] = megabytes (emptied);
        state.counters["MB_after_A"] = megabytes (afterA);
        state.counters["MB_after_A_then_B"] = megabytes (afterAThenB);
        state.counters["MB_peak_A_to_B"] = megabytes (peakWhileBReplacedA);
        state.counters["MB_after_delete"] = megabytes (afterDelete);
        state.counters["A_then_B_over_B_alone"] = (double) afterAThenB / (double) bAlone;
    }
}

void BM_SampleMemoryAtTheCap (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    constexpr int filesInB = 21;
    const SessionPresets presets (filesInB);
    const auto presetBytes = presets.filesPerPreset * decodedBytesPerSessionFile;

    juce::SharedResourcePointer<vxm::SampleCache> cache;
    cache->setMemoryLimit (presetBytes + 10 * 1000 * 1000);

    for (auto _ : state)
    {
        SessionInstance other;
        SessionInstance one;
        settleSession ({ &other, &one }, 0);

        if (! one.processor.loadPresetFile (presets.a) || ! settleSession ({ &other, &one }, presetBytes))
            state.SkipWithError ("A did not settle");

        if (! one.processor.loadPresetFile (presets.b))
            state.SkipWithError ("B did not load");

        settleSession ({ &other, &one }, filesInB * decodedBytesPerSessionFile);

        auto& rows = one.processor.getController().getSampleListState();
        int refused = 0;

        for (int row = 0; row < rows.getNumRows(); ++row)
            refused += rows.getLoadError (row) ? 1 : 0;

        state.counters["rows_of_B"] = rows.getNumRows();
        state.counters["rows_refused"] = refused;
        state.counters["MB_held"] = (double) cache->getBytesHeld() / 1.0e6;
    }

    cache->setMemoryLimit (vxm::SampleCache::maxBytesHeld);
}
//==============================================================================
constexpr int flacFramesPerKitFile = 2112 * 4096; // three minutes at 48 kHz, in whole frames of 4096

int kitRows()
{
    const auto* count = std::getenv ("VEXMORE_BENCH_KIT_ROWS");
    return count != nullptr && std::atoi (count) > 0 ? std::atoi (count) : 60;
}

/** CPU seconds of every thread of the process but the calling one. */
double otherThreadsCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto process = (double) usage.ru_utime.tv_sec + 1.0e-6 * (double) usage.ru_utime.tv_usec
                         + (double) usage.ru_stime.tv_sec + 1.0e-6 * (double) usage.ru_stime.tv_usec;
    return process - vxmbench::threadCpuSeconds();
}

/** A FLAC of three minutes of stereo tones, as JUCE's writer writes it, and one
    `repeats` times as long: its frames played over and over (each decodes as
    the frame it is), STREAMINFO's length set to all of them. */
struct LongFlacs
{
    explicit LongFlacs (int repeats)
    {
        folder.createDirectory();
        vxmtest::writeSampleFile (threeMinutes, vxmtest::SampleFormat::flac16,
                                  vxmtest::makeTones (2, flacFramesPerKitFile, sessionRate), sessionRate);

        namespace bytes = vxmtest::sampleBytes;
        const auto flac = bytes::fileBytes (threeMinutes);
        const auto framesStart = bytes::flacFramesStart (flac);
        auto repeated = flac.substr (0, framesStart);
        for (int repeat = 0; repeat < repeats; ++repeat)
            repeated += flac.substr (framesStart);

        framesOfLong = (juce::int64) repeats * flacFramesPerKitFile;
        repeated[21] = (char) ((repeated[21] & 0xf0) | (int) (framesOfLong >> 32));
        repeated.replace (22, 4, bytes::be32 ((juce::uint32) framesOfLong));
        longer.replaceWithData (repeated.data(), repeated.size());
    }

    ~LongFlacs() { folder.deleteRecursively(); }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("vexmore-long-flacs", {});
    const juce::File threeMinutes = folder.getChildFile ("three minutes.flac");
    const juce::File longer = folder.getChildFile ("longer.flac");
    juce::int64 framesOfLong = 0;
};

void BM_SampleKitOfLongFlacs (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    const LongFlacs flacs (1);
    const auto rows = kitRows();
    juce::Array<juce::File> files;

    for (int row = 0; row < rows; ++row)
    {
        files.add (flacs.folder.getChildFile ("kit" + juce::String (row) + ".flac"));
        flacs.threeMinutes.copyFileTo (files.getLast());
    }

    const auto preset = writeSessionPreset (flacs.folder, "kit", files);
    juce::SharedResourcePointer<vxm::SampleCache> cache;

    for (auto _ : state)
    {
        SessionInstance one;
        settleSession ({ &one }, 0);

        const auto cpuBefore = otherThreadsCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        double firstReady = -1.0;
        const auto secondsSince = [] (std::chrono::steady_clock::time_point from)
        { return std::chrono::duration<double> (std::chrono::steady_clock::now() - from).count(); };

        if (! one.processor.loadPresetFile (preset))
            state.SkipWithError ("the kit did not load");

        const auto allReady = [&]
        {
            int ready = 0;
            for (const auto& file : files)
                if (const auto data = cache->getAudioData (vxm::SampleCache::getSampleId (file.getFullPathName())))
                    ready += data->ready.load() ? 1 : 0;

            if (ready > 0 && firstReady < 0.0)
                firstReady = secondsSince (start);

            return ready == rows;
        };

        while (! allReady() && secondsSince (start) < 600.0)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            one.renderBlock();
        }

        state.counters["s_all_ready"] = secondsSince (start);
        state.counters["s_first_ready"] = firstReady;
        state.counters["loader_cpu_s"] = otherThreadsCpuSeconds() - cpuBefore;

        if (! allReady())
            state.SkipWithError ("the kit was not ready in ten minutes");

        one.processor.loadPresetFile (writeSessionPreset (flacs.folder, "empty", {}));
        settleSession ({ &one }, 0);
    }
}

void BM_SampleHourOfFlac (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    const LongFlacs flacs (20);
    const auto path = flacs.longer.getFullPathName();

    for (auto _ : state)
    {
        vxm::SampleCache cache;
        const auto cpuBefore = otherThreadsCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        cache.loadFile (path);
        const auto data = cache.getAudioData (vxm::SampleCache::getSampleId (path));

        while (! data->ready.load() && cache.isLoading())
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            cache.takeFailedIds();
        }

        state.counters["loader_cpu_s"] = otherThreadsCpuSeconds() - cpuBefore;
        state.counters["s_ready"] = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.counters["frames"] = (double) data->buffer.getNumSamples();
        state.counters["minutes"] = (double) flacs.framesOfLong / sessionRate / 60.0;

        if (! data->ready.load())
            state.SkipWithError ("the hour did not load");
    }
}
} // namespace

BENCHMARK (BM_SampleKitOfLongFlacs)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SampleHourOfFlac)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SampleMemorySession)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SampleMemoryAtTheCap)->Iterations (1)->Unit (benchmark::kMillisecond);
