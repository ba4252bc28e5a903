// The document as hosts and preset files carry it: placeholders for sample
// paths, exported bundles, the master gain rule and documents we must refuse.

#include "plugin/PluginProcessor.h"
#include "model/DocumentLimits.h"
#include "plugin/VexmoreShared.h"
#include "tests/common/MessageLoop.h"
#include "qlw/utility/XmlDocumentGuard.h"
#include "tests/common/SampleFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

namespace
{
using vxmtest::ScratchFolder;

// Goes through the call a host makes, so tests built on it cover the binary wrapping as well as
// the document.
juce::MemoryBlock hostState (VexmoreAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// Reads the names as written, placeholders included. A row without the attribute gives an empty
// string and a document without a SampleList an empty array, so the indexes match the rows.
juce::StringArray storedFilenames (const juce::XmlElement& document)
{
    juce::StringArray names;
    if (auto* samples = document.getChildByName ("SampleList"))
        for (auto* row : samples->getChildIterator())
            names.add (row->getStringAttribute ("filename"));
    return names;
}

// The counterpart of storedFilenames for the live document, where placeholders have already been
// turned into full paths.
juce::StringArray memoryFilenames (VexmoreAudioProcessor& processor)
{
    juce::StringArray names;
    for (const auto& row : processor.getController().getSampleListState().getState())
        names.add (row[vxm::IDs::filename].toString());
    return names;
}

// Puts the level in the first sample and silence after it, so firstSampleOf can later tell which
// file a row or a copy really holds.
void writeSample (const juce::File& file, float level)
{
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> buffer (1, 64);
    buffer.clear();
    buffer.setSample (0, 0, level);
    // A failed ASSERT leaves this helper only, not the test that called it. It also needs the
    // function to return void.
    ASSERT_TRUE (vxmtest::writeSampleFile (file, vxmtest::SampleFormat::wav16, buffer, 44100.0));
}

// Returns -1 when no reader can be made, a value that none of the written levels uses, so an
// unreadable file cannot pass for a sample.
float firstSampleOf (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return -1.0f;
    juce::AudioBuffer<float> buffer (1, 1);
    reader->read (&buffer, 0, 1, 0, true, true);
    return buffer.getSample (0, 0);
}

/** Rows pointing at the given paths, added as a user would add them. */
void pointRowsAt (VexmoreAudioProcessor& processor, const juce::StringArray& paths)
{
    // Going through juce::File tidies the spelling of a path. A test that needs an odd spelling
    // therefore sets the property on the row afterwards.
    juce::Array<juce::File> files;
    for (const auto& path : paths)
        files.add (juce::File (path));
    processor.getController().getSampleListState().addFiles (files);
}

/** Asks the sample cache for every row's file, as a loaded document does, and
    waits until each has loaded or been marked as failed. */
void loadRowSamples (VexmoreAudioProcessor& processor)
{
    auto& controller = processor.getController();
    // Asked for before the wait begins, or a cache that had not started yet would look finished.
    controller.requestSamples (controller.getSampleListState().getState());
    // JUCE keeps one object per type for all such pointers, so this waits on the cache that any
    // other holder in the process uses.
    juce::SharedResourcePointer<vxm::SampleCache> cache;
    EXPECT_TRUE (vxmtest::waitFor ([&cache] { return ! cache->isLoading(); }));
    vxmtest::runPendingMessages(); // the failure marks follow the cache's broadcast
}

/** A host state as copyXmlToBinary makes it, from document text given as raw bytes. */
juce::MemoryBlock hostStateOfBytes (const std::string& bytes)
{
    // Built by hand instead of from an XmlElement, because the tests need byte sequences and
    // depths that must not pass through a parser or a string class on the way.
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356); // "VC2!"
    // The length leaves out the closing zero written below. A three byte text gives a block of 4 +
    // 4 + 3 + 1 = 12 bytes.
    out.writeInt ((int) bytes.size());
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    // The stream reserves more room than it has used. Flushing trims the block to what was
    // written, so its size is right when it is returned.
    out.flush();
    return block;
}

class HostStateTest : public ::testing::Test
{
protected:
    // TearDown runs before the members are destroyed, so JUCE is still initialised while the
    // folder is removed. Each test starts without what the one before it left there.
    void TearDown() override { vxm::getContentFolder().deleteRecursively(); }

    // Declared first, so it is built before the other members and destroyed after them.
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchFolder scratch;
    const juce::File factorySamples = VexmoreAudioProcessor::getFactorySampleFolder();
};

//==============================================================================
TEST_F (HostStateTest, SamplePathsAreStoredWithPlaceholders)
{
    const auto inFactory = factorySamples.getChildFile ("Drums/kick.wav").getFullPathName();
    const auto elsewhere = scratch.file ("mine/snare.wav").getFullPathName();
    // Starts with the same text as the factory folder but is not inside it.
    const auto lookalike = factorySamples.getFullPathName() + "Extra/hat.wav";

    VexmoreAudioProcessor processor;
    pointRowsAt (processor, { inFactory, elsewhere, lookalike });
    // A row with no filename property at all, which reads as an empty string. In an export even
    // this gets the bundle's prefix, with nothing behind it.
    processor.getController().getSampleListState().getState().appendChild (juce::ValueTree (vxm::IDs::Row), nullptr);

    // A host state keeps a path outside the factory folder in full. An export keeps only its file
    // name, so mine/snare.wav becomes snare.wav below the preset's placeholder.
    struct Case { bool exported; juce::StringArray expected; };
    const Case cases[] = {
        { false, { "{{sample_folder}}/Drums/kick.wav", elsewhere, lookalike, "" } },
        { true, { "{{sample_folder}}/Drums/kick.wav", "{{preset_location}}/snare.wav",
                  "{{preset_location}}/hat.wav", "{{preset_location}}/" } },
    };

    for (const auto& c : cases)
    {
        auto document = processor.createStateXml (c.exported);
        EXPECT_EQ (storedFilenames (*document), c.expected) << (c.exported ? "export" : "host state");
    }

    // In memory the full paths stay.
    EXPECT_EQ (memoryFilenames (processor)[0], inFactory);

    // A host state comes back with full paths below this user's content folder.
    auto state = hostState (processor);
    VexmoreAudioProcessor restored;
    // Restored into a second processor, so the paths must come from the state and not from rows
    // already in memory.
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (memoryFilenames (restored), (juce::StringArray { inFactory, elsewhere, lookalike, "" }));
}

TEST_F (HostStateTest, HostStateRoundTripsTheWholeDocument)
{
    VexmoreAudioProcessor processor;
    auto& controller = processor.getController();
    pointRowsAt (processor, { scratch.file ("a.wav").getFullPathName(), scratch.file ("b.wav").getFullPathName() });
    // Something is changed in each list, in the modulation, in a parameter and in a macro name, so
    // a part that the state dropped would alter the text compared below.
    controller.getSampleListState().setPlayMode (1, 3);
    controller.getAmplitudeListState().addRow (0);
    controller.getPitchListState().addRow (0);
    controller.getFilterListState().addRow (0);
    controller.getEffectListState().addRow (0);
    // setProperty returns the tree itself, so the destination is complete before it is appended.
    controller.getModulationState().getState().appendChild (juce::ValueTree (vxm::IDs::Destination)
                                                                .setProperty (vxm::IDs::type, 1, nullptr)
                                                                .setProperty (vxm::IDs::dest_id, 4, nullptr),
                                                            nullptr);
    processor.getParameterState().getParameter ("gain")->setValueNotifyingHost (0.25f);
    processor.setMacroName (2, "Crunch");

    const auto text = processor.getStateAsText();
    auto state = hostState (processor);

    // A fresh processor starts from its own defaults, so a value that was not stored cannot match
    // by being left over.
    VexmoreAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.getStateAsText(), text);
    EXPECT_EQ (restored.getMacroName (2), "Crunch");
    EXPECT_EQ (restored.getController().getSampleListState().getNumRows(), 2);
}

//==============================================================================
TEST_F (HostStateTest, BadDocumentsChangeNothing)
{
    VexmoreAudioProcessor processor;
    pointRowsAt (processor, { scratch.file ("keep.wav").getFullPathName() });
    processor.setMacroName (0, "Keep");
    const auto before = processor.getStateAsText();

    const juce::String goodText = before;
    // The first two and the last do not parse. The other two are well formed XML and have to be
    // refused for what they contain.
    const juce::String texts[] = {
        goodText.substring (0, goodText.length() / 2),                 // truncated
        "not xml at all",
        goodText.replace ("<vexmore", "<other").replace ("</vexmore>", "</other>"), // wrong root
        "<vexmore><PitchList/></vexmore>",                              // no sample list
        "",
    };

    for (const auto& text : texts)
    {
        EXPECT_FALSE (processor.loadPresetText (text, true));
        EXPECT_EQ (processor.getStateAsText(), before);

        juce::MemoryBlock block;
        // Texts that parse are wrapped as a host would hold them, so their refusal comes from the
        // document. The rest go in raw, without the header, and so test the wrapper; the empty
        // text gives a block of no bytes.
        if (auto xml = juce::parseXML (text))
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
        else
            block.append (text.toRawUTF8(), text.getNumBytesAsUTF8());

        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (processor.getStateAsText(), before);
    }

    // Wrong types from a hand-edited file load without harm.
    const auto odd = goodText.replace ("edit_plate=\"0\"", "edit_plate=\"banana\"");
    // The counterpart of the cases above: one attribute of the wrong type is no reason to refuse a
    // whole document.
    EXPECT_TRUE (processor.loadPresetText (odd, true));
}

TEST_F (HostStateTest, PresetKeepsTheMasterGainButAHostRestoresIt)
{
    VexmoreAudioProcessor processor;
    auto* gain = processor.getParameterState().getParameter ("gain");

    gain->setValueNotifyingHost (0.9f);
    const auto loud = processor.getStateAsText();
    auto loudState = hostState (processor);

    gain->setValueNotifyingHost (0.2f);
    // The saved text says 0.9 and the gain stands at 0.2. Opening it as a preset leaves 0.2, and
    // the host state with the same content then brings back 0.9.
    ASSERT_TRUE (processor.loadPresetText (loud, true));
    EXPECT_NEAR (gain->getValue(), 0.2f, 1.0e-3f);

    processor.setStateInformation (loudState.getData(), (int) loudState.getSize());
    EXPECT_NEAR (gain->getValue(), 0.9f, 1.0e-3f);
}

//==============================================================================
TEST_F (HostStateTest, ExportedBundleCarriesEverySampleUnderItsOwnName)
{
    // Two different samples with one file name, and one factory sample.
    const auto first = scratch.file ("one/kick.wav");
    const auto second = scratch.file ("two/kick.wav");
    const auto factory = factorySamples.getChildFile ("kick.wav");
    // Three different levels, since two of the files share a name and could not be told apart by
    // path once copied.
    writeSample (first, 0.25f);
    writeSample (second, 0.5f);
    writeSample (factory, 0.75f);

    VexmoreAudioProcessor processor;
    pointRowsAt (processor, { first.getFullPathName(), second.getFullPathName(), factory.getFullPathName(),
                              scratch.file ("gone/missing.wav").getFullPathName() });
    // Must come before the export, which leaves out rows marked as failed. The fourth row's file
    // does not exist and gets its mark here.
    loadRowSamples (processor);
    processor.setPresetName ("Twins");

    // A folder name with characters that mean something in XML.
    auto chosen = scratch.file ("Tom & \"Jerry\" <live>/Twins.xml");
    chosen.getParentDirectory().createDirectory();
    // The argument is changed by the call: Twins.xml comes back as Twins.vxmpreset/Twins.xml, the
    // place where the document was really written. That is why chosen is not const.
    ASSERT_TRUE (processor.savePreset (chosen, true));

    const auto bundle = scratch.file ("Tom & \"Jerry\" <live>/Twins.vxmpreset");
    EXPECT_EQ (chosen, bundle.getChildFile ("Twins.xml"));
    ASSERT_TRUE (chosen.existsAsFile());
    EXPECT_TRUE (chosen.loadFileAsString().startsWith ("<!--"));
    EXPECT_TRUE (bundle.getChildFile ("samples/kick.wav").existsAsFile());
    // The second kick.wav gets a number before its extension, so it neither overwrites the first
    // nor makes both rows share one copy.
    EXPECT_TRUE (bundle.getChildFile ("samples/kick (2).wav").existsAsFile());
    // Four rows give two files: the factory sample stays a placeholder and the missing one has
    // nothing to copy.
    EXPECT_EQ (bundle.getChildFile ("samples").getNumberOfChildFiles (juce::File::findFiles), 2);

    // Moved elsewhere and opened: every row plays its own sample.
    const auto moved = scratch.file ("elsewhere/Twins.vxmpreset");
    moved.getParentDirectory().createDirectory();
    // Moved, not copied, so the old location no longer exists and a full path stored by mistake
    // would lead nowhere.
    ASSERT_TRUE (bundle.moveFileTo (moved));

    VexmoreAudioProcessor other;
    ASSERT_TRUE (other.loadPresetFile (moved.getChildFile ("Twins.xml")));
    const auto paths = memoryFilenames (other);
    // The row of the missing sample is kept although its file was not exported, so the document
    // still has four rows.
    ASSERT_EQ (paths.size(), 4);
    EXPECT_FLOAT_EQ (firstSampleOf (juce::File (paths[0])), 0.25f);
    EXPECT_FLOAT_EQ (firstSampleOf (juce::File (paths[1])), 0.5f);
    // The factory row finds its way by the other placeholder and leads to this user's factory
    // folder, not into the bundle.
    EXPECT_EQ (paths[2], factory.getFullPathName());
    EXPECT_TRUE (juce::File (paths[0]).isAChildOf (moved));
    EXPECT_EQ (other.getPresetName(), "Twins");
    EXPECT_EQ (other.getPresetCategory(), "User");
    EXPECT_FALSE (other.isStateDirty());
}

TEST_F (HostStateTest, BundlePathsCannotClimbOutOfTheBundle)
{
    const auto preset = scratch.file ("Sneaky.vxmpreset/Sneaky.xml");
    preset.getParentDirectory().createDirectory();
    // One path tries to leave through parent folders and the other is ordinary. The document has
    // to load with both rows, the first kept below the samples folder.
    preset.replaceWithText ("<vexmore><SampleList>"
                            "<Row row_id=\"50\" filename=\"{{preset_location}}/../../../etc/passwd\"/>"
                            "<Row row_id=\"101\" filename=\"{{preset_location}}/fine.wav\"/>"
                            "</SampleList></vexmore>");

    VexmoreAudioProcessor processor;
    ASSERT_TRUE (processor.loadPresetFile (preset));
    const auto samples = preset.getParentDirectory().getChildFile ("samples");
    // juce::File resolves the parent steps before the comparison, so a path that only begins with
    // the right folder would still fail.
    for (const auto& path : memoryFilenames (processor))
        EXPECT_TRUE (juce::File (path).isAChildOf (samples)) << path;
}

TEST_F (HostStateTest, FailedSampleCopyFailsTheExport)
{
    const auto sample = scratch.file ("in/loop.wav");
    writeSample (sample, 0.5f);

    VexmoreAudioProcessor processor;
    pointRowsAt (processor, { sample.getFullPathName() });
    loadRowSamples (processor);

    // Something that is not a file already stands where the copy must go.
    scratch.file ("out/Broken.vxmpreset/samples/loop.wav/taken.txt").create();
    // This choice leads to Broken.vxmpreset, where samples/loop.wav is now a folder, because a
    // file has just been created inside it.
    auto chosen = scratch.file ("out/Broken.xml");
    EXPECT_FALSE (processor.savePreset (chosen, true));

    auto plain = scratch.file ("out/Plain.xml");
    // A plain save writes no bundle and copies nothing, so it works with the same rows. It leaves
    // the chosen path as it was and stores the sample's full path.
    EXPECT_TRUE (processor.savePreset (plain, false));
    EXPECT_EQ (plain, scratch.file ("out/Plain.xml"));
    auto reread = juce::parseXML (plain);
    ASSERT_NE (reread, nullptr);
    EXPECT_EQ (storedFilenames (*reread)[0], sample.getFullPathName());
}

TEST_F (HostStateTest, ExportCarriesOnlyTheSamplesTheDocumentPlays)
{
    const auto played = scratch.file ("in/played.wav");
    const auto marked = scratch.file ("in/marked.wav");
    const auto privateText = scratch.file ("in/private.txt");
    const auto pipe = scratch.file ("in/pipe.wav");
    writeSample (played, 0.5f);
    writeSample (marked, 0.5f);
    privateText.replaceWithText ("not for sharing");
    // Opening a pipe to read waits for a writer, and here there is none. Code that tried to load
    // or copy it would hang instead of failing.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    VexmoreAudioProcessor processor;
    // The order matters, as the fifth row is picked by index 4 below. /dev/zero has no end, so
    // reading it through would never finish.
    pointRowsAt (processor, { played.getFullPathName(), privateText.getFullPathName(), pipe.getFullPathName(),
                              "/dev/zero", marked.getFullPathName() });
    loadRowSamples (processor);

    // A row the document marks as failed is not played, whatever its file holds.
    processor.getController().getSampleListState().getState().getChild (4).setProperty (vxm::IDs::load_error, true, nullptr);

    auto chosen = scratch.file ("out/Shared.xml");
    ASSERT_TRUE (processor.savePreset (chosen, true));

    const auto samples = scratch.file ("out/Shared.vxmpreset/samples");
    EXPECT_TRUE (samples.getChildFile ("played.wav").existsAsFile());
    // Folders are counted too, so nothing may be left behind for the four rows that were passed
    // over, not even an empty folder.
    EXPECT_EQ (samples.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (HostStateTest, FactorySamplePathsRoundTripHoweverTheyAreSpelt)
{
    const auto kick = factorySamples.getChildFile ("drums/kick.wav");
    const auto samplesPath = factorySamples.getFullPathName();
    const auto contentPath = factorySamples.getParentDirectory().getFullPathName();

    struct Case { juce::String spelt; };
    // Doubled slashes and a step down and up again all name the same file, so each spelling must
    // be stored as drums/kick.wav below the placeholder.
    const Case cases[] = {
        { samplesPath + "/drums/kick.wav" },
        { contentPath + "//Samples/drums/kick.wav" },
        { samplesPath + "//drums//kick.wav" },
        { samplesPath + "/drums/../drums/kick.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.spelt);
        // Set as a hand-edited or older document holds it, not as juce::File spells it.
        VexmoreAudioProcessor processor;
        pointRowsAt (processor, { "/placeholder.wav" });
        processor.getController().getSampleListState().getState().getChild (0).setProperty (vxm::IDs::filename, c.spelt, nullptr);

        // Factory samples are stored the same way in an export and in a host state: they are not
        // copied into a bundle.
        for (const bool exported : { false, true })
        {
            auto document = processor.createStateXml (exported);
            EXPECT_EQ (storedFilenames (*document)[0], "{{sample_folder}}/drums/kick.wav");

            VexmoreAudioProcessor reloaded;
            ASSERT_TRUE (reloaded.loadStateXml (*document));
            // What comes back is the tidy full path, not the spelling the row was given.
            EXPECT_EQ (memoryFilenames (reloaded)[0], kick.getFullPathName());
        }
    }
}

TEST_F (HostStateTest, APathIsInTheFactoryFolderExactlyWhenJuceFileSaysItIs)
{
    const auto samplesPath = factorySamples.getFullPathName();
    const auto contentPath = factorySamples.getParentDirectory().getFullPathName();
    // What is left of the content path once the home folder is cut off its front. With a home of
    // /h and content in /h/c/d this is /c/d, which allows the spelling with a tilde below.
    const auto homeToContent = contentPath.fromFirstOccurrenceOf (
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName(), false, false);
    ASSERT_TRUE (homeToContent.isNotEmpty()) << "the content folder is below the home folder";

    struct Case { juce::String spelt; bool inside; };
    // The samples folder itself is not inside, however it is spelt, yet a path ending in a dot or
    // two dots after it counts as inside. Letter case matters, and so does a doubled slash at the
    // very front.
    const Case cases[] = {
        { samplesPath + "/drums/kick.wav", true },
        { samplesPath + "/./drums/kick.wav", true },
        { samplesPath + "/drums/", true },
        { samplesPath + "/drums/kick.wav/", true },
        { samplesPath + "/.", true },
        { samplesPath + "/..", true },
        // Three hundred levels down: read once, not once a level.
        { samplesPath + "/" + juce::String::repeatedString ("deep/", 300) + "kick.wav", true },
        { "~" + homeToContent + "/Samples/drums/kick.wav", true },
        { contentPath + "/Other/../Samples/kick.wav", true },
        { samplesPath, false },
        { samplesPath + "/", false },
        { samplesPath + "//", false },
        { samplesPath + "/../Samples", false },
        { samplesPath + "Extra/hat.wav", false },
        { samplesPath + "/../SamplesExtra/hat.wav", false },
        { contentPath + "/samples/kick.wav", false },
        { "/" + samplesPath + "/kick.wav", false },
        { "/", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.spelt);
        // Each case is as juce::File::isAChildOf answers it.
        ASSERT_EQ (juce::File (c.spelt).isAChildOf (factorySamples), c.inside);

        VexmoreAudioProcessor processor;
        pointRowsAt (processor, { "/placeholder.wav" });
        processor.getController().getSampleListState().getState().getChild (0).setProperty (vxm::IDs::filename, c.spelt, nullptr);

        // The expected text is built with juce::File's own relative path, so the writer is held to
        // JUCE's reading of each spelling and not to one worked out by hand.
        const auto inFactory = "{{sample_folder}}/" + juce::File (c.spelt).getRelativePathFrom (factorySamples);
        // Outside the factory folder a host state keeps the path letter for letter, untidied.
        EXPECT_EQ (storedFilenames (*processor.createStateXml (false))[0], c.inside ? inFactory : c.spelt);
        const auto exported = storedFilenames (*processor.createStateXml (true))[0];
        EXPECT_TRUE (c.inside ? exported == inFactory : exported.startsWith ("{{preset_location}}/")) << exported;
    }
}

TEST_F (HostStateTest, HostStatesThatAreNotWellFormedUtf8AreRefused)
{
    VexmoreAudioProcessor processor;
    // The word marks a place in the written document where a case can put its own bytes inside an
    // attribute.
    processor.setMacroName (0, "MARK");
    const auto text = processor.createStateXml (false)->toString (juce::XmlElement::TextFormat().singleLine());
    // A std::string from here on, because the cases put bytes that are not valid text at exact
    // positions.
    const auto marked = text.toStdString();
    const auto at = marked.find ("MARK");
    // Each replacement below works at this position, so without it there is nothing to test.
    ASSERT_NE (at, std::string::npos);

    const auto withName = [&] (const std::string& name) { return std::string (marked).replace (at, 4, name); };
    const auto withElement = [&] (const std::string& bytes)
    {
        auto document = std::string (marked);
        // Replaces the seven characters of the first PARAM tag's opening, space included. The
        // bytes take the place of the R, which puts them in an element name instead of a value.
        return document.replace (document.find ("<PARAM "), 7, "<P" + bytes + "AM ");
    };

    struct Case { const char* what; std::string document; };
    // Each case breaks one rule of UTF-8. All but the first and last sit in the macro name; the
    // last follows the closing tag, so the text ends in the middle of a character.
    const Case refused[] = {
        { "overlong element name", withElement ("\xC0\xAD") },
        { "overlong two bytes", withName ("\xC1\xBF") },
        { "overlong three bytes", withName ("\xE0\x80\xAF") },
        { "overlong four bytes", withName ("\xF0\x80\x80\xAF") },
        { "surrogate", withName ("\xED\xA0\x80") },
        { "low surrogate", withName ("\xED\xBF\xBF") },
        { "above U+10FFFF", withName ("\xF4\x90\x80\x80") },
        { "lead byte F5", withName ("\xF5\x80\x80\x80") },
        { "lead byte FF", withName ("\xFF") },
        { "lone continuation", withName ("\x80") },
        { "cut short in the middle", withName ("\xE2\x82") },
        { "cut short at the end", marked + "\xF0\x9F\x8E" },
    };

    // Taken after the macro was named, and compared as whole blocks, so a refused document may not
    // change even one attribute.
    const auto before = hostState (processor);
    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.what);
        const auto state = hostStateOfBytes (c.document);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (hostState (processor), before);
    }

    // Every legal form, from two bytes to four, up to the last code point, loads as written.
    const std::string legal = "\xC2\xA9 \xC3\xA9 \xE2\x82\xAC \xED\x9F\xBF \xEE\x80\x80 \xF0\x9D\x84\x9E \xF4\x8F\xBF\xBF";
    // Uses the same replacement as the refused cases, which shows that they fail for their bytes
    // and not for the way they were put in.
    const auto state = hostStateOfBytes (withName (legal));
    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (processor.getMacroName (0), juce::String::fromUTF8 (legal.data(), (int) legal.size()));
}

TEST_F (HostStateTest, TheDocumentIsWrittenInItsOrder)
{
    VexmoreAudioProcessor processor;
    const auto state = hostState (processor);
    auto written = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (written, nullptr);

    // The tags in the order written, a run of equal tags counted once.
    juce::StringArray children;
    // Comparing with the last tag added folds the many PARAM elements into one entry, while a tag
    // that turned up again later would still be listed twice.
    for (auto* child : written->getChildIterator())
        if (children.isEmpty() || children[children.size() - 1] != child->getTagName())
            children.add (child->getTagName());

    EXPECT_EQ (children.joinIntoString (" "), "PARAM SampleList Modulation PitchList FilterList EffectList AmplitudeList");
    // The six are the lists after PARAM in the line above, which leaves 76 parameter elements.
    // Adding or removing a parameter changes the 76.
    EXPECT_EQ (written->getNumChildElements(), 76 + 6);

    juce::StringArray attributes;
    for (int i = 0; i < written->getNumAttributes(); ++i)
        attributes.add (written->getAttributeName (i));

    // The order is part of the check: the same attributes in another order would fail.
    EXPECT_EQ (attributes.joinIntoString (" "), "macro1_name macro2_name macro3_name macro4_name edit_plate "
                                                "preset_name preset_category state_dirty");
}

TEST_F (HostStateTest, RestoringAHostStateStartsTheUndoHistoryAfresh)
{
    VexmoreAudioProcessor processor;
    auto& controller = processor.getController();
    auto& undo = controller.getUndo();
    // With the timer stopped, ticks come only where the test calls them, so the edit falls between
    // two known ones.
    undo.stopTimer();
    // Saved before the edit, so restoring it later really changes the document.
    const auto state = hostState (processor);

    undo.timerCallback();
    controller.getAmplitudeListState().addRow (-1);
    undo.timerCallback();
    ASSERT_TRUE (controller.canUndo());

    // A state that is refused leaves the history as it was.
    const auto refused = hostStateOfBytes ("<vexmore><P\xC0\xAD" "AM/></vexmore>");
    // The literal above is split after the second byte because the A that follows would otherwise
    // be read as one more digit of the hex escape.
    processor.setStateInformation (refused.getData(), (int) refused.getSize());
    EXPECT_TRUE (controller.canUndo());

    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FALSE (controller.canUndo());
    // A further tick must not turn the load itself into a step that could be undone.
    undo.timerCallback();
    EXPECT_FALSE (controller.canUndo());
}

// A host may restore state after state with no edit between them (and the
// editor closed, so nothing else begins a transaction): what the undo manager
// records of the loads must stay bounded, not grow with every load.
TEST_F (HostStateTest, LoadsWithNoEditBetweenThemRecordABoundedHistory)
{
    VexmoreAudioProcessor processor;
    auto& controller = processor.getController();
    // No timer tick may begin a transaction here, so any boundary between two loads has to come
    // from the loading itself.
    controller.getUndo().stopTimer();
    // Rows give each load something to replace, so it records real actions.
    for (int i = 0; i < 8; ++i)
        controller.getAmplitudeListState().addRow (-1);
    const auto state = hostState (processor);
    const auto& undoManager = controller.getUndoManager();

    processor.setStateInformation (state.getData(), (int) state.getSize());
    const auto oneLoad = undoManager.getNumActionsInCurrentTransaction();
    // Without this the comparison below could hold as zero against zero.
    ASSERT_GT (oneLoad, 0);

    // If these loads all joined one transaction, it would hold about 201 times oneLoad at the end.
    for (int i = 0; i < 200; ++i)
        processor.setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (undoManager.getNumActionsInCurrentTransaction(), oneLoad) << "each load is a transaction of its own";
    const auto unitsAfter200 = undoManager.getNumberOfUnitsTakenUpByStoredCommands();

    // The first 200 loads may still fill the history up to its limit. An equal number after them
    // must leave the stored size exactly where it was.
    for (int i = 0; i < 200; ++i)
        processor.setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (undoManager.getNumberOfUnitsTakenUpByStoredCommands(), unitsAfter200) << "the history stops growing";
}
//==============================================================================
/** A good document with the sample list holding a chain of elements nested
    the given number of levels deep. */
juce::String nestedDocument (const juce::String& goodText, int levels)
{
    // All the opening tags come first and then all the closing ones, so two levels give one
    // element inside another and not two side by side.
    const auto chain = juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels);
    // The chain sits inside the root and the sample list, so the document is two levels deeper
    // than the number given.
    return goodText.replace ("</SampleList>", chain + "</SampleList>");
}

TEST_F (HostStateTest, DocumentsNestedTooDeepAreRefusedBeforeTheyAreParsed)
{
    VexmoreAudioProcessor processor;
    // The row matters: an empty sample list could be written as a single closed tag, and
    // nestedDocument would find no end tag to put its chain before. The check below makes sure of
    // it.
    pointRowsAt (processor, { scratch.file ("keep.wav").getFullPathName() });
    const auto before = processor.getStateAsText();
    ASSERT_TRUE (before.contains ("</SampleList>"));

    // 50,000 levels overflow the stack of JUCE's recursive parser; 17 is simply more than any document of ours.
    for (const auto levels : { 50000, 17 })
    {
        SCOPED_TRACE (levels);
        const auto deep = nestedDocument (before, levels);

        // The same document is offered in three ways, as preset text, as a host state and as a
        // preset file, because each must refuse it before parsing.
        EXPECT_FALSE (processor.loadPresetText (deep, true));
        EXPECT_EQ (processor.getStateAsText(), before);

        const auto bytes = deep.toStdString();
        const auto state = hostStateOfBytes (bytes);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (processor.getStateAsText(), before);

        const auto file = scratch.file ("deep.xml");
        ASSERT_TRUE (file.replaceWithText (deep));
        EXPECT_FALSE (processor.loadPresetFile (file));
        EXPECT_EQ (processor.getStateAsText(), before);
    }

    // Within the bound, and with markup in comments, text and values, a document still loads.
    const auto commented = before.replace ("</SampleList>", "<!-- <a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a> -->"
                                                            "<![CDATA[<a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a>]]>"
                                                            "</SampleList>");
    // The tags added here stand inside a comment and a CDATA section, so they open no elements and
    // must not count towards the depth.
    EXPECT_TRUE (processor.loadPresetText (commented, true));
    EXPECT_TRUE (processor.loadPresetText (nestedDocument (before, 10), true));

    using Guard = qlw::XmlDocumentGuard;
    // The bound counts the root as level one, so a with its b elements is exactly two deep. The
    // angle brackets inside the quoted values end no tag.
    EXPECT_TRUE (Guard::isSafeToParse ("<a x='>' y=\"/>\"><b/><b></b></a>", 2));
    // The same bound with c as a third level, one too many.
    EXPECT_FALSE (Guard::isSafeToParse ("<a><b><c/></b></a>", 2));
    // Declarations are refused outright: our documents carry none, and JUCE's
    // parser ends a DOCTYPE by its own count, not by ours.
    EXPECT_FALSE (Guard::isSafeToParse ("<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"<b>\">]><a><b/></a>", 2));
}

TEST (XmlDocumentGuard, TellsNonFiniteNumbersFromEverythingElse)
{
    // Four hundred digits without an exponent are close to 1e400, beyond the largest double of
    // about 1.8e308. The first 300 of them still fit, which is why that case is finite.
    const auto nines = juce::String::repeatedString ("9", 400);
    // The first word decides, after any leading space: "1e999 and words" counts as a number too
    // large, but "1e999x" is one word that is not a number.
    const std::pair<juce::String, bool> cases[] {
        { "nan", true }, { "NaN", true }, { " -inf", true }, { "+Infinity", true }, { "1e999", true },
        { "-1E400", true }, { "\t1e999\n", true }, { "1e999 and words", true }, { nines, true },
        { "1e999x", false }, { "1e5", false }, { "0.5", false }, { "-0.0", false }, { "", false }, { "  ", false },
        { "12abc", false }, { nines.substring (0, 300), false }, { "filename.wav", false },
        { juce::String::fromUTF8 ("1e999\xc2\xa0"), false }, // a no-break space is part of the word
    };

    for (const auto& [text, nonFinite] : cases)
        EXPECT_EQ (qlw::XmlDocumentGuard::isNonFiniteNumber (text), nonFinite) << '"' << text << '"';
}

TEST (XmlDocumentGuard, MeasuresADocumentAsTheWriterWritesItAgain)
{
    // Whatever spelling a text gives its values, the scan measures its
    // elements as the instrument's writer writes them again: so a document
    // can be refused for what it would come to once saved, and what the
    // writer wrote measures exactly what the writer counted.
    const auto limits = vxm::DocumentLimits::forScan();
    const auto scanned = [&limits] (const std::string& text)
    {
        qlw::XmlDocumentGuard::Measure written;
        // The measure is only worth comparing if the scan went through, so each case has to stay
        // within the limits.
        EXPECT_TRUE (qlw::XmlDocumentGuard::scan (text.data(), text.size(), limits, &written).isFine()) << text;
        return written;
    };
    // Measures by the other route, through JUCE's parser and a value tree, which is what a load
    // followed by a save would do. The text must parse, as the result is dereferenced.
    const auto rewritten = [] (const std::string& text)
    {
        const auto parsed = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
        return qlw::ValueTreeText::measure (juce::ValueTree::fromXml (*parsed));
    };

    const std::pair<const char*, std::string> cases[] {
        { "plain values", "<a x=\"1\" y='two'><b/><b z=\"3.5\"></b></a>" },
        { "characters the writer spells as entities, written as they are", "<a x='>\t\"' y=\"it's\"/>" },
        { "entities the writer writes as characters", "<a x=\"&#233;&#x41;&apos;\"/>" },
        { "entities it keeps, in another spelling", "<a x=\"&#x26;&#60;&#10;&#13;&#xD800;&#1114112;\"/>" },
        { "UTF-8 and emoji", "<a x=\"\xc3\xa9\xf0\x9f\x98\x80\"/>" },
        { "a zero the parser leaves out", "<a x=\"a&#0;b\"/>" },
        { "layout, a comment and text the value tree leaves out", "<a>\n  <b x=\"1\"/> text <!-- c --><![CDATA[d]]>\n</a>" },
        { "attributes without a space between them", "<a x=\"1\"y=\"2\"/>" },
        { "a binary setting stating a larger block than it holds", "<a base64:x=\"300.AAAA\"/>" },
        { "a binary setting whose size is spelt as entities", "<a base64:x=\"&#49;2.\"/>" },
    };

    for (const auto& [shape, text] : cases)
    {
        SCOPED_TRACE (shape);
        // Both sides start from the same text, one reading the raw bytes and the other the parsed
        // tree, so quotes, entities and layout must not make them differ.
        EXPECT_EQ (scanned (text), rewritten (text));

        // And the writer's own text measures what the writer counted as it wrote it.
        const auto parsed = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
        qlw::ValueTreeText::Measure counted;
        // Without header and on one line, so what is scanned next holds the elements and nothing
        // added around them.
        const auto again = qlw::ValueTreeText::toString ({ juce::ValueTree::fromXml (*parsed), {} },
                                                         juce::XmlElement::TextFormat().singleLine().withoutHeader(), &counted);
        // Together with the next check this ties three measures to each other: the scan of the
        // written text, the writer's own count and the count from the tree.
        EXPECT_EQ (scanned (again.toStdString()), counted);
        EXPECT_EQ (counted, rewritten (text));
    }
}

TEST_F (HostStateTest, NonFiniteValuesLoadAsTheFieldsDefaults)
{
    VexmoreAudioProcessor source;
    auto& sourceController = source.getController();
    // A file name that contains a word for a number that is not finite, to show that free text is
    // left alone. The macro name below is such a word entirely.
    pointRowsAt (source, { scratch.file ("Infinity.wav").getFullPathName(), scratch.file ("b.wav").getFullPathName() });
    sourceController.getSampleListState().setTune (0, 3.0);
    sourceController.getSampleListState().setTune (1, 5.0);
    source.setMacroName (0, "inf");

    auto document = source.createStateXml (false);
    const juce::StringArray spellings { "nan", "-inf", "1e999" };
    int k = 0;
    // The three spellings take turns: the first parameter gets nan, the second -inf, the third
    // 1e999, the fourth nan again.
    for (auto* param : document->getChildWithTagNameIterator ("PARAM"))
        param->setAttribute ("value", spellings[k++ % spellings.size()]);

    auto* rows = document->getChildByName ("SampleList");
    ASSERT_NE (rows, nullptr);
    rows->getChildElement (0)->setAttribute ("tune", "NaN");
    rows->getChildElement (1)->setAttribute ("tune", "+Infinity");

    for (const auto viaHost : { true, false })
    {
        SCOPED_TRACE (viaHost ? "host state" : "preset text");
        // New for each route. The master gain therefore stands at its default before the preset is
        // loaded, which is why the check below can ask for the default of every parameter without
        // an exception.
        VexmoreAudioProcessor restored;

        if (viaHost)
        {
            juce::MemoryBlock state;
            juce::AudioProcessor::copyXmlToBinary (*document, state);
            restored.setStateInformation (state.getData(), (int) state.getSize());
        }
        else
        {
            ASSERT_TRUE (restored.loadPresetText (document->toString(), true));
        }

        // Every parameter the host sees is finite: its default, or for the master
        // gain of a preset the gain as it was.
        for (auto* parameter : restored.getParameters())
        {
            // The cast is there for the id in the failure messages; the base class has none to
            // give.
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ASSERT_NE (ranged, nullptr);
            EXPECT_TRUE (std::isfinite (parameter->getValue())) << ranged->getParameterID();
            EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << ranged->getParameterID();
        }

        auto& samples = restored.getController().getSampleListState();
        ASSERT_EQ (samples.getNumRows(), 2);
        // Both rows had another tune in the source, 3 and 5, and a bad value falls back to 0 and
        // not to the earlier one.
        EXPECT_EQ (samples.getTune (0), 0.0);
        EXPECT_EQ (samples.getTune (1), 0.0);
        EXPECT_TRUE (samples.getState().getChild (0)[vxm::IDs::filename].toString().endsWith ("Infinity.wav"));
        if (viaHost)
            EXPECT_EQ (restored.getMacroName (0), "inf");

        // Nothing non-finite is saved again; the free texts stay as they were.
        auto saved = juce::parseXML (restored.getStateAsText());
        ASSERT_NE (saved, nullptr);
        // Returns how many it had to remove, so zero means the saved text held none. The two named
        // attributes are passed over because they are free text, and "inf" in the macro name would
        // otherwise count.
        EXPECT_EQ (qlw::XmlDocumentGuard::removeNonFiniteNumbers (*saved, { "filename", "macro1_name" }), 0);
    }
}
} // namespace
