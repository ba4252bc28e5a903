#pragma once

// Every way a document reaches the processor, each given the bytes it arrives
// as, and the documents the tests build to send by them: for the hostile
// documents' tests (under the sanitizers) and those of documents at the size
// limit (in the release tree).

#include "plugin/PluginProcessor.h"
#include "plugin/VexmoreShared.h"
#include "tests/common/SampleFiles.h"
#include "ui/shell/PresetCatalogue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vxmtest
{
/** A host state holding the bytes as its text, followed by the zero that ends
    it. The instrument counts only the text in the length; JUCE's
    copyXmlToBinary counts the zero too. */
inline juce::MemoryBlock hostStateOfBytes (const std::string& bytes, bool lengthCountsTheZero = false)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356); // copyXmlToBinary's magic
    out.writeInt ((int) bytes.size() + (lengthCountsTheZero ? 1 : 0));
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    out.flush();
    return block;
}

/** The bytes as the text of a string, as they are: JUCE keeps bytes that are
    no UTF-8 as they came, up to a zero byte. */
inline juce::String stringOfBytes (const std::string& bytes)
{
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

inline const juce::String emoji = juce::String::fromUTF8 ("\xf0\x9f\x98\x80");

/** A way a document reaches the processor, given as the bytes it arrives as. */
struct Route
{
    const char* name;
    std::function<bool (const std::string&)> load;
    bool takesStrings = false; // a string ends at a zero byte
    juce::File file;           // the file it reads the bytes from; none for text and host states
};

/** Every way a document arrives: preset text, an undo step, a host state in
    either length's form, a preset file opened, and the presets bar's user
    and factory presets. */
inline std::vector<Route> routesInto (VexmoreAudioProcessor& processor, const juce::File& presetFile)
{
    const auto hostState = [&processor] (bool lengthCountsTheZero)
    {
        return [&processor, lengthCountsTheZero] (const std::string& bytes)
        {
            const auto state = hostStateOfBytes (bytes, lengthCountsTheZero);
            return processor.restoreHostState (state.getData(), (int) state.getSize());
        };
    };

    const auto userPreset = processor.getUserPresetsFolder().getChildFile ("hostile.xml");
    const auto factoryPreset = vxm::getContentFolder().getChildFile ("Presets/Hostile/hostile.xml");

    return {
        { "preset text", [&processor] (const std::string& bytes) { return processor.loadPresetText (stringOfBytes (bytes), true); },
          true },
        { "undo step", [&processor] (const std::string& bytes)
          {
              // The reason must be this step's, not one an earlier load left.
              processor.loadPresetText (processor.getStateAsText(), false);
              processor.restoreStateText (stringOfBytes (bytes));
              return processor.getLastLoadProblem().isEmpty();
          },
          true },
        { "host state", hostState (false) },
        { "host state whose length counts its zero", hostState (true) },
        { "preset file", [&processor, presetFile] (const std::string& bytes)
          {
              EXPECT_TRUE (presetFile.replaceWithData (bytes.data(), bytes.size()));
              return processor.loadPresetFile (presetFile);
          },
          false, presetFile },
        { "user presets menu", [&processor, userPreset] (const std::string& bytes)
          {
              EXPECT_TRUE (userPreset.replaceWithData (bytes.data(), bytes.size()));
              processor.refreshUserPresets();
              return processor.loadListedPreset (processor.getUserPresetFile (processor.getUserPresetNames().indexOf ("hostile")));
          },
          false, userPreset },
        { "factory preset", [&processor, factoryPreset] (const std::string& bytes)
          {
              EXPECT_TRUE (factoryPreset.getParentDirectory().createDirectory());
              EXPECT_TRUE (factoryPreset.replaceWithData (bytes.data(), bytes.size()));
              vxm::PresetCatalogue catalogue;
              catalogue.scanFactoryPresets (vxm::getContentFolder());
              return processor.loadListedPreset (catalogue.getFactoryPresetFile (0, 0));
          },
          false, factoryPreset },
    };
}

/** The sample paths of a processor's rows, in order. */
inline juce::StringArray samplePathsOf (VexmoreAudioProcessor& processor)
{
    juce::StringArray paths;
    for (const auto& row : processor.getController().getSampleListState().getState())
        paths.add (row[vxm::IDs::filename].toString());
    return paths;
}

/** The document with `rows` sample rows as a musician's added files make
    them, each path `pathOf (row)`, written as the text holds it (so a path
    may hold characters the instrument would spell as entities). */
inline std::string withSampleRows (const juce::String& document, int rows, const std::function<std::string (int)>& pathOf)
{
    std::string text;
    for (int i = 0; i < rows; ++i)
        text += "<Row row_id=\"" + std::to_string (51 + 51 * i) + "\" filename=\"" + pathOf (i)
                + "\" follow_rule=\"0\" length=\"4\" loop_enable=\"0\" loop_length=\"1500\" loop_fade=\"0.0\" speed=\"1.0\""
                  " stretch_div=\"50.0\" colour=\"0\"/>";

    auto out = document.toStdString();
    const auto list = out.find ("<SampleList");
    const auto end = out.find ("/>", list);
    return out.replace (end, 2, ">" + text + "</SampleList>");
}

/** JUCE's GUI and a scratch folder around each test, and no factory preset
    left behind by the route that writes one into the content folder. */
class DocumentRoutesTest : public ::testing::Test
{
protected:
    void TearDown() override { vxm::getContentFolder().deleteRecursively(); }

    juce::ScopedJuceInitialiser_GUI juce;
    ScratchFolder scratch;
};

} // namespace vxmtest
