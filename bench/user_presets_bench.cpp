// What a large user presets folder costs the message thread, 20,000 presets
// against none (the argument), each folder in a home of its own, left alone
// for a few seconds first as a musician's folder is:
//  - starting an instance: the processor's construction, which lists the folder.
//    Goal: the listing at most 50 ms at 20,000 presets;
//  - listing it again with nothing changed, as each editor opening asks, and
//    after a preset was saved into it;
//  - opening the editor: built and painted once into a picture, scale 0.666.
//    Goal: 200 ms whatever the folder holds;
//  - the presets menu: built as the list button builds it when clicked.
//    Goal: under 250 ms at 20,000 presets.
// CPU of the benchmark's thread; a table after the runs gives the least and the
// most of the runs against each goal.

#include "bench/BenchCosts.h"
#include "plugin/PluginProcessor.h"
#include "ui/PluginEditor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>

namespace
{
using vxmbench::threadCpuSeconds;

/** The least and the most of a figure's runs, in milliseconds, by name. */
std::map<std::string, std::pair<double, double>>& presetFigures()
{
    static std::map<std::string, std::pair<double, double>> table;
    return table;
}

void keep (const std::string& name, double milliseconds)
{
    auto& [least, most] = presetFigures().try_emplace (name, milliseconds, milliseconds).first->second;
    least = std::min (least, milliseconds);
    most = std::max (most, milliseconds);
}

/** A home whose user presets folder holds `count` presets, in place of the
    user's for as long as it lives. */
class ScratchPresets
{
public:
    explicit ScratchPresets (int count)
    {
        if (const auto* previous = std::getenv ("HOME"))
            previousHome = previous;

        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        const auto presets = presetsFolder();
        presets.createDirectory();
        for (int i = 0; i < count; ++i)
            presets.getChildFile ("Preset " + juce::String (i).paddedLeft ('0', 5) + ".xml")
                .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vexmore/>\n");

        // A folder changed in the last few seconds is listed at every asking.
        std::this_thread::sleep_for (std::chrono::milliseconds (3500));
    }

    ~ScratchPresets()
    {
        if (previousHome.has_value())
            setenv ("HOME", previousHome->c_str(), 1);
        else
            unsetenv ("HOME");
        home.deleteRecursively();
    }

    juce::File presetsFolder() const { return home.getChildFile (".config/quorlane/vexmore/User presets"); }

private:
    juce::File home { juce::File::createTempFile ("vexmore-presets-bench") };
    std::optional<std::string> previousHome;
};

std::string nameOf (const char* what, benchmark::State& state)
{
    return std::string (what) + " " + std::to_string (state.range (0));
}

//==============================================================================
void UserPresetsInstanceStart (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchPresets folder ((int) state.range (0));

    for (auto _ : state)
    {
        const auto start = threadCpuSeconds();
        auto processor = std::make_unique<VexmoreAudioProcessor>();
        const auto ms = (threadCpuSeconds() - start) * 1000.0;
        keep (nameOf ("start", state), ms);

        state.PauseTiming();
        if (processor->getNumUserPresets() != state.range (0))
            state.SkipWithError ("the presets were not all listed");
        processor.reset();
        state.ResumeTiming();
    }
}

/** Argument 1: 1 when a preset was saved into the folder since the last listing. */
void UserPresetsRefresh (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchPresets folder ((int) state.range (0));
    VexmoreAudioProcessor processor;
    const auto changed = state.range (1) != 0;
    const auto saved = folder.presetsFolder().getChildFile ("Saved.xml");

    for (auto _ : state)
    {
        state.PauseTiming();
        if (changed && ! (saved.exists() ? saved.deleteFile() : saved.replaceWithText ("<vexmore/>")))
            state.SkipWithError ("the folder could not be changed");
        state.ResumeTiming();

        const auto start = threadCpuSeconds();
        processor.refreshUserPresets();
        keep (nameOf (changed ? "refresh changed" : "refresh unchanged", state),
                     (threadCpuSeconds() - start) * 1000.0);
    }

    saved.deleteFile();
}

void UserPresetsEditorOpen (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchPresets folder ((int) state.range (0));
    VexmoreAudioProcessor processor;
    processor.setUiScale (0.666f);

    for (auto _ : state)
    {
        const auto start = threadCpuSeconds();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (picture);
        keep (nameOf ("editor", state), (threadCpuSeconds() - start) * 1000.0);

        state.PauseTiming();
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        state.ResumeTiming();
    }
}

void UserPresetsMenu (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchPresets folder ((int) state.range (0));
    VexmoreAudioProcessor processor;
    std::unique_ptr<VexmoreEditor> editor (dynamic_cast<VexmoreEditor*> (processor.createEditorIfNeeded()));
    auto& bar = dynamic_cast<VexmoreEditor::PresetsBar&> (editor->getChild ("presets"));

    for (auto _ : state)
    {
        const auto start = threadCpuSeconds();
        auto menu = bar.createPresetMenu();
        keep (nameOf ("menu", state), (threadCpuSeconds() - start) * 1000.0);

        state.PauseTiming();
        menu = {};
        state.ResumeTiming();
    }

    processor.editorBeingDeleted (editor.get());
}

void printUserPresetsTable()
{
    const auto& f = presetFigures();
    if (f.empty())
        return;

    std::printf ("\nA user presets folder of 20,000 presets against an empty one (least and most of the runs, thread CPU)\n");
    const struct
    {
        const char* what;
        const char* key;
        const char* goal;
    } rows[] {
        { "starting an instance", "start", "the listing at most 50 ms" },
        { "listing again, nothing changed", "refresh unchanged", "-" },
        { "listing again after a save", "refresh changed", "-" },
        { "opening the editor, first paint", "editor", "200 ms" },
        { "building the presets menu", "menu", "250 ms" },
    };

    for (const auto& row : rows)
    {
        const auto empty = f.find (std::string (row.key) + " 0");
        const auto full = f.find (std::string (row.key) + " 20000");
        if (empty == f.end() && full == f.end())
            continue;

        const auto range = [&] (auto found)
        {
            return found != f.end() ? juce::String (found->second.first, 2) + "-" + juce::String (found->second.second, 2)
                                    : juce::String ("-");
        };
        std::printf ("  %-34s empty %15s ms   20,000 %15s ms   (goal: %s)\n", row.what, range (empty).toRawUTF8(),
                     range (full).toRawUTF8(), row.goal);
    }
}

const vxmbench::Table userPresetsTable (printUserPresetsTable);
} // namespace

BENCHMARK (UserPresetsInstanceStart)->Arg (0)->Arg (20000)->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (UserPresetsRefresh)->ArgsProduct ({ { 0, 20000 }, { 0, 1 } })->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (UserPresetsEditorOpen)->Arg (0)->Arg (20000)->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (UserPresetsMenu)->Arg (0)->Arg (20000)->Iterations (5)->Unit (benchmark::kMillisecond);
