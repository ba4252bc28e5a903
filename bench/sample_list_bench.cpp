// What the sample list costs the message thread while the sample cache loads
// twenty long files, with the list on screen (it repaints every 15 ms until
// the last file is in) and hidden (it should cost next to nothing). The
// argument is 1 for shown, 0 for hidden and 2 for no list at all: the floor
// that the processor and this loop's own polling of the message queue cost.
// Reported: CPU of the message thread in milliseconds per load, and as a
// share of the wall time the load took.

#include "bench/BenchCosts.h"
#include "plugin/PluginProcessor.h"
#include "plugin/WindowManagerAtoms.h"
#include "qlw/layout/LayoutHelper.h"
#include "ui/lists/SampleList.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr int numFiles = 20;
constexpr int framesPerFile = 48000 * 30;

/** Twenty 30-second files, written once per run and deleted at exit. */
struct LongFiles
{
    LongFiles()
    {
        folder.createDirectory();
        juce::AudioBuffer<float> audio (2, framesPerFile);
        juce::Random random (7);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < framesPerFile; ++i)
                audio.setSample (channel, i, random.nextFloat() * 0.5f - 0.25f);

        juce::WavAudioFormat wav;
        for (int i = 0; i < numFiles; ++i)
        {
            const auto file = folder.getChildFile ("long" + juce::String (i) + ".wav");
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 16, {}, 0));
            if (writer != nullptr)
                writer->writeFromAudioSampleBuffer (audio, 0, framesPerFile);
            files.add (file);
        }
    }

    ~LongFiles() { folder.deleteRecursively(); }

    juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("vexmore-bench-samples", {}, false) };
    juce::Array<juce::File> files;
};

void SampleListWhileLoading (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const bool shown = state.range (0) == 1;
    const bool withList = state.range (0) != 2;

    if (shown && juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        state.SkipWithError ("no display");
        return;
    }

    vxm::internWindowManagerAtoms();
    static LongFiles longFiles;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;
    double cpuSeconds = 0.0, wallSeconds = 0.0;

    for (auto _ : state)
    {
        // A fresh processor and list each time; the last holder of the cache
        // lets it go, so every run loads the files anew.
        auto processor = std::make_unique<VexmoreAudioProcessor>();
        processor->loadSkinLayout ("Default");
        auto& controller = processor->getController();
        controller.getUndo().stopTimer();
        auto list = withList ? std::make_unique<vxm::SampleList> (&controller) : nullptr;

        if (list != nullptr)
        {
            list->setScale (1.0);
            list->setBounds (0, 0, 900, 600);
        }

        if (list != nullptr && shown)
        {
            list->addToDesktop (0);
            list->setVisible (true);
        }
        else if (list != nullptr)
        {
            list->setVisible (false);
        }

        juce::SharedResourcePointer<vxm::SampleCache> cache;
        const auto cpuStart = vxmbench::threadCpuSeconds();
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();

        controller.addSamples (longFiles.files);
        while (cache->isLoading())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

        cpuSeconds += vxmbench::threadCpuSeconds() - cpuStart;
        wallSeconds += (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;

        state.PauseTiming();
        list.reset();
        processor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        state.ResumeTiming();
    }

    state.counters["msg_cpu_ms"] = 1000.0 * cpuSeconds / (double) state.iterations();
    state.counters["msg_cpu_share"] = wallSeconds > 0.0 ? cpuSeconds / wallSeconds : 0.0;
}

// A project's sample list of as many rows as the argument, installed as the
// state loader installs it (the list replaced, then its row index rebuilt)
// over a list with selected rows. The time should grow with the rows and no
// faster: at 40,000 rows within forty times that of 2,000 (it was about
// eighty times when every added row was searched for from the top).
void SampleListInstall (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto numRows = (int) state.range (0);

    juce::ValueTree document (vxm::IDs::SampleList);
    for (int row = 0; row < numRows; ++row)
        document.appendChild (juce::ValueTree (vxm::IDs::Row, { { vxm::IDs::row_id, 50 + 51 * row },
                                                                 { vxm::IDs::filename, "/nonexistent/row.wav" } }),
                              nullptr);

    juce::Array<juce::File> fiveFiles;
    for (int i = 0; i < 5; ++i)
        fiveFiles.add (juce::File ("/nonexistent/row" + juce::String (i) + ".wav"));

    std::unique_ptr<VexmoreAudioProcessor> processor;

    for (auto _ : state)
    {
        state.PauseTiming();
        processor.reset();
        processor = std::make_unique<VexmoreAudioProcessor>();
        auto& controller = processor->getController();
        controller.getUndo().stopTimer();
        auto& list = controller.getSampleListState();
        list.addFiles (fiveFiles);
        controller.selectRow (1, vxm::SelectionModel::samples, false);
        controller.selectRow (3, vxm::SelectionModel::samples, false);
        const auto copy = document.createCopy();
        state.ResumeTiming();

        list.replaceState (copy);
        list.rebuildRowIndex();
    }

    if (processor != nullptr && processor->getController().getSampleListState().getNumRows() != numRows)
        state.SkipWithError ("the list lost rows");

    processor.reset();
    state.SetComplexityN (numRows);
}
} // namespace

BENCHMARK (SampleListWhileLoading)->Arg (1)->Arg (0)->Arg (2)->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (SampleListInstall)->Arg (2000)->Arg (40000)->Iterations (5)->Complexity (benchmark::oN)->Unit (benchmark::kMillisecond);
