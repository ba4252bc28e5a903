// The sample editor's costs: painting the waveform of 1 s, 60 s and 10-minute
// 48 kHz stereo samples at the full view and at a 1 % zoom (goal: under 16 ms
// for the 10-minute sample), building its min/max summary once, and the CPU an
// open sample editor takes while no note plays (the message thread's time over
// one second of its loop).

#include "model/Controller.h"
#include "plugin/PluginProcessor.h"
#include "ui/sample/SampleEditor.h"
#include "ui/sample/WaveformDisplay.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
std::shared_ptr<vxm::AudioData> makeLoadedSample (int seconds)
{
    auto data = std::make_shared<vxm::AudioData>();
    const int frames = seconds * 48000;
    data->buffer.setSize (2, frames);
    juce::Random random (seconds);
    for (int c = 0; c < 2; ++c)
    {
        auto* samples = data->buffer.getWritePointer (c);
        for (int i = 0; i < frames; ++i)
            samples[i] = (random.nextFloat() * 2.0f - 1.0f) * (float) std::sin (i * 1.0e-5);
    }
    data->sampleRate = 48000;
    data->id = 1;
    data->ready.store (true);
    return data;
}

// Arguments: seconds of sample, view width in per cent.
void WaveformPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VexmoreAudioProcessor processor;
    vxm::WaveformDisplay display (&processor.getController());
    display.setBounds (0, 0, 1000, 190);
    display.setAudioData (makeLoadedSample ((int) state.range (0)));
    const double width = (double) state.range (1) / 100.0;
    display.setViewWidth (width);
    display.setViewStart (0.5 - width / 2.0);

    juce::Image image (juce::Image::ARGB, 1000, 190, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        display.paint (g);
        benchmark::DoNotOptimize (image);
    }
}

void WaveformSummaryBuild (benchmark::State& state)
{
    const auto data = makeLoadedSample ((int) state.range (0));
    for (auto _ : state)
    {
        vxm::WaveformPeaks peaks;
        peaks.build (data->buffer);
        benchmark::DoNotOptimize (peaks);
    }
}

void SampleEditorIdle (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VexmoreAudioProcessor processor;
    auto& controller = processor.getController();
    const auto file = juce::File::createTempFile (".wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (makeLoadedSample (10)->buffer, 0, 480000);
    }
    controller.addSamples ({ file });
    juce::SharedResourcePointer<vxm::SampleCache> cache;
    while (cache->isLoading())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    controller.selectRow (0, vxm::SelectionModel::samples, true);

    vxm::SampleEditor editor (&controller);
    editor.setBounds (0, 0, 1000, 380);
    editor.setVisible (state.range (0) != 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    for (auto _ : state)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);

    file.deleteFile();
}
} // namespace

BENCHMARK (WaveformPaint)
    ->Args ({ 1, 100 })->Args ({ 1, 1 })
    ->Args ({ 60, 100 })->Args ({ 60, 1 })
    ->Args ({ 600, 100 })->Args ({ 600, 1 })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (WaveformSummaryBuild)->Arg (600)->Unit (benchmark::kMillisecond);
// CPU time per second of wall-clock time with no note playing: argument 0 is
// the processor with a hidden panel (the baseline), 1 the panel open on a row.
BENCHMARK (SampleEditorIdle)->Arg (0)->Arg (1)->Iterations (3)->Unit (benchmark::kMillisecond);
