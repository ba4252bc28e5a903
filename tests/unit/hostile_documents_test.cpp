// Documents from outside shaped to get past the checks in front of JUCE's
// parser or to stall the instrument: each is refused, through every way a
// document arrives, leaving the instrument as it was and saying why.

#include "plugin/PluginProcessor.h"
#include "plugin/VexmoreShared.h"
#include "tests/common/SampleFiles.h"



#include <gtest/gtest.h>

#include <functional>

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
