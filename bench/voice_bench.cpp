// Cost of playing standard voices: one second of audio at 48 kHz in 256-sample
// blocks with 1, 8 and 31 voices sounding,
//  - through the whole Player (the loop, the lists, the voices, the sends and the limiter),
//  - as bare standard voices, rendered the way the audio loop renders them,
//  - as juce::Synthesiser with juce::SamplerVoice on the same sample, the baseline.
//  - the Player with one voice sounding and the same Player idle, its send tails gone.
// "x_realtime" is how many seconds of audio one second of thread CPU renders.
// After the runs a table sets the bare voices beside the baseline as a ratio.

#include "bench/BenchCosts.h"
#include "bench/BenchPlayer.h"
#include "engine/StandardNote.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
using namespace vxmbench;

constexpr int sampleFrames = 2 * (int) renderRate; // longer than one second of play

constexpr int samplesPerSecond = blocksPerSecond * blockSize;

/** Runs `renderOneSecond` per iteration and records its cost as "<engine> <voices>". */
template <typename Work>
void measure (benchmark::State& state, const std::string& engine, Work&& renderOneSecond)
{
    vxmbench::measure (state, engine + " " + std::to_string (state.range (0)), renderRate, samplesPerSecond, renderOneSecond);
}

/** Each voice kind beside the baseline, and the idle Player beside one voice. */
const Table voiceTable ([]
{
    bool header = false;

    for (int voices : { 1, 8, 31 })
    {
        const auto* standard = findCost ("standard " + std::to_string (voices));
        const auto* stretch = findCost ("stretch voices " + std::to_string (voices));
        const auto* sampler = findCost ("sampler " + std::to_string (voices));

        if (standard == nullptr || sampler == nullptr)
            continue;

        if (! header)
        {
            std::printf ("\nCPU ms per second of audio; ratios to juce::SamplerVoice (goals: standard 1.5, stretch 2)\n"
                         "voices  SamplerVoice  standard  ratio  stretch  ratio  stretch/standard\n");
            header = true;
        }

        std::printf ("%6d  %12.2f  %8.2f  %5.2f", voices, *sampler * 1000.0, *standard * 1000.0, *standard / *sampler);

        if (stretch != nullptr)
            std::printf ("  %7.2f  %5.2f  %16.2f", *stretch * 1000.0, *stretch / *sampler, *stretch / *standard);

        std::printf ("\n");
    }

    // Recorded with the benchmark's range after the name.
    const auto* idle = findCost ("player idle 0");
    const auto* oneVoice = findCost ("player one voice 1");

    if (idle != nullptr && oneVoice != nullptr)
        std::printf ("\nPlayer with its send tails gone: %.3f ms/s, %.2f %% of the same Player with one voice "
                     "(%.2f ms/s); goal at most 2 %%\n",
                     *idle * 1000.0, 100.0 * *idle / *oneVoice, *oneVoice * 1000.0);
});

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
// Standard voices each reading a sample of its own, by range 1: 0 the cheapest
// path (no filter, nothing moves), 1 the filter on (a low pass with some
// resonance and its envelope at its sustain), 2 and 3 the same two under a
// pitch that moves every sample (a vibrato from the modulation), which leaves
// the runs and reads the voice sample by sample.
void BM_StandardVoicesOwnSamples (benchmark::State& state)
{
    const int numVoices = (int) state.range (0);
    const int variant = (int) state.range (1);
    std::vector<std::shared_ptr<vxm::AudioData>> samples;

    for (int v = 0; v < numVoices; ++v)
    {
        auto data = std::make_shared<vxm::AudioData>();
        data->buffer = toneAndNoise (sampleFrames);
        data->buffer.applyGain (1.0f - 0.01f * (float) v);
        data->sampleRate = (int) renderRate;
        data->ready = true;
        samples.push_back (data);
    }

    auto voices = makeBareVoices<vxm::StandardNote> (numVoices);

    const auto startNotes = [&]
    {
        for (size_t v = 0; v < voices.size(); ++v)
        {
            auto& voice = *voices[v];
            setUpBareNote (voice, sampleFrames, samples[v]);

            if (variant % 2 == 1)
            {
                voice.filter.setEnabled (true);
                voice.filter.setMode (VAStateVariableFilter::lowPass);
                voice.cutoff = 80.0 + (double) v;
                voice.resonance = 0.3;
                voice.filterEnvelopeAmount = 0.2;
            }

            voice.start();
        }
    };

    std::vector<double> still ((size_t) blockSize, 0.0), vibrato ((size_t) blockSize);

    for (int i = 0; i < blockSize; ++i)
        vibrato[(size_t) i] = 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * i / blockSize);

    // As the Player hands a run over: without a route nothing moves the
    // pitch, the pan, the cutoff or the resonance; the vibrato is a route.
    const bool noRoutes = variant < 2;
    const vxm::NoteBase::ModulationRun modulation { variant >= 2 ? vibrato.data() : still.data(), still.data(),
                                                    still.data(), still.data(), still.data(), noRoutes, noRoutes };
    juce::AudioBuffer<float> buffer (2, blockSize);
    static const char* const names[] { "own samples", "own samples filtered", "own samples vibrato",
                                       "own samples vibrato filtered" };

    measure (state, names[variant], [&]
    {
        startNotes();
        renderBareVoices (voices, buffer, modulation);
    });
}

/** What the filter adds to a voice reading its own sample. */
const Table filterTable ([]
{
    bool header = false;

    for (int voices : { 1, 8, 31 })
    {
        const auto cost = [voices] (const char* name) { return findCost (std::string (name) + " " + std::to_string (voices)); };
        const auto* plain = cost ("own samples");
        const auto* filtered = cost ("own samples filtered");
        const auto* vibrato = cost ("own samples vibrato");
        const auto* vibratoFiltered = cost ("own samples vibrato filtered");

        if (plain == nullptr || filtered == nullptr || vibrato == nullptr || vibratoFiltered == nullptr)
            continue;

        if (! header)
        {
            std::printf ("\nStandard voices on samples of their own, CPU ms per second of audio (goal: the filter at most "
                         "1.5 x the same voices without it)\n"
                         "voices  plain  filtered  ratio  vibrato  vibrato filtered  ratio\n");
            header = true;
        }

        std::printf ("%6d  %5.2f  %8.2f  %5.2f  %7.2f  %16.2f  %5.2f\n", voices, *plain * 1000.0, *filtered * 1000.0,
                     *filtered / *plain, *vibrato * 1000.0, *vibratoFiltered * 1000.0, *vibratoFiltered / *vibrato);
    }
});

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

//==============================================================================
// One Player with the sends open and the ladder filter on, by range 0: 1 plays
// a voice through each second (a note-on at its start), 0 plays nothing, measured
// a minute after a note has rung out, when every send tail has fallen below
// -120 dB ("tail_dB" shows the level of the last second before the measure).
void BM_PlayerIdle (benchmark::State& state)
{
    const bool oneVoice = state.range (0) != 0;
    BenchPlayer bench;
    bench.setValue ("auto_vexmore", 0.0f);
    bench.setValue ("filter_type", 4.0f);
    bench.setValue ("filter_cutoff", 90.0f);
    bench.setValue ("delay_send", 20.0f);
    bench.setValue ("reverb_send", 20.0f);
    bench.setValue ("plate_send", 20.0f);
    bench.addSampleRow (bench.writeSample (toneAndNoise (sampleFrames)), { { vxm::IDs::length, 32 } });
    bench.addRow (bench.controller.getEffectListState(), { { vxm::IDs::delay_send, 30.0 }, { vxm::IDs::reverb_send, 30.0 },
                                                           { vxm::IDs::plate_send, 30.0 } });
    bench.prepare();
    auto& player = bench.player;

    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    note.addEvent (juce::MidiMessage::noteOff (1, 60), 100);
    const juce::MidiBuffer empty;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::int64 position = 0;

    /** One second; its loudest sample. */
    const auto renderSecond = [&] (bool withNote)
    {
        float peak = 0.0f;

        for (int block = 0; block < blocksPerSecond; ++block)
        {
            buffer.clear();
            player.setBpm (120.0);
            player.process (buffer, withNote && block == 0 ? note : empty, position, true);
            position += blockSize;
            peak = juce::jmax (peak, buffer.getMagnitude (0, blockSize));
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        return peak;
    };

    if (! oneVoice)
    {
        const juce::ScopedNoDenormals noDenormals;
        renderSecond (true);
        float peak = 1.0f;

        // A minute and a bit: the send delay rests only once its whole line,
        // sixty seconds at 44.1 kHz, has filled with silence.
        for (int seconds = 0; seconds < 62; ++seconds)
            peak = renderSecond (false);

        state.counters["tail_dB"] = juce::Decibels::gainToDecibels (peak, -200.0f);
    }

    measure (state, oneVoice ? "player one voice" : "player idle", [&] { renderSecond (oneVoice); });
}
} // namespace

BENCHMARK (BM_StandardVoices)->Arg (1)->Arg (8)->Arg (31)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StandardVoicesOwnSamples)->ArgsProduct ({ { 1, 8, 31 }, { 0, 1, 2, 3 } })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SamplerVoices)->Arg (1)->Arg (8)->Arg (31)->Arg (62)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlayerVoices)->Arg (1)->Arg (8)->Arg (31)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlayerIdle)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond);
