// Opening the editor window as a musician meets it: the window built on a real
// processor and painted once into a picture, at each UI scale (the argument is
// the scale in thousandths). Goal: under 300 ms.

#include "plugin/PluginProcessor.h"
#include "ui/PluginEditor.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
void EditorOpenAndFirstPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto scale = (float) state.range (0) / 1000.0f;
    VexmoreAudioProcessor processor;
    processor.setUiScale (scale);

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (picture);

        state.PauseTiming();
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (EditorOpenAndFirstPaint)->Arg (500)->Arg (666)->Arg (1000)->Unit (benchmark::kMillisecond);
