// Cost of the send effects and the global ladder filter per second of audio at
// 48 kHz, fed with noise the way the audio loop drives them: delay and filter
// settings every sample, reverb and plate once per block. Each iteration renders
// one second; "x_realtime" is how many seconds of audio one second of CPU renders.

#include "dsp/Delay.h"
#include "dsp/ModLadderFilter.h"
#include "dsp/PlateReverb.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
// Shared by all the cases below: the effects are prepared with this rate and block size, and one
// iteration covers 48000 samples per channel.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int secondOfAudio = (int) sampleRate;

/** One second of stereo noise at about -12 dBFS. */
const juce::AudioBuffer<float>& noise()
{
    // Built once, on the first call, then shared by every case. The fixed seed makes the samples
    // the same in each run, so timings can be compared.
    static const auto buffer = []
    {
        juce::AudioBuffer<float> b (2, secondOfAudio);
        juce::Random random (1234);

        // The channels are filled one after the other from one generator, so left and right carry
        // different noise. Each value lies between -0.25 and 0.25.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < secondOfAudio; ++i)
                b.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.25f);

        return b;
    }();

    return buffer;
}

/** Runs perBlock over one second of noise in host-sized blocks, per iteration. */
template <typename PerBlock>
void renderSeconds (benchmark::State& state, PerBlock&& perBlock)
{
    // The effects write in place, so each block is copied here first and the shared noise stays
    // unchanged for the next iteration.
    juce::AudioBuffer<float> block (2, blockSize);

    for (auto _ : state)
    {
        for (int start = 0; start < secondOfAudio; start += blockSize)
        {
            // 48000 is not a multiple of 512: 93 full blocks cover 47616 samples and the last one
            // holds 384, so perBlock runs 94 times per iteration and must take its length from the
            // buffer it gets.
            const auto n = juce::jmin (blockSize, secondOfAudio - start);

            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, noise(), ch, start, n);

            // Refers to the memory of block without copying it, and reports n samples instead of
            // the full 512.
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, 0, n);
            perBlock (view);
            benchmark::DoNotOptimize (view.getReadPointer (0));
        }

        benchmark::ClobberMemory();
    }

    // A rate counter divides by elapsed time. As one iteration is one second of audio, 500
    // iterations in 2 seconds give 250.
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}

// Slowly sweeping values, so the per-sample setters do real work.
float sweep (int sample, float low, float high, float periodSamples)
{
    // Shifts the sine from -1..1 to low..high. With 200, 8000 and a period of 24000, sample 0
    // gives the midpoint 4100, sample 6000 gives 8000 and sample 18000 gives 200.
    const auto phase = std::sin (juce::MathConstants<float>::twoPi * (float) sample / periodSamples);
    return low + (high - low) * 0.5f * (phase + 1.0f);
}

void BM_StereoDelaySend (benchmark::State& state)
{
    auto delay = std::make_unique<vxm::Delay>();
    delay->prepare (sampleRate, blockSize);
    delay->setPingPong (true);
    // Lives outside the callback so that the sweep runs on across blocks and iterations: its
    // period of 96000 samples spans two iterations.
    int clock = 0;

    renderSeconds (state, [&] (juce::AudioBuffer<float>& block)
    {
        auto* left = block.getWritePointer (0);
        auto* right = block.getWritePointer (1);

        for (int i = 0; i < block.getNumSamples(); ++i, ++clock)
        {
            delay->setFeedback (0.6f);
            // The sweep is in seconds, so the product moves between about 12000 and 16800 samples
            // before the cast drops the fraction.
            delay->setDelay ((int) (sweep (clock, 0.25f, 0.35f, 96000.0f) * (float) sampleRate)); // whole samples
            float wetLeft, wetRight;
            delay->processSample (left[i] * 0.5f, right[i] * 0.5f, wetLeft, wetRight);
            left[i] += wetLeft;
            right[i] += wetRight;
        }
    });
}
BENCHMARK (BM_StereoDelaySend)->Unit (benchmark::kMillisecond);

void BM_ReverbSend (benchmark::State& state)
{
    juce::Reverb reverb;
    reverb.setSampleRate (sampleRate);
    juce::Reverb::Parameters parameters;
    parameters.roomSize = 0.7f;
    parameters.damping = 0.4f;
    parameters.width = 1.0f;
    parameters.wetLevel = 1.0f;
    // With no dry signal, processStereo leaves only the reverberated sound in the block.
    parameters.dryLevel = 0.0f;

    renderSeconds (state, [&] (juce::AudioBuffer<float>& block)
    {
        reverb.setParameters (parameters);
        reverb.processStereo (block.getWritePointer (0), block.getWritePointer (1), block.getNumSamples());
    });
}
BENCHMARK (BM_ReverbSend)->Unit (benchmark::kMillisecond);

void BM_PlateReverbSend (benchmark::State& state)
{
    auto plate = std::make_unique<vxm::PlateReverb>();
    plate->prepare (sampleRate);

    renderSeconds (state, [&] (juce::AudioBuffer<float>& block)
    {
        plate->setParameters (1.5f, 0.7f, 0.02f, 12000.0f, 8000.0f);
        plate->process (block);
    });
}
BENCHMARK (BM_PlateReverbSend)->Unit (benchmark::kMillisecond);

void BM_LadderFilter (benchmark::State& state)
{
    vxm::ModLadderFilter<float> ladder;
    // The order is sample rate, largest block, channel count. Two channels are needed because
    // processSample is called below with channels 0 and 1.
    ladder.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    ladder.setMode (3);
    int clock = 0;

    renderSeconds (state, [&] (juce::AudioBuffer<float>& block)
    {
        auto* left = block.getWritePointer (0);
        auto* right = block.getWritePointer (1);

        for (int i = 0; i < block.getNumSamples(); ++i, ++clock)
        {
            // Cutoff, resonance and drive are modulated, so all three are set every sample.
            ladder.setCutoffFrequencyHz (sweep (clock, 200.0f, 8000.0f, 24000.0f));
            ladder.setResonance (0.6f);
            // Drive and cutoff sweep with different periods, 36000 and 24000 samples, so their
            // combination repeats only after 72000.
            ladder.setDrive (sweep (clock, 1.0f, 4.0f, 36000.0f));
            left[i] = ladder.processSample (left[i], 0);
            right[i] = ladder.processSample (right[i], 1);
        }
    });
}
BENCHMARK (BM_LadderFilter)->Unit (benchmark::kMillisecond);

// The whole send section: ladder and delay per sample, then the reverb on the
// reverb send and the plate on the plate send.
void BM_FilterAndAllSends (benchmark::State& state)
{
    vxm::ModLadderFilter<float> ladder;
    ladder.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    ladder.setMode (3);

    auto delay = std::make_unique<vxm::Delay>();
    delay->prepare (sampleRate, blockSize);
    delay->setPingPong (true);

    juce::Reverb reverb;
    reverb.setSampleRate (sampleRate);
    juce::Reverb::Parameters parameters;
    // Only the levels are set here. Room size, damping and width keep JUCE's defaults, unlike in
    // BM_ReverbSend.
    parameters.wetLevel = 1.0f;
    parameters.dryLevel = 0.0f;

    auto plate = std::make_unique<vxm::PlateReverb>();
    plate->prepare (sampleRate);

    // Allocated once, outside the timed loop, at the largest block length. After a short block the
    // tail still holds older samples, so everything below is limited to n.
    juce::AudioBuffer<float> reverbSend (2, blockSize), plateSend (2, blockSize);
    int clock = 0;

    renderSeconds (state, [&] (juce::AudioBuffer<float>& block)
    {
        const auto n = block.getNumSamples();
        plate->setParameters (1.5f, 0.7f, 0.02f, 12000.0f, 8000.0f);

        for (int i = 0; i < n; ++i, ++clock)
        {
            ladder.setCutoffFrequencyHz (sweep (clock, 200.0f, 8000.0f, 24000.0f));
            ladder.setResonance (0.6f);
            ladder.setDrive (sweep (clock, 1.0f, 4.0f, 36000.0f));
            const auto left = ladder.processSample (block.getSample (0, i), 0);
            const auto right = ladder.processSample (block.getSample (1, i), 1);

            delay->setFeedback (0.6f);
            // A fixed 0.25 seconds at 48 kHz, where BM_StereoDelaySend sweeps the time.
            delay->setDelay (12000);
            float wetLeft, wetRight;
            delay->processSample (left * 0.5f, right * 0.5f, wetLeft, wetRight);

            block.setSample (0, i, left + wetLeft);
            block.setSample (1, i, right + wetRight);
            // Both sends are taken from the filter's output before the delay is added, so the
            // echoes do not reach the reverb or the plate.
            reverbSend.setSample (0, i, left * 0.3f);
            reverbSend.setSample (1, i, right * 0.3f);
            plateSend.setSample (0, i, left * 0.3f);
            plateSend.setSample (1, i, right * 0.3f);
        }

        reverb.setParameters (parameters);
        reverb.processStereo (reverbSend.getWritePointer (0), reverbSend.getWritePointer (1), n);

        // The plate takes its length from the buffer, so it gets a view of n samples. In the last
        // block the full buffer would add 128 stale ones.
        juce::AudioBuffer<float> plateView (plateSend.getArrayOfWritePointers(), 2, 0, n);
        plate->process (plateView);

        // The returns are added last, on top of the filtered signal and its echoes already in the
        // block.
        for (int ch = 0; ch < 2; ++ch)
        {
            block.addFrom (ch, 0, reverbSend, ch, 0, n);
            block.addFrom (ch, 0, plateSend, ch, 0, n);
        }
    });
}
BENCHMARK (BM_FilterAndAllSends)->Unit (benchmark::kMillisecond);
} // namespace
