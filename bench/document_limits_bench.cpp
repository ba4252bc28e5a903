// What the largest document the instrument accepts costs each thread: every
// list at its row limit and the modulation matrix full, routed to every kind
// of destination, with keys held so that the voice pools stay busy.
//  - one 512-sample processBlock at 48 kHz (its budget: 10.7 ms of audio),
//    the mean and the slowest of the timed blocks, beside a small document
//    played the same way;
//  - loading that document from its text on the message thread, and saving it;
//  - one undo snapshot after an edit, and a tick with nothing changed.
// A load, save or undo tick should stay well under a second.

#include "engine/ModulationDestinations.h"
#include "plugin/PluginProcessor.h"
#include "plugin/VexmoreShared.h"
#include "tests/common/ModulationRoutes.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cmath>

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
} // namespace

// Argument 1: the document at the limits; 0: a small one, played the same way.
BENCHMARK (ProcessBlockAtTheLimits)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (2000);
BENCHMARK (LoadDocumentAtTheLimits)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (SaveDocumentAtTheLimits)->Unit (benchmark::kMillisecond);
BENCHMARK (UndoSnapshotAtTheLimits)->Unit (benchmark::kMillisecond);
BENCHMARK (UndoTickWithoutAnEditAtTheLimits)->Unit (benchmark::kMicrosecond);
