// Cost of the send chain and the global filter per second of audio, at 48 kHz
// in 256-sample blocks, on one core:
//  - the bare chain in the audio loop's order: per sample the ladder filter
//    (cutoff, resonance and drive set every sample, the cutoff following an
//    envelope), the delay (feedback and time set every sample), the master
//    gain and the limiter, the reverb and plate send samples; after the block
//    the reverb on its send buffer plus the output, then the plate on its own
//    plus the output with the reverb's return;
//  - the whole Player with 1, 4 and 8 voices, all three sends open (on the
//    step's effect row and by their parameters) and the ladder on, beside the
//    same Player with every send at 0 and the filter off. The send effects run
//    in both (closed, they process silence), so the difference is what the
//    filter and the open sends' mixing and signal add.
// "x_realtime" is how many seconds of audio one second of CPU renders; at exit
// a table sets the Player figures side by side with the bare chain (the least
// of repeated runs, with --benchmark_repetitions).

#include "bench/BenchCosts.h"
#include "bench/BenchPlayer.h"
#include "dsp/Delay.h"
#include "dsp/ModLadderFilter.h"
#include "dsp/PlateReverb.h"
#include "dsp/SafetyLimiter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace
{
using namespace vxmbench;

const Table sendTable ([]
{
    const auto* bare = findCost ("bare chain");

    if (bare == nullptr)
        return;

    std::printf ("\nSend chain and global filter, ms of CPU per second of audio (48 kHz, 256-sample blocks)\n");
    std::printf ("bare chain: %.2f ms (%.0f x real time)\n", *bare * 1000.0, 1.0 / *bare);
    std::printf ("voices  Player, sends+filter on  Player, all off  difference\n");

    for (const int voices : { 1, 4, 8 })
    {
        const auto* on = findCost ("player on " + std::to_string (voices));
        const auto* off = findCost ("player off " + std::to_string (voices));

        if (on != nullptr && off != nullptr)
            std::printf ("%6d  %24.2f  %15.2f  %10.2f\n", voices, *on * 1000.0, *off * 1000.0, (*on - *off) * 1000.0);
    }
});

/** Samples rendered per iteration: the Player's whole blocks of one second. */
constexpr int samplesPerIteration = blocksPerSecond * blockSize;

/** Runs `renderOneSecond` per iteration and records its cost. */
template <typename Work>
void measureSeconds (benchmark::State& state, const std::string& name, Work&& renderOneSecond)
{
    measure (state, name, renderRate, samplesPerIteration, renderOneSecond);
}

//==============================================================================
// The bare chain, fed with a second of tone and noise as the voices' sum.
void BM_SendChainBare (benchmark::State& state)
{
    const auto input = toneAndNoise (samplesPerIteration);

    vxm::ModLadderFilter<float> ladder;
    ladder.prepare ({ renderRate, (juce::uint32) blockSize, 2 });
    ladder.setMode (3); // LP24

    auto delay = std::make_unique<vxm::Delay>();
    delay->prepare (renderRate, blockSize);
    delay->setPingPong (true);

    vxm::SafetyLimiter limiter;
    limiter.prepare ((float) renderRate);
    limiter.setHoldTime (0.03f);
    limiter.setReleaseTime (0.15f);

    juce::Reverb reverb;
    reverb.setSampleRate (renderRate);
    juce::Reverb::Parameters reverbParameters;
    reverbParameters.wetLevel = 1.0f;
    reverbParameters.dryLevel = 0.0f;

    auto plate = std::make_unique<vxm::PlateReverb>();
    plate->prepare (renderRate);

    juce::AudioBuffer<float> output (2, blockSize), reverbSend (2, blockSize), plateSend (2, blockSize);
    constexpr float delaySend = 0.5f, reverbStepSend = 0.3f, plateStepSend = 0.3f, reverbLevel = 0.2f, plateLevel = 0.2f;
    constexpr float masterGain = 0.9f;
    int clock = 0;

    measureSeconds (state, "bare chain", [&]
    {
        for (int start = 0; start < samplesPerIteration; start += blockSize)
        {
            plate->setParameters (1.0f, 0.6f, 0.01f, 16000.0f, 12000.0f);
            auto* left = output.getWritePointer (0);
            auto* right = output.getWritePointer (1);

            for (int i = 0; i < blockSize; ++i, ++clock)
            {
                // A decaying envelope restarted every 1/16 note moves the cutoff.
                const auto envelope = std::exp (-(float) (clock % 6000) / 2000.0f);
                const auto note = juce::jlimit (0.0f, 140.0f, 60.0f + envelope * 0.4f * 140.0f);
                ladder.setCutoffFrequencyHz (juce::jlimit (20.0f, 22000.0f, std::exp (3.0f + 0.05f * note)));
                ladder.setResonance (0.4f);
                ladder.setDrive (2.0f);

                const auto sumLeft = ladder.processSample (input.getSample (0, start + i), 0);
                const auto sumRight = ladder.processSample (input.getSample (1, start + i), 1);

                delay->setFeedback (0.5f);
                delay->setDelay (11025);
                float delayedLeft, delayedRight;
                delay->processSample (sumLeft * delaySend, sumRight * delaySend, delayedLeft, delayedRight);

                const auto [outLeft, outRight] = limiter.processSample ((delayedLeft + sumLeft) * masterGain,
                                                                        (delayedRight + sumRight) * masterGain);
                left[i] = outLeft;
                right[i] = outRight;

                reverbSend.setSample (0, i, masterGain * sumLeft * reverbStepSend);
                reverbSend.setSample (1, i, masterGain * sumRight * reverbStepSend);
                plateSend.setSample (0, i, masterGain * sumLeft * plateStepSend);
                plateSend.setSample (1, i, masterGain * sumRight * plateStepSend);
            }

            reverb.setParameters (reverbParameters);

            for (int channel = 0; channel < 2; ++channel)
                reverbSend.addFrom (channel, 0, output, channel, 0, blockSize, reverbLevel);

            reverb.processStereo (reverbSend.getWritePointer (0), reverbSend.getWritePointer (1), blockSize);

            for (int channel = 0; channel < 2; ++channel)
            {
                output.addFrom (channel, 0, reverbSend, channel, 0, blockSize);
                plateSend.addFrom (channel, 0, output, channel, 0, blockSize, plateLevel);
            }

            plate->process (plateSend);

            for (int channel = 0; channel < 2; ++channel)
                output.addFrom (channel, 0, plateSend, channel, 0, blockSize);

            benchmark::DoNotOptimize (output.getReadPointer (0));
        }
    });
}

//==============================================================================
// The whole Player: a looping row, a note-on per voice at the start of each
// second and the key up at sample 100; the voices release over 0.95 s, so all
// of them sound through the second and are back in their pool before the next.
// Range 0: voices; range 1: 1 for the sends open and the ladder on, 0 for all off.
void BM_PlayerSendsAndFilter (benchmark::State& state)
{
    const int numVoices = (int) state.range (0);
    const bool effectsOn = state.range (1) != 0;

    BenchPlayer bench;
    bench.setValue ("auto_vexmore", 0.0f);
    bench.setValue ("safety_limit", 1.0f);

    if (effectsOn)
    {
        bench.setValue ("filter_type", 4.0f); // 24dB Low Pass
        bench.setValue ("filter_cutoff", 90.0f);
        bench.setValue ("filter_res", 0.4f);
        bench.setValue ("filter_drive", 1.0f);
        bench.setValue ("filter_env_source", 1.0f);
        bench.setValue ("filter_env_amount", 0.3f);
        bench.setValue ("delay_send", 20.0f);
        bench.setValue ("delay_time", 250.0f);
        bench.setValue ("reverb_send", 20.0f);
        bench.setValue ("plate_send", 20.0f);
    }
    else
    {
        for (const auto* id : { "delay_send", "reverb_send", "plate_send" })
            bench.setValue (id, 0.0f);

        bench.setValue ("filter_type", 0.0f);
    }

    bench.addSampleRow (bench.writeSample (toneAndNoise (2 * (int) renderRate)),
                        { { vxm::IDs::length, 32 }, { vxm::IDs::play_mode, 2 }, { vxm::IDs::loop_length, 1000 } });
    bench.addRow (bench.controller.getAmplitudeListState(), { { vxm::IDs::fixed_length, false }, { vxm::IDs::amp_attack, 0.001 },
                                                             { vxm::IDs::amp_decay, 0.1 }, { vxm::IDs::amp_sustain, 0.8 },
                                                             { vxm::IDs::amp_release, 0.95 } });
    bench.addRow (bench.controller.getEffectListState(),
                  effectsOn ? juce::NamedValueSet { { vxm::IDs::delay_send, 30.0 }, { vxm::IDs::reverb_send, 30.0 },
                                                    { vxm::IDs::plate_send, 30.0 } }
                            : juce::NamedValueSet {});
    bench.prepare();

    juce::MidiBuffer notes;

    for (int v = 0; v < numVoices; ++v)
        notes.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), v);

    notes.addEvent (juce::MidiMessage::noteOff (1, 60), 100);

    const juce::MidiBuffer empty;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::int64 position = 0;

    const auto renderSecond = [&]
    {
        for (int block = 0; block < blocksPerSecond; ++block)
        {
            buffer.clear();
            bench.player.setBpm (120.0);
            bench.player.process (buffer, block == 0 ? notes : empty, position, true);
            position += blockSize;
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    };

    // One second first, so the sends' tails are as full as they will be.
    renderSecond();

    if (bench.voicesSounding() != 0)
    {
        state.SkipWithError ("the voices of the first second did not finish");
        return;
    }

    measureSeconds (state, std::string ("player ") + (effectsOn ? "on " : "off ") + std::to_string (numVoices), renderSecond);
}
} // namespace

BENCHMARK (BM_SendChainBare)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlayerSendsAndFilter)->ArgsProduct ({ { 1, 4, 8 }, { 0, 1 } })->Unit (benchmark::kMillisecond);
