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

#include "bench/ResidentMemory.h"
#include "engine/SampleCache.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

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
} // namespace

BENCHMARK (BM_SampleMemorySession)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SampleMemoryAtTheCap)->Iterations (1)->Unit (benchmark::kMillisecond);
