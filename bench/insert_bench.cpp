// Cost of the per-note insert effects: rendering one second of one voice's audio
// through each kind at 48 kHz, a pair at a time (range 0) and in runs of 256
// pairs as the Player hands a voice's block over (range 1), with a modulation
// value per sample, and the note start of a pooled insert
// (configure with the row's settings, then reset) at 48 and 96 kHz.
// "x_realtime" is how many seconds of audio one second of CPU renders.

#include "dsp/InsertFX.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double renderRate = 48000.0;
constexpr int secondOfAudio = (int) renderRate;

/** One second of stereo noise at about -12 dBFS, interleaved. */
const std::vector<float>& noise()
{
    static const auto samples = []
    {
        std::vector<float> s ((size_t) (2 * secondOfAudio));
        juce::Random random (1234);

        for (auto& x : s)
            x = (random.nextFloat() * 2.0f - 1.0f) * 0.25f;

        return s;
    }();

    return samples;
}

/** A slow sweep over -0.2 ... 0.2, so the modulated paths do their real work. */
const std::vector<float>& modulation()
{
    static const auto values = []
    {
        std::vector<float> v ((size_t) secondOfAudio);

        for (size_t i = 0; i < v.size(); ++i)
            v[i] = 0.2f * std::sin (juce::MathConstants<float>::twoPi * (float) i / (float) secondOfAudio);

        return v;
    }();

    return values;
}

// The settings of a typical row of each kind; the phaser uses all 18 poles.
void configureFilter (vxm::FilterInsert& insert) { insert.configure (4, 80.0f, 0.5f, 0.3f); }
void configurePhaser (vxm::PhaserInsert& insert) { insert.configure (18, 0.8f, 0.7f, 30.0f, 100.0f, 0.0f); }
void configureReverb (vxm::ReverbInsert& insert) { insert.configure (0.6f, 0.8f, 0.4f, 0.5f); }
void configureDelay (vxm::DelayInsert& insert) { insert.configure (80.0f, 0.6f, 0.5f, true); }
void configureCrusher (vxm::CrusherInsert& insert) { insert.configure (90.0f); }

template <typename Insert, void (*configure) (Insert&)>
void BM_InsertRender (benchmark::State& state)
{
    auto insert = std::make_unique<Insert>();
    insert->prepare (renderRate);
    configure (*insert);
    insert->reset();

    const auto& input = noise();
    const auto& mod = modulation();
    std::vector<float> output (input.size());
    const bool inRuns = state.range (0) != 0;
    constexpr int runLength = 256;
    std::vector<float> left ((size_t) secondOfAudio), right ((size_t) secondOfAudio);

    for (auto _ : state)
    {
        if (inRuns)
        {
            for (size_t i = 0; i < (size_t) secondOfAudio; ++i)
            {
                left[i] = input[2 * i];
                right[i] = input[2 * i + 1];
            }

            for (int start = 0; start < secondOfAudio; start += runLength)
                insert->processBlock (left.data() + start, right.data() + start, mod.data() + start,
                                      juce::jmin (runLength, secondOfAudio - start));

            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
        }
        else
        {
            for (size_t i = 0; i < (size_t) secondOfAudio; ++i)
            {
                auto l = input[2 * i];
                auto r = input[2 * i + 1];
                insert->process (l, r, mod[i]);
                output[2 * i] = l;
                output[2 * i + 1] = r;
            }

            benchmark::DoNotOptimize (output.data());
        }

        benchmark::ClobberMemory();
    }

    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK_TEMPLATE (BM_InsertRender, vxm::FilterInsert, configureFilter)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (BM_InsertRender, vxm::PhaserInsert, configurePhaser)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (BM_InsertRender, vxm::ReverbInsert, configureReverb)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (BM_InsertRender, vxm::DelayInsert, configureDelay)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (BM_InsertRender, vxm::CrusherInsert, configureCrusher)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

// One note start on a voice's pooled insert; the argument is the host rate, which
// sets how much memory the reverb and the delay clear.
template <typename Insert, void (*configure) (Insert&)>
void BM_InsertNoteStart (benchmark::State& state)
{
    auto insert = std::make_unique<Insert>();
    insert->prepare ((double) state.range (0));

    for (auto _ : state)
    {
        configure (*insert);
        insert->reset();
        benchmark::DoNotOptimize (insert.get());
        benchmark::ClobberMemory();
    }
}

BENCHMARK_TEMPLATE (BM_InsertNoteStart, vxm::FilterInsert, configureFilter)->Arg (48000)->Arg (96000);
BENCHMARK_TEMPLATE (BM_InsertNoteStart, vxm::PhaserInsert, configurePhaser)->Arg (48000)->Arg (96000);
BENCHMARK_TEMPLATE (BM_InsertNoteStart, vxm::ReverbInsert, configureReverb)->Arg (48000)->Arg (96000);
BENCHMARK_TEMPLATE (BM_InsertNoteStart, vxm::DelayInsert, configureDelay)->Arg (48000)->Arg (96000);
BENCHMARK_TEMPLATE (BM_InsertNoteStart, vxm::CrusherInsert, configureCrusher)->Arg (48000)->Arg (96000);
} // namespace
