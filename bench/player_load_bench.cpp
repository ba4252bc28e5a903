// Cost of the stretch voices and of the engine under full load, at 48 kHz in
// 256-sample blocks, on one core:
//  - 1, 8 and 31 bare stretch voices, rendered the way the audio loop renders them;
//  - the whole Player with 31 stretch voices sounding;
//  - the whole Player at full load: 62 voices (31 standard, 31 stretched), each
//    through its own filter and an insert (the five kinds in turn), with the
//    delay, reverb and plate sends, the global ladder filter and the limiter
//    on. Target: at least 10 times real time;
//  - the full load's 62 inserts alone, in the audio loop's sample-by-sample
//    order and block by block;
//  - a note start through the Player, for each insert kind (and none), on the
//    standard and on the stretch voice, beside blocks that start none.
// "x_realtime" is how many seconds of audio one second of thread CPU renders.
// After the runs a table gives the full-load figure against its target and the note-start costs.

#include "bench/BenchCosts.h"
#include "bench/BenchPlayer.h"
#include "engine/StretchNote.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace
{
using namespace vxmbench;

constexpr double targetRealTime = 10.0;

/** Note-start times: (insert type, stretched); type -1 plays no note. */
std::map<std::pair<int, bool>, double> noteStartNs;

const Table loadTable ([]
{
    if (const auto* full = findCost ("full load"))
    {
        const auto realTime = 1.0 / *full;
        std::printf ("\nFull load (62 voices, inserts, sends, ladder filter, limiter): %.1f ms per second of audio, "
                     "%.1f x real time (target %.0f x: %s)",
                     *full * 1000.0, realTime, targetRealTime, realTime >= targetRealTime ? "met" : "MISSED");

        if (const auto* samplers = findCost ("sampler 62"))
            std::printf ("; %.1f times 62 juce::SamplerVoice (goal at most 8)", *full / *samplers);

        std::printf ("\n");
    }

    const auto none = noteStartNs.find ({ -1, false });

    if (none == noteStartNs.end())
        return;

    static const char* const names[] { "none", "filter", "phaser", "reverb", "delay", "crusher" };
    std::printf ("\nWhat a note start adds to a one-sample block of the Player (%.0f ns without one)\n", none->second);
    std::printf ("insert    standard voice ns  stretch voice ns\n");

    for (int type = 0; type <= 5; ++type)
    {
        const auto standard = noteStartNs.find ({ type, false });
        const auto stretched = noteStartNs.find ({ type, true });

        if (standard != noteStartNs.end() && stretched != noteStartNs.end())
            std::printf ("%-8s  %17.0f  %16.0f\n", names[type], standard->second - none->second,
                         stretched->second - none->second);
    }
});

/** Runs `renderOneSecond` per iteration and records its cost. */
template <typename Work>
void measure (benchmark::State& state, const std::string& name, Work&& renderOneSecond)
{
    vxmbench::measure (state, name, renderRate, blocksPerSecond * blockSize, renderOneSecond);
}

//==============================================================================
// Bare stretch voices, set up as note setup leaves them for a looping stretched
// row (mode 8, flux 50, speed 0.8, loop 1000 frames with a 20 % crossfade).
void BM_StretchVoices (benchmark::State& state)
{
    const int numVoices = (int) state.range (0);
    constexpr int frames = 2 * (int) renderRate;
    auto data = std::make_shared<vxm::AudioData>();
    data->buffer = toneAndNoise (frames);
    data->sampleRate = (int) renderRate;
    data->ready = true;

    auto voices = makeBareVoices<vxm::StretchNote> (numVoices);

    const auto startNotes = [&]
    {
        for (auto& voice : voices)
        {
            setUpBareNote (*voice, frames, data);
            voice->loopFade = 0.2;
            voice->playMode = 8;
            voice->speed = 0.8;
            voice->flux = 50.0;
            voice->start();
        }
    };

    juce::AudioBuffer<float> buffer (2, blockSize);

    measure (state, "stretch voices " + std::to_string (numVoices), [&]
    {
        startNotes();
        renderBareVoices (voices, buffer);
    });
}

//==============================================================================
// The full load's 62 inserts alone (the five kinds in turn, set as in the full
// load), one second of noise through each: range 0 picks the order. 0 is the
// audio loop's: every sample through all 62 in turn, so each insert's memory
// (a reverb's combs, a delay's line) is fetched again for every sample; 1 runs
// each insert over a whole 256-sample block before the next one.
void BM_InsertChains (benchmark::State& state)
{
    const bool blockwise = state.range (0) != 0;
    std::vector<std::unique_ptr<vxm::InsertBase>> inserts;

    for (int v = 0; v < 62; ++v)
    {
        switch (1 + (v / 2) % 5)
        {
            case vxm::InsertType::filter: inserts.push_back (std::make_unique<vxm::FilterInsert> (4, 70.0f, 0.0f, 0.0f, renderRate)); break;
            case vxm::InsertType::phaser: inserts.push_back (std::make_unique<vxm::PhaserInsert> (12, 1.0f, 0.6f, 10.0f, 90.0f, 0.0f, renderRate)); break;
            case vxm::InsertType::reverb: inserts.push_back (std::make_unique<vxm::ReverbInsert> (0.5f, 0.7f, 0.5f, 0.4f, renderRate)); break;
            case vxm::InsertType::delay: inserts.push_back (std::make_unique<vxm::DelayInsert> (50.0f, 0.6f, 0.5f, false, renderRate)); break;
            default: inserts.push_back (std::make_unique<vxm::CrusherInsert> (154.0f, renderRate)); break;
        }
    }

    juce::Random random (7);
    std::vector<float> input ((size_t) (2 * blockSize));

    for (auto& x : input)
        x = (random.nextFloat() * 2.0f - 1.0f) * 0.25f;

    std::vector<float> block ((size_t) (2 * blockSize) * inserts.size());

    measure (state, blockwise ? "inserts block by block" : "inserts sample by sample", [&]
    {
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            if (blockwise)
            {
                for (size_t v = 0; v < inserts.size(); ++v)
                    for (size_t i = 0; i < (size_t) blockSize; ++i)
                    {
                        auto l = input[2 * i], r = input[2 * i + 1];
                        inserts[v]->process (l, r, 0.0f);
                        block[2 * (v * blockSize + i)] = l;
                        block[2 * (v * blockSize + i) + 1] = r;
                    }
            }
            else
            {
                for (size_t i = 0; i < (size_t) blockSize; ++i)
                    for (size_t v = 0; v < inserts.size(); ++v)
                    {
                        auto l = input[2 * i], r = input[2 * i + 1];
                        inserts[v]->process (l, r, 0.0f);
                        block[2 * (v * blockSize + i)] = l;
                        block[2 * (v * blockSize + i) + 1] = r;
                    }
            }

            benchmark::DoNotOptimize (block.data());
        }
    });
}

//==============================================================================
/** Renders one second: `notes` in the first block, then plain blocks. */
void renderSecond (BenchPlayer& bench, const juce::MidiBuffer& notes, juce::int64& position)
{
    static const juce::MidiBuffer empty;
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int block = 0; block < blocksPerSecond; ++block)
    {
        buffer.clear();
        bench.player.setBpm (120.0);
        bench.player.process (buffer, block == 0 ? notes : empty, position, true);
        position += blockSize;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

/** A note-on per sample from sample 0, each a step taking a voice, and the key
    up at sample 100: every voice then releases over 0.95 s, so all of them
    sound through the second and are back in their pools before the next. */
juce::MidiBuffer noteBurst (int numNotes)
{
    juce::MidiBuffer notes;

    for (int v = 0; v < numNotes; ++v)
        notes.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), v);

    notes.addEvent (juce::MidiMessage::noteOff (1, 60), 100);
    return notes;
}

const juce::NamedValueSet releasingEnvelope { { vxm::IDs::fixed_length, false }, { vxm::IDs::amp_attack, 0.001 },
                                              { vxm::IDs::amp_decay, 0.1 }, { vxm::IDs::amp_sustain, 0.8 },
                                              { vxm::IDs::amp_release, 0.95 } };

/** Plays the first block of a second and checks how many voices it started. */
bool startsVoices (benchmark::State& state, BenchPlayer& bench, const juce::MidiBuffer& notes, int expected)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    bench.player.process (buffer, notes, 0, true);

    if (bench.voicesSounding() == expected)
        return true;

    state.SkipWithError (("started " + std::to_string (bench.voicesSounding()) + " voices, not "
                          + std::to_string (expected)).c_str());
    return false;
}

// The whole Player with 31 stretch voices: one looping stretched row, no insert,
// no send, no filter; the limiter on (its default).
void BM_PlayerStretchVoices (benchmark::State& state)
{
    const int numVoices = (int) state.range (0);
    BenchPlayer bench;
    bench.setValue ("auto_vexmore", 0.0f);
    bench.addSampleRow (bench.writeSample (toneAndNoise (2 * (int) renderRate)),
                        { { vxm::IDs::length, 32 }, { vxm::IDs::play_mode, 8 }, { vxm::IDs::loop_length, 1000 },
                          { vxm::IDs::loop_fade, 0.2 }, { vxm::IDs::speed, 0.8 }, { vxm::IDs::stretch_div, 50.0 } });
    bench.addRow (bench.controller.getAmplitudeListState(), releasingEnvelope);
    bench.prepare();

    const auto notes = noteBurst (numVoices);

    if (! startsVoices (state, bench, notes, numVoices))
        return;

    juce::int64 position = 0;
    renderSecond (bench, {}, position);

    measure (state, "player stretch voices " + std::to_string (numVoices), [&] { renderSecond (bench, notes, position); });
}

// Full load: ten rows, standard (loop, mode 2) and stretched (loop, mode 8) in
// turn, the five insert kinds each on one of each, so the 62 steps of a burst
// give 31 voices of each kind, every one through a filter and an insert. The
// sends are open on the effect row and by their parameters, the global ladder
// filter follows the amplitude envelope, and the limiter is on.
void BM_PlayerFullLoad (benchmark::State& state)
{
    BenchPlayer bench;
    bench.setValue ("auto_vexmore", 0.0f);
    bench.setValue ("safety_limit", 1.0f);
    bench.setValue ("filter_type", 4.0f); // LP24
    bench.setValue ("filter_cutoff", 90.0f);
    bench.setValue ("filter_res", 0.3f);
    bench.setValue ("filter_env_source", 1.0f);
    bench.setValue ("filter_env_amount", 0.3f);
    bench.setValue ("delay_send", 20.0f);
    bench.setValue ("reverb_send", 20.0f);
    bench.setValue ("plate_send", 20.0f);

    const auto path = bench.writeSample (toneAndNoise (2 * (int) renderRate));

    for (int row = 0; row < 10; ++row)
    {
        const bool stretched = row % 2 == 1;
        bench.addSampleRow (path, { { vxm::IDs::length, 32 }, { vxm::IDs::play_mode, stretched ? 8 : 2 },
                                    { vxm::IDs::insert_type, 1 + row / 2 }, { vxm::IDs::loop_length, 1000 },
                                    { vxm::IDs::loop_fade, 0.2 }, { vxm::IDs::speed, 0.8 },
                                    { vxm::IDs::stretch_div, 50.0 }, { vxm::IDs::insert_filter_type, 4 },
                                    { vxm::IDs::insert_phaser_poles, 12 } });
    }

    bench.addRow (bench.controller.getAmplitudeListState(), releasingEnvelope);
    bench.addRow (bench.controller.getFilterListState(), { { vxm::IDs::filter_type, 1 }, { vxm::IDs::filter_cutoff, 100.0 },
                                                           { vxm::IDs::filter_res, 0.3 }, { vxm::IDs::filter_env_amount, 0.2 } });
    bench.addRow (bench.controller.getEffectListState(), { { vxm::IDs::delay_send, 30.0 }, { vxm::IDs::reverb_send, 30.0 },
                                                           { vxm::IDs::plate_send, 30.0 } });
    bench.prepare();

    const auto notes = noteBurst (62);

    if (! startsVoices (state, bench, notes, 62))
        return;

    juce::int64 position = 0;
    renderSecond (bench, {}, position);

    measure (state, "full load", [&] { renderSecond (bench, notes, position); });
}

//==============================================================================
// A hundred one-sample blocks per iteration, each holding a note-on, on a row of
// the insert kind (range 0; -1 plays no note at all) and voice kind (range 1)
// given. The row's region is two frames long, so every note ends within two
// samples and goes back to its pool: a note start, and the rendering of the two
// or three voices still finishing, is what a block with a note adds to one without.
void BM_PlayerNoteStart (benchmark::State& state)
{
    const int insertType = (int) state.range (0);
    const bool stretched = state.range (1) != 0;

    BenchPlayer bench;
    bench.setValue ("auto_vexmore", 0.0f);
    bench.addSampleRow (bench.writeSample (toneAndNoise (48000)),
                        { { vxm::IDs::length, 32 }, { vxm::IDs::play_mode, stretched ? 6 : 0 },
                          { vxm::IDs::sample_start, 1000 }, { vxm::IDs::sample_end, 1002 },
                          { vxm::IDs::insert_type, juce::jmax (0, insertType) } });
    bench.prepare();

    juce::MidiBuffer note, empty;
    note.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    const auto& midi = insertType >= 0 ? note : empty;

    juce::AudioBuffer<float> buffer (2, 1);
    juce::int64 position = 0;
    int mostSounding = 0;
    const auto seconds = cpuSecondsOf (state, [&]
    {
        for (int i = 0; i < 100; ++i)
        {
            buffer.clear();
            bench.player.process (buffer, midi, position++, true);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        mostSounding = juce::jmax (mostSounding, bench.voicesSounding());
    });

    if (mostSounding > 4)
        state.SkipWithError ("voices piled up");

    const auto nanoseconds = seconds / (100.0 * (double) state.iterations()) * 1.0e9;
    state.counters["ns_per_block"] = nanoseconds;
    noteStartNs[{ insertType, stretched }] = nanoseconds;
}
} // namespace

BENCHMARK (BM_StretchVoices)->Arg (1)->Arg (8)->Arg (31)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlayerStretchVoices)->Arg (31)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlayerFullLoad)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_InsertChains)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlayerNoteStart)->ArgsProduct ({ { -1 }, { 0 } })->ArgsProduct ({ { 0, 1, 2, 3, 4, 5 }, { 0, 1 } });
