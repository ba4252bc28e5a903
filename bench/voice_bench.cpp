// Cost of playing standard voices: one second of audio at 48 kHz in 256-sample
// blocks with 1, 8 and 31 voices sounding,
//  - through the whole Player (the loop, the lists, the voices, the sends and the limiter),
//  - as bare standard voices, rendered the way the audio loop renders them,
//  - as juce::Synthesiser with juce::SamplerVoice on the same sample, the baseline.
// "x_realtime" is how many seconds of audio one second of CPU renders. At exit a
// table sets the bare voices beside the baseline as a ratio of their costs.

#include "bench/BenchPlayer.h"
#include "engine/StandardNote.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace
{
using namespace vxmbench;

constexpr int sampleFrames = 2 * (int) renderRate; // longer than one second of play

/** Seconds of CPU per second of audio, by engine and voice count, for the table. */
std::map<std::pair<std::string, int>, double>& costs()
{
    static std::map<std::pair<std::string, int>, double> table;
    return table;
}

/** Prints the bare voices beside the baseline when the program ends. */
struct RatioTable
{
    ~RatioTable()
    {
        auto& table = costs();
        bool header = false;

        for (int voices : { 1, 8, 31 })
        {
            const auto ours = table.find ({ "standard", voices });
            const auto baseline = table.find ({ "sampler", voices });

            if (ours == table.end() || baseline == table.end())
                continue;

            if (! header)
            {
                std::printf ("\nvoices  standard ms/s  SamplerVoice ms/s  ratio  standard x_realtime\n");
                header = true;
            }

            std::printf ("%6d  %13.2f  %17.2f  %5.2f  %19.1f\n", voices, ours->second * 1000.0, baseline->second * 1000.0,
                         ours->second / baseline->second, 1.0 / ours->second);
        }
    }
} ratioTable;

/** Runs `renderOneSecond` per iteration, timing it, and records the cost. */
template <typename Work>
void measure (benchmark::State& state, const std::string& engine, Work&& renderOneSecond)
{
    double seconds = 0.0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        renderOneSecond();
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    const auto perSecond = seconds / (double) state.iterations() * renderRate / (blocksPerSecond * blockSize);
    state.counters["x_realtime"] = 1.0 / perSecond;
    state.counters["ms_per_s"] = perSecond * 1000.0;
    costs()[{ engine, (int) state.range (0) }] = perSecond;
}

//==============================================================================
// Bare standard voices, set up the way note setup leaves them for a plain row.
void BM_StandardVoices (benchmark::State& state)
{
    const int numVoices = (int) state.range (0);
    auto data = std::make_shared<vxm::AudioData>();
    data->buffer = toneAndNoise (sampleFrames);
    data->sampleRate = (int) renderRate;
    data->ready = true;

    auto voices = makeBareVoices<vxm::StandardNote> (numVoices);

    const auto startNotes = [&]
    {
        for (auto& voice : voices)
        {
            setUpBareNote (*voice, sampleFrames, data);
            voice->start();
        }
    };

    juce::AudioBuffer<float> buffer (2, blockSize);

    measure (state, "standard", [&]
    {
        startNotes();
        renderBareVoices (voices, buffer);
    });
}

//==============================================================================
// The baseline: JUCE's sampler on the same audio, one note per voice.
void BM_SamplerVoices (benchmark::State& state)
{
    const int numVoices = (int) state.range (0);

    // SamplerSound reads its audio through a format reader: a WAV in memory.
    juce::MemoryBlock wav;
    {
        auto audio = toneAndNoise (sampleFrames);
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (wav, false), renderRate, 2, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (wav, false), true));

    juce::BigInteger allNotes;
    allNotes.setRange (0, 128, true);

    juce::Synthesiser synth;
    synth.addSound (new juce::SamplerSound ("sample", *reader, allNotes, 60, 0.001, 0.1, 10.0));

    for (int v = 0; v < numVoices; ++v)
        synth.addVoice (new juce::SamplerVoice());

    synth.setCurrentPlaybackSampleRate (renderRate);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer empty;

    measure (state, "sampler", [&]
    {
        synth.allNotesOff (0, false);

        // Same root key on separate channels: one voice each.
        for (int v = 0; v < numVoices; ++v)
            synth.noteOn (1 + v % 16, 60 + v / 16, 1.0f);

        for (int block = 0; block < blocksPerSecond; ++block)
        {
            buffer.clear();
            synth.renderNextBlock (buffer, empty, 0, blockSize);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    });
}

//==============================================================================
// The whole Player: N note-ons at the start of each second, each a step on a
// row whose free-time envelope releases over a second, so N voices sound
// throughout; the next second starts from a free pool again.
void BM_PlayerVoices (benchmark::State& state)
{
    const int numVoices = (int) state.range (0);
    BenchPlayer bench;
    bench.setValue ("auto_vexmore", 0.0f);
    bench.addSampleRow (bench.writeSample (toneAndNoise (sampleFrames)), { { vxm::IDs::length, 32 } });
    bench.addRow (bench.controller.getAmplitudeListState(), { { vxm::IDs::fixed_length, false }, { vxm::IDs::amp_attack, 0.001 },
                                                              { vxm::IDs::amp_decay, 0.1 }, { vxm::IDs::amp_sustain, 0.8 },
                                                              { vxm::IDs::amp_release, 0.95 } });
    bench.prepare();
    auto& player = bench.player;

    juce::MidiBuffer notes;

    for (int v = 0; v < numVoices; ++v)
        notes.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), v);

    const juce::MidiBuffer empty;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::int64 position = 0;

    measure (state, "player", [&]
    {
        for (int block = 0; block < blocksPerSecond; ++block)
        {
            buffer.clear();
            player.setBpm (120.0);
            player.process (buffer, block == 0 ? notes : empty, position, true);
            position += blockSize;
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    });
}
} // namespace

BENCHMARK (BM_StandardVoices)->Arg (1)->Arg (8)->Arg (31)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SamplerVoices)->Arg (1)->Arg (8)->Arg (31)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlayerVoices)->Arg (1)->Arg (8)->Arg (31)->Unit (benchmark::kMillisecond);
