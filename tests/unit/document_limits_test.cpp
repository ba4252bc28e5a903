// Documents at the size limit, as the instrument writes them and as they come
// from outside: the writer holds every save within what the reader takes, so
// whatever the instrument saves near the limit, by any route, loads again
// unchanged. They run in the release tree: under the sanitizers, which check
// the same code on every smaller document and on the hostile shapes, JUCE's
// parsing of their thousand long sample paths takes 14 times as long.

#include "model/DocumentLimits.h"
#include "plugin/PluginProcessor.h"
#include "qlw/utility/XmlDocumentGuard.h"
#include "tests/common/DocumentRoutes.h"
#include "tests/common/FuzzInputs.h"
#include "tests/common/SettledLoads.h"
#include "tests/fuzz/RoundTripChecks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace
{
/** Every list but the samples at its row limit, and the matrix full, as
    the musician's own edits fill them. */
void fillEveryListButTheSamples (vxm::Controller& controller)
{
    const auto fill = [] (auto& list)
    {
        for (auto rows = list.getNumRows(); rows < vxm::ListStateBase::maxRows; ++rows)
        {
            list.addRow (-1);
            if (list.getNumRows() == rows)
                break;
        }
        EXPECT_EQ (list.getNumRows(), vxm::ListStateBase::maxRows);
    };
    fill (controller.getAmplitudeListState());
    fill (controller.getPitchListState());
    fill (controller.getFilterListState());
    fill (controller.getEffectListState());
    while (controller.getModulationState().getNumDestinations() < vxm::ModulationState::maxRows)
        controller.getModulationState().addDestination();
}

/** Paths of missing files `bytes` long (as the text holds them), one more
    in the first `longer` rows, each holding `marks` as they are written. */
std::function<std::string (int)> missingPaths (size_t bytes, const std::string& marks, int longer = 0)
{
    return [bytes, marks, longer] (int row)
    {
        const auto name = "/" + std::to_string (1000 + row) + ".wav";
        const auto length = bytes + (row < longer ? 1 : 0);
        auto path = "/missing/" + marks;
        path.append (length - path.size() - name.size(), 'p');
        return path + name;
    };
}

/** A document of 1,024 rows of missing files, their paths holding `marks`,
    `bytes` long on one line as a host state holds it. */
std::string missingRowsOfSize (const juce::String& oneLine, size_t bytes, const std::string& marks = {})
{
    constexpr int rows = vxm::ListStateBase::maxRows;
    const auto shortest = vxmtest::withSampleRows (oneLine, rows, missingPaths (40 + marks.size(), marks)).size();
    const auto pathBytes = 40 + marks.size() + (bytes - shortest) / rows;
    return vxmtest::withSampleRows (oneLine, rows, missingPaths (pathBytes, marks, (int) ((bytes - shortest) % rows)));
}

class DocumentLimitsTest : public vxmtest::DocumentRoutesTest
{
};

//==============================================================================
TEST_F (DocumentLimitsTest, TheLargestDocumentTheInstrumentWritesLoadsByEveryRoute)
{
    // Every list and the matrix at their limits, each sample under a long path.
    VexmoreAudioProcessor source;
    auto& controller = source.getController();
    juce::Array<juce::File> files;
    const auto folder = "/" + juce::String::repeatedString ("long folder name ", 100);
    for (int i = 0; i < vxm::ListStateBase::maxRows; ++i)
        files.add (juce::File (folder + juce::String (i) + ".wav"));
    controller.getSampleListState().addFiles (files);
    fillEveryListButTheSamples (controller);
    for (int i = 0; i < VexmoreAudioProcessor::numMacros; ++i)
        source.setMacroName (i, juce::String::repeatedString (vxmtest::emoji, 20));

    const auto text = source.getStateAsText();
    ASSERT_GT (text.getNumBytesAsUTF8(), (size_t) 2 << 20);

    juce::MemoryBlock state;
    source.getStateInformation (state);
    const auto file = scratch.file ("largest.xml");
    ASSERT_TRUE (file.replaceWithText (text));

    VexmoreAudioProcessor byText, byState, byFile;
    EXPECT_TRUE (byText.loadPresetText (text, true)) << byText.getLastLoadProblem();
    EXPECT_TRUE (byState.restoreHostState (state.getData(), (int) state.getSize())) << byState.getLastLoadProblem();
    EXPECT_TRUE (byFile.loadPresetFile (file)) << byFile.getLastLoadProblem();

    for (auto* loaded : { &byText, &byState, &byFile })
    {
        EXPECT_EQ (loaded->getController().getSampleListState().getNumRows(), vxm::ListStateBase::maxRows);
        EXPECT_EQ (loaded->getController().getModulationState().getNumDestinations(), vxm::ModulationState::maxRows);
        EXPECT_EQ (loaded->getMacroName (3), source.getMacroName (3));
    }
}

TEST_F (DocumentLimitsTest, AStateNearTheLimitSavedAsAPresetLoadsByEveryRoute)
{
    // The pitch and amplitude lists full, then a thousand samples under the
    // longest paths the document takes: a host state a little under the
    // limit, which laid out as a preset file is (some 26 bytes a row) over it.
    VexmoreAudioProcessor source;
    auto& controller = source.getController();
    while (controller.getPitchListState().getNumRows() < vxm::ListStateBase::maxRows)
        controller.getPitchListState().addRow (-1);
    while (controller.getAmplitudeListState().getNumRows() < vxm::ListStateBase::maxRows)
        controller.getAmplitudeListState().addRow (-1);

    auto& samples = controller.getSampleListState();
    const auto addSamples = [&samples] (int pathBytes)
    {
        juce::Array<juce::File> files;
        const auto folder = "/" + juce::String::repeatedString ("p", pathBytes) + "/";
        for (int i = 0; i < 1000; ++i)
            files.add (juce::File (folder + juce::String (1000 + i) + ".wav"));
        return samples.addFiles (files);
    };

    // The longest that fits, found by halving; each try that fits is taken back.
    int fits = 100, passes = 4090;
    while (passes - fits > 1)
    {
        const auto pathBytes = (fits + passes) / 2;
        (addSamples (pathBytes) ? fits : passes) = pathBytes;
        while (samples.getNumRows() > 0)
            samples.removeRow (samples.getNumRows() - 1);
    }
    ASSERT_TRUE (addSamples (fits));

    juce::MemoryBlock state;
    source.getStateInformation (state);
    ASSERT_LT (state.getSize(), vxm::DocumentLimits::bytes);
    ASSERT_GT (state.getSize(), vxm::DocumentLimits::bytes - 60000);
    ASSERT_GT (source.createStateXml (false)->toString().getNumBytesAsUTF8(), vxm::DocumentLimits::bytes)
        << "laid out, the document must be past the limit for this to show anything";

    VexmoreAudioProcessor loaded;
    ASSERT_TRUE (loaded.restoreHostState (state.getData(), (int) state.getSize())) << loaded.getLastLoadProblem();
    auto file = scratch.file ("near the limit.xml");
    ASSERT_TRUE (loaded.savePreset (file, false)) << loaded.getLastSaveProblem();
    EXPECT_LE (file.getSize(), (juce::int64) vxm::DocumentLimits::bytes);

    // The preset file's bytes by every route a document arrives by.
    juce::MemoryBlock saved;
    ASSERT_TRUE (file.loadFileAsData (saved));
    const std::string bytes (static_cast<const char*> (saved.getData()), saved.getSize());
    const auto expected = vxmtest::samplePathsOf (source);
    VexmoreAudioProcessor reader;
    for (const auto& route : vxmtest::routesInto (reader, scratch.file ("by route.xml")))
    {
        SCOPED_TRACE (route.name);
        EXPECT_TRUE (route.load (bytes)) << reader.getLastLoadProblem();
        EXPECT_EQ (vxmtest::samplePathsOf (reader), expected);
    }

    // And what the instrument hands the host, the undo history and preset text.
    juce::MemoryBlock written;
    loaded.getStateInformation (written);
    const std::pair<const char*, std::function<bool()>> ownTexts[] {
        { "host state", [&] { return reader.restoreHostState (written.getData(), (int) written.getSize()); } },
        { "preset text", [&] { return reader.loadPresetText (loaded.getStateAsText(), true); } },
        { "undo step", [&]
          {
              reader.restoreStateText (loaded.getStateTextWithoutParameters());
              return reader.getLastLoadProblem().isEmpty();
          } },
    };
    for (const auto& [name, load] : ownTexts)
    {
        SCOPED_TRACE (name);
        reader.loadPresetText (VexmoreAudioProcessor().getStateAsText(), true);
        EXPECT_TRUE (load()) << reader.getLastLoadProblem();
        EXPECT_EQ (vxmtest::samplePathsOf (reader), expected);
    }
}

TEST_F (DocumentLimitsTest, ADocumentNearTheLimitIsSavedByEveryRouteAsOneThatLoadsUnchanged)
{
    // A document is counted as the instrument would save it (a load mark on
    // every sample row, each character as the writer spells it) when it is
    // loaded and at every edit, and refused, with the reason, where that
    // count passes the limit: then every save loads again, marks and all.
    const auto blank = VexmoreAudioProcessor().getStateAsText();
    const auto oneLine = juce::parseXML (blank)->toString (juce::XmlElement::TextFormat().singleLine());
    const auto oldLimit = size_t (4) << 20;
    const auto asWritten = [] (const char* subject)
    {
        return juce::String (subject) + " would hold ";
    };
    // The count is quoted in bytes or megabytes, whichever tells it from the limit.
    const auto overTheLimit = [] (const juce::String& reason)
    {
        return reason.contains (" of text as the instrument saves it; at most ") && reason.endsWith (" can be loaded.");
    };

    // The musician's own: every other list filled to its row limit, then
    // samples under long paths added a batch at a time, until the batch that
    // would take the document past what a save may hold is refused whole,
    // with the reason.
    const auto addedByTheMusician = [&overTheLimit]
    {
        VexmoreAudioProcessor source;
        auto& controller = source.getController();
        fillEveryListButTheSamples (controller);

        auto& samples = controller.getSampleListState();
        const auto folder = "/" + juce::String::repeatedString ("long folder ", 330);
        for (int batch = 0; batch < 16; ++batch)
        {
            juce::Array<juce::File> files;
            for (int i = 0; i < 64; ++i)
                files.add (juce::File (folder + juce::String (1000 + batch * 64 + i) + ".wav"));

            const auto rows = samples.getNumRows();
            if (! samples.addFiles (files))
            {
                EXPECT_EQ (samples.getNumRows(), rows) << "a refused batch adds none of its rows";
                break;
            }
        }

        EXPECT_GT (samples.getNumRows(), 512);
        EXPECT_LT (samples.getNumRows(), vxm::ListStateBase::maxRows);
        const auto& refusal = controller.getDocumentBudget().getLastRefusal();
        EXPECT_TRUE (refusal.startsWith ("The project would hold ") && overTheLimit (refusal)) << refusal;

        for (int i = 0; i < 200; ++i)
            samples.setTune (i, i / 3.0);
        EXPECT_GE (controller.getDocumentBudget().getCount().bytes, source.countOfTheDocument().bytes);

        juce::MemoryBlock state;
        source.getStateInformation (state);
        size_t length = 0;
        const auto* text = qlw::XmlDocumentGuard::textOfBinaryState (state.getData(), (int) state.getSize(), length);
        return std::string (text, length);
    };

    struct Case
    {
        const char* shape;
        std::function<std::string()> text; // the host state's text
        juce::String refusal;              // the start of its reason, or empty where it loads
    };

    const auto missingRows = [&oneLine] (size_t bytes, const std::string& marks = {})
    {
        return [&oneLine, bytes, marks] { return missingRowsOfSize (oneLine, bytes, marks); };
    };
    const auto arrowsAndTabs = std::string (25, '>') + std::string (25, '\t');

    const Case cases[] {
        { "1,024 missing samples, saved by an earlier version just under its limit", missingRows (oldLimit - 100), {} },
        { "1,024 missing samples within a load mark each of the limit", missingRows (vxm::DocumentLimits::bytes - 15 * 1024 - 20000), {} },
        { "1,024 missing samples, the limit passed once each is marked", missingRows (vxm::DocumentLimits::bytes - 5000),
          asWritten ("The saved state") },
        { "paths of 25 raw > and 25 tabs each, within the limit once spelt as entities", missingRows (oldLimit - 200000, arrowsAndTabs), {} },
        { "paths of 25 raw > and 25 tabs each, near the limit", missingRows (oldLimit - 10000, arrowsAndTabs), asWritten ("The saved state") },
        { "paths of 50 raw > each, near the limit", missingRows (oldLimit - 10000, std::string (50, '>')), asWritten ("The saved state") },
        { "rows the musician adds up to the limits", addedByTheMusician, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shape);
        const auto text = c.text();
        ASSERT_LE (text.size(), vxm::DocumentLimits::bytes) << "within the limit as it comes";

        VexmoreAudioProcessor loaded;
        const auto before = vxmfuzz::documentOf (loaded);
        const auto state = vxmtest::hostStateOfBytes (text);
        const auto loads = loaded.restoreHostState (state.getData(), (int) state.getSize());

        if (c.refusal.isNotEmpty())
        {
            EXPECT_FALSE (loads);
            EXPECT_TRUE (loaded.getLastLoadProblem().startsWith (c.refusal) && overTheLimit (loaded.getLastLoadProblem()))
                << loaded.getLastLoadProblem();
            EXPECT_EQ (vxmfuzz::documentOf (loaded), before);
            continue;
        }

        ASSERT_TRUE (loads) << loaded.getLastLoadProblem();
        ASSERT_TRUE (vxmtest::settleSampleLoads());
        const auto& samples = loaded.getController().getSampleListState();
        EXPECT_TRUE (samples.getLoadError (samples.getNumRows() - 1));
        EXPECT_GE (loaded.getController().getDocumentBudget().getCount().bytes, loaded.countOfTheDocument().bytes);
        const auto expected = vxmfuzz::documentOf (loaded);

        // Every route the instrument writes the document by, read back.
        const auto file = scratch.file ("near the limit.xml");
        const std::pair<const char*, std::function<bool (VexmoreAudioProcessor&)>> routes[] {
            { "host state", [&] (VexmoreAudioProcessor& reader)
              {
                  juce::MemoryBlock saved;
                  loaded.getStateInformation (saved);
                  EXPECT_LE (saved.getSize(), vxm::DocumentLimits::bytes + 9);
                  return reader.restoreHostState (saved.getData(), (int) saved.getSize());
              } },
            { "preset file", [&] (VexmoreAudioProcessor& reader)
              {
                  auto saved = file;
                  EXPECT_TRUE (loaded.savePreset (saved, false)) << loaded.getLastSaveProblem();
                  return reader.loadPresetFile (saved);
              } },
            { "preset text", [&] (VexmoreAudioProcessor& reader) { return reader.loadPresetText (loaded.getStateAsText(), true); } },
            { "undo step", [&] (VexmoreAudioProcessor& reader)
              {
                  reader.restoreStateText (loaded.getStateTextWithoutParameters());
                  return reader.getLastLoadProblem().isEmpty();
              } },
        };

        for (const auto& [route, load] : routes)
        {
            SCOPED_TRACE (route);
            VexmoreAudioProcessor reader;
            EXPECT_TRUE (load (reader)) << reader.getLastLoadProblem();
            ASSERT_TRUE (vxmtest::settleSampleLoads());
            EXPECT_EQ (vxmfuzz::documentOf (reader), expected);
        }
    }
}

TEST_F (DocumentLimitsTest, WhatTheInstrumentSavesOfASeedNearTheLimitLoadsToTheSameDocument)
{
    // The round-trip fuzz target's seeds of a megabyte and more; the fuzz
    // regression test replays its other inputs under the sanitizers.
    vxmfuzz::RoundTripRig rig;
    vxmtest::expectEveryInputPasses ("round_trip", 5, [&] (const juce::MemoryBlock& bytes) { return rig.check (bytes.getData(), bytes.getSize()); },
                                     vxmtest::Inputs::theLargeSeeds);
}

} // namespace
