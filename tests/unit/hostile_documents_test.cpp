// Documents from outside shaped to get past the checks in front of JUCE's
// parser or to stall the instrument: each is refused, through every way a
// document arrives, leaving the instrument as it was and saying why.

#include "plugin/PluginProcessor.h"
#include "plugin/VexmoreShared.h"
#include "tests/common/SampleFiles.h"



#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

namespace
{
juce::MemoryBlock hostStateOfText (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356); // copyXmlToBinary's magic
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}

/** The document with `rows` elements of the tag appended to the named list. */
juce::String withRows (const juce::String& document, const char* list, const char* tag, int rows)
{
    auto xml = juce::parseXML (document);
    auto* element = xml->getChildByName (list);
    if (element == nullptr)
        element = xml->createNewChildElement (list);

    // Prepended: appending walks the whole child list each time.
    for (int i = 0; i < rows; ++i)
    {
        auto* row = new juce::XmlElement (tag);
        row->setAttribute ("row_id", rows - i);
        element->prependChildElement (row);
    }

    return xml->toString();
}

/** The text with every `placeholder` replaced, in one pass: juce::String::replace
    copies the whole text once per match, gigabytes of copying for a few
    thousand values in a document of megabytes. */
juce::String withEach (const juce::String& text, std::string_view placeholder, const juce::String& replacement)
{
    const std::string_view from (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const std::string_view to (replacement.toRawUTF8(), replacement.getNumBytesAsUTF8());
    std::string out;
    out.reserve (from.size() + to.size());

    for (size_t start = 0;;)
    {
        const auto found = from.find (placeholder, start);
        out.append (from.substr (start, found - start));
        if (found == std::string_view::npos)
            break;
        out.append (to);
        start = found + placeholder.size();
    }

    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

/** The document with the text written as it is where the root's first
    attribute value was: JUCE's writer would spell a character outside ASCII
    as an entity, a hostile file need not. */
juce::String withRawText (const juce::String& document, const char* attribute, const juce::String& text)
{
    auto xml = juce::parseXML (document);
    xml->setAttribute (attribute, "@text@");
    return withEach (xml->toString(), "@text@", text);
}

/** The document with a row in the sample list whose attribute holds `text`. */
juce::String withSampleRow (const juce::String& document, const char* attribute, const juce::String& text)
{
    auto xml = juce::parseXML (document);
    xml->getChildByName ("SampleList")->createNewChildElement ("Row")->setAttribute (attribute, "@text@");
    return withEach (xml->toString(), "@text@", text);
}

/** The document with pitch rows of `count` settings, each holding `text` as it is written. */
juce::String withSettings (const juce::String& document, int rows, int count, const juce::String& text)
{
    auto xml = juce::parseXML (document);
    for (int r = 0; r < rows; ++r)
    {
        auto* row = xml->getChildByName ("PitchList")->createNewChildElement ("Row");
        for (int i = 0; i < count; ++i)
            row->setAttribute ("setting" + juce::String (i), "@text@");
    }
    return withEach (xml->toString(), "@text@", text);
}

const juce::String emoji = juce::String::fromUTF8 ("\xf0\x9f\x98\x80");

/** A DOCTYPE a bracket count leaves open, then elements nested `levels` deep. */
juce::String behindAnOpenDoctype (const juce::String& document, int levels)
{
    return "<!DOCTYPE vexmore [>"
           + document.fromFirstOccurrenceOf ("?>", false, false)
                 .replace ("</SampleList>", juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels)
                                                + "</SampleList>");
}

class HostileDocumentsTest : public ::testing::Test
{
protected:
    void TearDown() override { vxm::getContentFolder().deleteRecursively(); }

    juce::ScopedJuceInitialiser_GUI juce;
    vxmtest::ScratchFolder scratch;
};

//==============================================================================
TEST_F (HostileDocumentsTest, EveryShapeIsRefusedByEveryRouteWithItsReason)
{
    VexmoreAudioProcessor processor;
    processor.getController().getPitchListState().addRow (0);
    processor.getController().getModulationState().addDestination();
    const auto before = processor.getStateAsText();
    const auto param = before.fromFirstOccurrenceOf ("<PARAM id=\"arp_mode\"", true, false).upToFirstOccurrenceOf ("/>", true, false);
    ASSERT_TRUE (param.isNotEmpty());

    struct Case
    {
        const char* shape;
        juce::String text;
        const char* reason;
    };

    const Case cases[] = {
        { "1,000 levels behind a DOCTYPE left open", behindAnOpenDoctype (before, 1000), "declaration" },
        { "100,000 levels behind a DOCTYPE left open", behindAnOpenDoctype (before, 100000), "declaration" },
        { "a plain DOCTYPE", "<!DOCTYPE vexmore>" + before.fromFirstOccurrenceOf ("?>", false, false), "declaration" },
        { "an entity", "<!DOCTYPE vexmore [<!ENTITY e \"1\">]>" + before.fromFirstOccurrenceOf ("?>", false, false), "declaration" },
        { "a value named twice, once not finite",
          before.replace (param, "<PARAM id=\"arp_mode\" value=\"0.5\" value=\"nan\"/>"), "attribute twice" },
        { "a value named twice, both finite",
          before.replace (param, "<PARAM id=\"arp_mode\" value=\"0.5\" value=\"0.25\"/>"), "attribute twice" },
        { "one pitch row more than a list holds", withRows (before, "PitchList", "Row", vxm::ListStateBase::maxRows), "1025 rows" },
        { "one modulation row more than the limit", withRows (before, "Modulation", "Destination", vxm::ModulationState::maxRows),
          "129 modulation rows" },
        { "100,000 sample rows", withRows (before, "SampleList", "Row", 100000), "rows in one list" },
        { "100,000 modulation rows", withRows (before, "Modulation", "Destination", 100000), "modulation rows" },
        { "a macro name of a million emoji", withRawText (before, "macro1_name", juce::String::repeatedString (emoji, 1 << 20)),
          " holds 4198067 bytes of text; at most 4194304 bytes can be loaded." },
        { "a 10 MB ASCII macro name", withRawText (before, "macro1_name", juce::String::repeatedString ("n", 10 << 20)),
          " holds 10.0 MB of text; at most 4.0 MB can be loaded." },
        { "a 10 MB ASCII sample path", withSampleRow (before, "filename", "/" + juce::String::repeatedString ("p", 10 << 20)),
          " holds 10.0 MB of text; at most 4.0 MB can be loaded." },
        { "a macro name of 20,000 emoji", withRawText (before, "macro2_name", juce::String::repeatedString (emoji, 20000)),
          " holds a text of 78.1 KB in macro2_name; at most 16.0 KB can be loaded." },
        { "an unknown setting of 100 kB", withSampleRow (before, "note", juce::String::repeatedString ("n", 100000)),
          " holds a text of 97.7 KB in note; at most 16.0 KB can be loaded." },
        { "a macro name longer than the editor could show", withRawText (before, "macro3_name", juce::String::repeatedString (emoji, 300)),
          " holds a macro name of 300 characters; at most 255 can be loaded." },
        { "a sample path longer than the file system takes", withSampleRow (before, "filename", "/" + juce::String::repeatedString ("p", 5000)),
          " holds a sample path of 5001 bytes; at most 4095 can be loaded." },
        { "a quarter of a million entities in short values", withSettings (before, 11, 250, juce::String::repeatedString ("&amp;", 100)),
          " characters as entities (such as &amp;); at most 262144 can be loaded." },
        { "a few long values of entities", withSettings (before, 1, 6, juce::String::repeatedString ("&amp;", 3200)),
          " spells long texts as entities (such as &amp;), 293.0 MB of copying to read; at most 256.0 MB can be loaded." },
        { "a row of 300 settings", withSettings (before, 1, 300, "1"), " holds an element (Row) with 257 settings; at most 256 can be loaded." },
    };

    const auto routes = std::initializer_list<std::pair<const char*, std::function<bool (const juce::String&)>>> {
        { "preset text", [&] (const juce::String& text) { return processor.loadPresetText (text, true); } },
        { "host state", [&] (const juce::String& text) {
             const auto state = hostStateOfText (text);
             return processor.restoreHostState (state.getData(), (int) state.getSize());
         } },
        { "preset file", [&] (const juce::String& text) {
             const auto file = scratch.file ("hostile.xml");
             EXPECT_TRUE (file.replaceWithText (text));
             return processor.loadPresetFile (file);
         } },
    };

    for (const auto& c : cases)
    {
        for (const auto& [route, load] : routes)
        {
            SCOPED_TRACE (juce::String (c.shape) + " as " + route);
            EXPECT_FALSE (load (c.text));
            EXPECT_TRUE (processor.getLastLoadProblem().contains (c.reason)) << processor.getLastLoadProblem();
            EXPECT_EQ (processor.getStateAsText(), before);
        }
    }

    // At the limits, documents still load, and the reason goes with the refusal.
    const auto full = withRows (withRows (before, "PitchList", "Row", vxm::ListStateBase::maxRows - 1), "Modulation",
                                "Destination", vxm::ModulationState::maxRows - 1);
    EXPECT_TRUE (processor.loadPresetText (full, true));
    EXPECT_EQ (processor.getLastLoadProblem(), juce::String());
    EXPECT_EQ (processor.getController().getPitchListState().getNumRows(), vxm::ListStateBase::maxRows);
    EXPECT_EQ (processor.getController().getModulationState().getNumDestinations(), vxm::ModulationState::maxRows);
}

TEST_F (HostileDocumentsTest, TheLargestDocumentTheInstrumentWritesLoadsByEveryRoute)
{
    // Every list and the matrix at their limits, each sample under a long path.
    VexmoreAudioProcessor source;
    auto& controller = source.getController();
    juce::Array<juce::File> files;
    const auto folder = "/" + juce::String::repeatedString ("long folder name ", 100);
    for (int i = 0; i < vxm::ListStateBase::maxRows; ++i)
        files.add (juce::File (folder + juce::String (i) + ".wav"));
    controller.getSampleListState().addFiles (files);

    const auto fill = [] (auto& list)
    {
        while (list.getNumRows() < vxm::ListStateBase::maxRows)
            list.addRow (-1);
    };
    fill (controller.getAmplitudeListState());
    fill (controller.getPitchListState());
    fill (controller.getFilterListState());
    fill (controller.getEffectListState());
    while (controller.getModulationState().getNumDestinations() < vxm::ModulationState::maxRows)
        controller.getModulationState().addDestination();
    for (int i = 0; i < VexmoreAudioProcessor::numMacros; ++i)
        source.setMacroName (i, juce::String::repeatedString (emoji, 20));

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

TEST_F (HostileDocumentsTest, WhatALoadedDocumentHoldsIsWrittenSoThatItLoadsAgain)
{
    // Texts outside ASCII near the limits: a value of 16 kB of emoji in each
    // of 240 rows (unknown settings are kept), and sample paths in another
    // script, the paths spelt as entities as an earlier version wrote them. Spelt as entities they would come to more than twice
    // the size limit, and to far more entities than a document may hold.
    VexmoreAudioProcessor blank;
    const auto value = juce::String::repeatedString (emoji, 4095);
    const auto folder = "/" + juce::String::repeatedString (juce::String::fromUTF8 ("\xd0\xb6"), 1000) + "/";
    auto document = juce::parseXML (blank.getStateAsText());
    for (int i = 0; i < 240; ++i)
        document->getChildByName ("PitchList")->createNewChildElement ("Row")->setAttribute ("note", "@value@");
    for (int i = 0; i < 16; ++i)
        document->getChildByName ("SampleList")->createNewChildElement ("Row")->setAttribute ("filename", folder + juce::String (i) + ".wav");
    const auto text = withEach (document->toString(), "@value@", value);

    VexmoreAudioProcessor loaded;
    const auto state = hostStateOfText (text);
    ASSERT_TRUE (loaded.restoreHostState (state.getData(), (int) state.getSize())) << loaded.getLastLoadProblem();

    juce::MemoryBlock written;
    loaded.getStateInformation (written);
    auto file = scratch.file ("written.xml");
    ASSERT_TRUE (loaded.savePreset (file, false));
    EXPECT_LE (written.getSize(), state.getSize());

    VexmoreAudioProcessor byState, byFile, byText;
    EXPECT_TRUE (byState.restoreHostState (written.getData(), (int) written.getSize())) << byState.getLastLoadProblem();
    EXPECT_TRUE (byFile.loadPresetFile (file)) << byFile.getLastLoadProblem();
    EXPECT_TRUE (byText.loadPresetText (loaded.getStateAsText(), true)) << byText.getLastLoadProblem();

    for (auto* reloaded : { &byState, &byFile, &byText })
    {
        EXPECT_EQ (reloaded->getController().getPitchListState().getState().getChild (239)["note"].toString(), value);
        EXPECT_EQ (reloaded->getController().getSampleListState().getState().getChild (15)["filename"].toString(), folder + "15.wav");
    }
}

TEST_F (HostileDocumentsTest, EditsStopAtTheRowLimits)
{
    VexmoreAudioProcessor processor;
    auto& controller = processor.getController();
    auto& pitch = controller.getPitchListState();
    auto& samples = controller.getSampleListState();
    auto& modulation = controller.getModulationState();

    juce::Array<juce::File> files;
    for (int i = 0; i < vxm::ListStateBase::maxRows + 5; ++i)
        files.add (juce::File ("/nowhere/" + juce::String (i) + ".wav"));

    samples.addFiles (files);
    EXPECT_EQ (samples.getNumRows(), vxm::ListStateBase::maxRows);

    while (pitch.getNumRows() < vxm::ListStateBase::maxRows)
        pitch.addRow (-1);
    pitch.addRow (-1);
    pitch.duplicateRow (0, -1);
    EXPECT_EQ (pitch.getNumRows(), vxm::ListStateBase::maxRows);

    for (int i = 0; i <= vxm::ModulationState::maxRows; ++i)
        modulation.addDestination();
    EXPECT_EQ (modulation.getNumDestinations(), vxm::ModulationState::maxRows);
}

} // namespace
