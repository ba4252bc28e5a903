// What the snapshot undo costs the message thread as the document grows: one
// snapshot after an edit, and one tick while nothing changed (which should
// cost next to nothing), at 1,000, 10,000 and 100,000 sample rows. A
// snapshot's cost should grow with the rows, not faster.

#include "plugin/PluginProcessor.h"
#include "plugin/VexmoreShared.h"

#include <benchmark/benchmark.h>

namespace
{
/** A processor whose sample list holds the given number of rows, put in
    place in one replacement as a loaded document would be. */
struct LargeDocument
{
    explicit LargeDocument (int numRows)
    {
        auto& controller = processor.getController();
        controller.getUndo().stopTimer();

        juce::ValueTree rows (vxm::IDs::SampleList);
        for (int i = 0; i < numRows; ++i)
            rows.appendChild (juce::ValueTree (vxm::IDs::Row)
                                  .setProperty (vxm::IDs::row_id, i + 1, nullptr)
                                  .setProperty (vxm::IDs::filename, "/nowhere/sample" + juce::String (i % 50) + ".wav", nullptr)
                                  .setProperty (vxm::IDs::tune, 0.0, nullptr),
                              nullptr);

        controller.getSampleListState().replaceState (rows);
        controller.getSampleListState().rebuildRowIndex();
        controller.getUndo().timerCallback(); // the first snapshot
    }

    juce::ScopedJuceInitialiser_GUI juce;
    VexmoreAudioProcessor processor;
};

void UndoSnapshotAfterAnEdit (benchmark::State& state)
{
    LargeDocument document ((int) state.range (0));
    auto& controller = document.processor.getController();
    double tune = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        tune = tune == 0.0 ? 1.0 : 0.0;
        controller.getSampleListState().setTune (0, tune);
        state.ResumeTiming();

        controller.getUndo().timerCallback();
    }

    state.counters["rows"] = (double) state.range (0);
}

void UndoTickWithoutAnEdit (benchmark::State& state)
{
    LargeDocument document ((int) state.range (0));
    auto& undo = document.processor.getController().getUndo();

    for (auto _ : state)
        undo.timerCallback();

    state.counters["rows"] = (double) state.range (0);
}
} // namespace

BENCHMARK (UndoSnapshotAfterAnEdit)->Arg (1000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond);
BENCHMARK (UndoTickWithoutAnEdit)->Arg (1000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMicrosecond);
