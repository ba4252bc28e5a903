// The processor shell as a host and the editor see it: settings files, skins,
// the host's time, programs and the state document.

#include "plugin/PluginProcessor.h"
#include "plugin/VexmoreShared.h"
#include "qlw/layout/LayoutHelper.h"
#include "qlw/utility/QlwShared.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/SampleFiles.h"

#include <gtest/gtest.h>

namespace
{
using LayoutStore = juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>>;

// The parent folder is created first because replaceWithText cannot write into a folder that does
// not exist. Nothing is appended to the text, so a case decides itself whether the stored value
// ends in a line end.
void writeSetting (const juce::String& name, const juce::String& text)
{
    auto file = qlw::Utils::getProductDataFolder().getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text, false, false, "\r\n");
}

// Deleting a file that is not there does no harm, so this works before and after any test. Only
// the two settings files go: skins written by installSkin stay on disk for later tests, so a skin
// name meant to be missing must not be installed by any test.
void removeSettings()
{
    qlw::Utils::getProductDataFolder().getChildFile ("DefaultSize").deleteFile();
    qlw::Utils::getProductDataFolder().getChildFile ("DefaultSkin").deleteFile();
}

void installSkin (const juce::String& name, const juce::String& layoutText)
{
    auto folder = vxm::getContentFolder().getChildFile ("Skins").getChildFile (name);
    folder.createDirectory();
    folder.getChildFile ("layout.data").replaceWithText (layoutText, false, false, "\r\n");
}

// A host's play head under the test's control. Tests change the fields between calls to
// processBlock, and the next block sees the new values.
struct TestPlayHead : juce::AudioPlayHead
{
    // An empty Optional is a host that has a play head but no position to give, which is a
    // different case from a position with no tempo in it.
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        return info;
    }

    bool hasPosition = true;
    PositionInfo info;
};

// The settings are removed on both sides of a test: before, because a run that was cut short may
// have left files that a new processor would read, and after, so that nothing is passed on to the
// next test.
class ProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override { removeSettings(); }
    void TearDown() override { removeSettings(); }

    // As a member this is built before SetUp and destroyed after TearDown, so the message manager
    // outlives each processor, editor and store that a test body creates.
    juce::ScopedJuceInitialiser_GUI juce;
};

//==============================================================================
TEST_F (ProcessorTest, UiScaleComesFromTheDefaultSizeFile)
{
    struct Case { const char* text; float expected; };
    // Positive numbers go to the nearest of 0.5, 0.666 and 1: 0.8 is 0.134 from 0.666 and 0.2 from
    // 1, while 0.9 is 0.234 from 0.666 and 0.1 from 1. Zero, negative and unreadable text take the
    // default instead of the nearest size, otherwise "0" would give 0.5.
    const Case cases[] = {
        { nullptr, 0.666f },   // no file
        { "0.5", 0.5f },
        { "1", 1.0f },
        { "0.8", 0.666f },     // the nearest of the three sizes the options menu offers
        { "0.9", 1.0f },
        { "1.25\r\n", 1.0f },
        { "0.2", 0.5f },
        { "large", 0.666f },   // not a number
        { "0", 0.666f },       // would make the editor vanish
        { "-2", 0.666f },
        { "", 0.666f },
    };

    for (const auto& c : cases)
    {
        removeSettings();
        if (c.text != nullptr)
            writeSetting ("DefaultSize", c.text);

        VexmoreAudioProcessor processor;
        EXPECT_FLOAT_EQ (processor.getUiScale(), c.expected) << (c.text != nullptr ? c.text : "(missing)");
    }
}

TEST_F (ProcessorTest, SavedSkinIsLoadedAtConstructionAndAgainOnTheMessageThread)
{
    LayoutStore store; // an open editor elsewhere in the host keeps the store alive
    installSkin ("Dark", "ColourRowDefault colour 1 2 3 255\r\n");
    writeSetting ("DefaultSkin", "Dark");

    VexmoreAudioProcessor processor;
    EXPECT_EQ (processor.getSkinName(), "Dark");
    // The three-argument Colour is opaque, so it matches the 255 that ends the line in the layout
    // text.
    EXPECT_EQ (store->getColour ("ColourRowDefault"), juce::Colour (1, 2, 3));
    EXPECT_EQ (store->getLayoutHelper().getLayoutFile(),
               vxm::getContentFolder().getChildFile ("Skins/Dark/layout.data"));

    // The posted load reads the skin again, after the construction finished.
    store->loadFromText ("ColourRowDefault colour 9 9 9 255\r\n");
    // The colour was already 1, 2, 3 after construction, so a second load would not show.
    // Overwriting it with 9, 9, 9 just before makes the posted load the only way back to the
    // skin's value.
    vxmtest::runPendingMessages();
    EXPECT_EQ (store->getColour ("ColourRowDefault"), juce::Colour (1, 2, 3));
}

TEST_F (ProcessorTest, MissingSkinFallsBackToTheBuiltInLayout)
{
    LayoutStore store;
    // The number of keys tells the layouts apart: the skins written here hold a single entry, so
    // more than 100 keys means that the built-in layout is loaded.
    const auto builtIn = [&store] { return store->getLayoutHelper().getNumKeys(); };

    {
        VexmoreAudioProcessor processor;
        EXPECT_EQ (processor.getSkinName(), "Default");
        EXPECT_GT (builtIn(), 100);
        EXPECT_NE (store->getColour ("ColourRowDefault").getAlpha(), 0);
    }

    // A skin folder removed since it was saved as the default, or a stored name
    // that is no folder right inside "Skins", leaves the built-in layout.
    installSkin ("Elsewhere", "ColourRowDefault colour 1 2 3 255\r\n");
    // Several of these names lead to folders that do exist: "../Skins/Elsewhere" ends at the skin
    // installed above, and "." and ".." are folders too. Checking only that the folder exists
    // would let them through, which the colour check would show. The last entry is blank once
    // trimmed.
    for (const auto* stored : { "Vanished", "..", ".", "../Skins/Elsewhere", "Skins/Elsewhere", " \n" })
    {
        writeSetting ("DefaultSkin", stored);
        VexmoreAudioProcessor processor;
        // Runs the posted load while the processor is still alive, so the checks below cover the
        // second reading of the setting as well as the one at construction.
        vxmtest::runPendingMessages();
        EXPECT_EQ (processor.getSkinName(), "Default") << stored;
        EXPECT_GT (builtIn(), 100) << stored;
        EXPECT_NE (store->getColour ("ColourRowDefault"), juce::Colour (1, 2, 3)) << stored;
    }

    // One trimmed line names the skin.
    writeSetting ("DefaultSkin", "  Elsewhere \r\nsecond line");
    {
        VexmoreAudioProcessor processor;
        EXPECT_EQ (processor.getSkinName(), "Elsewhere");
    }

    // DefaultSkin still names "Elsewhere", so this processor starts with a real skin. The built-in
    // layout expected below must therefore come from the loadSkin call.
    VexmoreAudioProcessor processor;

    processor.loadSkin ("AlsoMissing");
    // A name passed to loadSkin is kept even when its folder is missing, and only the layout falls
    // back. A missing name read from the settings file is replaced by "Default" instead.
    EXPECT_EQ (processor.getSkinName(), "AlsoMissing");
    EXPECT_GT (builtIn(), 100);
}

TEST_F (ProcessorTest, PostedSkinLoadOutlivingItsProcessorDoesNothing)
{
    LayoutStore store; // another instance's editor keeps the store alive
    installSkin ("Dark", "ColourRowDefault colour 1 2 3 255\r\n");
    writeSetting ("DefaultSkin", "Dark");
    {
        // Built and destroyed without running the message loop, so the load it posted is still in
        // the queue when the processor is gone.
        VexmoreAudioProcessor processor;
    }

    // The other editor's layout is in the store when the posted load comes due:
    // a load for the destroyed processor would put the dead skin back.
    store->loadFromText ("ColourRowDefault colour 9 9 9 255\r\n");
    vxmtest::runPendingMessages();
    EXPECT_EQ (store->getColour ("ColourRowDefault"), juce::Colour (9, 9, 9));
}

TEST_F (ProcessorTest, SaveDefaultSkinWritesTheNameWithoutALineEnd)
{
    installSkin ("Neon", "ColourRowDefault colour 1 2 3 255\r\n");
    VexmoreAudioProcessor processor;
    processor.loadSkin ("Neon");
    processor.saveDefaultSkin();

    const auto file = qlw::Utils::getProductDataFolder().getChildFile ("DefaultSkin");
    // The whole file is compared, so a trailing line end would fail here, although the reader
    // trims the name and would accept it.
    EXPECT_EQ (file.loadFileAsString(), "Neon");

    VexmoreAudioProcessor next;
    EXPECT_EQ (next.getSkinName(), "Neon");
}

//==============================================================================
TEST_F (ProcessorTest, HostPositionReachesTheEngineTime)
{
    constexpr int blockSize = 128;
    VexmoreAudioProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);

    TestPlayHead playHead;
    processor.setPlayHead (&playHead);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // Playing: the host's time is the sample position.
    playHead.info.setIsPlaying (true);
    playHead.info.setBpm (97.0);
    playHead.info.setPpqPosition (4.5);
    playHead.info.setTimeInSamples (10000);
    processor.processBlock (buffer, midi);
    EXPECT_DOUBLE_EQ (processor.getLastTransport().bpm, 97.0);
    EXPECT_DOUBLE_EQ (processor.getLastTransport().ppqPosition, 4.5);
    EXPECT_EQ (processor.getLastTransport().samplePosition, 10000);
    EXPECT_TRUE (processor.getLastTransport().playing);

    // Stopped: time runs on from the last host position by the block length.
    playHead.info.setIsPlaying (false);
    playHead.info.setTimeInSamples (0);
    // The last playing block was at 10000. The first stopped block reports 10000 again, and the
    // next two report 10128 and 10256. The host's time was set to 0 above to show that it is
    // ignored while stopped.
    for (int block = 0; block < 3; ++block)
    {
        processor.processBlock (buffer, midi);
        EXPECT_EQ (processor.getLastTransport().samplePosition, 10000 + block * blockSize);
    }

    // No tempo or musical position from the host.
    playHead.info = {};
    // The play head still returns a position, but with its fields unset, so the block is processed
    // with the fallbacks of 120 bpm and position 0.
    processor.processBlock (buffer, midi);
    EXPECT_DOUBLE_EQ (processor.getLastTransport().bpm, 120.0);
    EXPECT_DOUBLE_EQ (processor.getLastTransport().ppqPosition, 0.0);
}

TEST_F (ProcessorTest, BlockWithoutPositionIsSilentAndLeavesMidiAlone)
{
    constexpr int blockSize = 64;
    VexmoreAudioProcessor processor;
    processor.prepareToPlay (44100.0, blockSize);

    TestPlayHead playHead;
    playHead.info.setIsPlaying (true);
    playHead.info.setTimeInSamples (500);
    processor.setPlayHead (&playHead);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // One normal block comes first, so that there is a known transport for the blocks without a
    // position to leave alone.
    const auto before = processor.getLastTransport();

    // Covers both ways of having no position: no play head at all, and a play head that returns an
    // empty Optional.
    for (auto* head : { static_cast<juce::AudioPlayHead*> (nullptr), static_cast<juce::AudioPlayHead*> (&playHead) })
    {
        playHead.hasPosition = false;
        processor.setPlayHead (head);

        // The buffer starts at 0.25, so the silence expected below has to be written by
        // processBlock.
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.25f, blockSize);
        // The event from the first round is still in the buffer, as the processor leaves it alone.
        // Without clearing, the second round would count two.
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 3);

        processor.processBlock (buffer, midi);

        EXPECT_EQ (buffer.getMagnitude (0, 0, blockSize), 0.0f);
        EXPECT_EQ (buffer.getMagnitude (1, 0, blockSize), 0.0f);
        EXPECT_EQ (midi.getNumEvents(), 1);
        // A block without a position does not advance the time either, unlike a stopped block,
        // which runs on by its length.
        EXPECT_EQ (processor.getLastTransport().samplePosition, before.samplePosition);
    }
}

//==============================================================================
TEST_F (ProcessorTest, ProgramsAndBuses)
{
    VexmoreAudioProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 1);
    // The name is the index as text, also for an index beyond the count. The current program is
    // likewise stored as given, without being limited to the one program reported.
    EXPECT_EQ (processor.getProgramName (3), "3");
    processor.setCurrentProgram (2);
    EXPECT_EQ (processor.getCurrentProgram(), 2);

    auto layout = processor.getBusesLayout();
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout));
    // Changes only this copy of the layout, so that a mono output is the one difference between
    // the accepted and the refused layout.
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout));
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

TEST_F (ProcessorTest, EveryListStartsWithListRuleZero)
{
    VexmoreAudioProcessor processor;
    auto& controller = processor.getController();

    for (const auto& list : { controller.getSampleListState().getState(), controller.getAmplitudeListState().getState(),
                              controller.getPitchListState().getState(), controller.getFilterListState().getState(),
                              controller.getEffectListState().getState() })
    {
        SCOPED_TRACE (list.getType().toString());
        // The property must be there before its value is compared: a missing one reads as a void
        // var, which converts to 0 and would pass the next check.
        ASSERT_TRUE (list.hasProperty (vxm::IDs::follow_rule));
        EXPECT_EQ ((int) list[vxm::IDs::follow_rule], 0);
    }
}

TEST_F (ProcessorTest, SwitchesSetInBetweenByAHostReadAsOffOrOn)
{
    VexmoreAudioProcessor first, second;

    // As both module formats hand a host's value to a parameter.
    const auto setAsHost = [] (juce::AudioProcessorParameter& parameter, float value)
    {
        parameter.setValue (value);
        parameter.sendValueChangedMessageToListeners (value);
    };

    struct Case { float set, reads; };
    // The border is 0.5 and belongs to "on": 0.5 reads as 1, 0.4999 as 0.
    const Case cases[] = { { 0.79f, 1.0f }, { 0.21f, 0.0f }, { 0.5f, 1.0f }, { 0.4999f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 0.0f } };

    int switches = 0;
    for (auto* parameter : first.getParameters())
    {
        if (! parameter->isBoolean())
            continue;

        ++switches;
        SCOPED_TRACE (parameter->getName (64));
        for (const auto& c : cases)
        {
            setAsHost (*parameter, c.set);
            EXPECT_EQ (parameter->getValue(), c.reads) << "set to " << c.set;
        }

        // Leaves the switches alternating, the odd ones off and the even ones on, both from values
        // in between. A restore that left everything at its default could not match all of them.
        setAsHost (*parameter, switches % 2 == 0 ? 0.79f : 0.21f);
    }
    // Also guards the loop: if no parameter counted as a switch, the checks above would pass
    // without testing anything.
    EXPECT_EQ (switches, 20);

    // What the host reads back is what a restored state holds.
    juce::MemoryBlock state;
    first.getStateInformation (state);
    second.setStateInformation (state.getData(), (int) state.getSize());

    const auto& before = first.getParameters();
    const auto& after = second.getParameters();
    // The loop below pairs parameters by index, so both instances must have the same number of
    // them.
    ASSERT_EQ (before.size(), after.size());
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ (after[i]->getValue(), before[i]->getValue()) << before[i]->getName (64);
}

TEST_F (ProcessorTest, SwitchReadBackRunsItsTimerOnlyWhileASwitchWaits)
{
    VexmoreAudioProcessor processor;
    vxm::SwitchReadBack readBack (processor);
    vxmtest::runPendingMessages();
    EXPECT_FALSE (readBack.isWaiting()) << "an instance at rest runs no read-back timer";

    juce::AudioProcessorParameter* onOff = nullptr;
    for (auto* parameter : processor.getParameters())
        if (parameter->isBoolean())
            onOff = parameter;

    ASSERT_NE (onOff, nullptr);

    struct Case { float set; bool waits; };
    // A read-back waits only if the value set differs from the one the switch reads: 0.7 reads as
    // 1 and 0.2 as 0, while 1 and 0 already agree.
    for (const auto& c : { Case { 0.7f, true }, Case { 1.0f, false }, Case { 0.2f, true }, Case { 0.0f, false } })
    {
        onOff->setValue (c.set);
        onOff->sendValueChangedMessageToListeners (c.set);
        // Checked before the message loop runs again, so the timer has had no chance to fire and
        // end the waiting.
        EXPECT_EQ (readBack.isWaiting(), c.waits) << "set to " << c.set;

        vxmtest::waitFor ([&readBack] { return ! readBack.isWaiting(); });

        EXPECT_FALSE (readBack.isWaiting()) << "stops once it has sent the reading back, set to " << c.set;
    }
}

TEST_F (ProcessorTest, PlayingNotesReachTheControllerWithTheirSampleAndRow)
{
    constexpr int blockSize = 256;
    vxmtest::ScratchFolder folder;
    const auto file = folder.file ("long.wav");
    // One second of noise, 48000 samples, far outlasts the five blocks of 256 played below, so the
    // note cannot end before it is checked.
    ASSERT_TRUE (vxmtest::writeSampleFile (file, vxmtest::SampleFormat::wav16, vxmtest::makeNoise (1, 48000), 48000.0));

    VexmoreAudioProcessor processor;
    auto& controller = processor.getController();
    EXPECT_TRUE (controller.getPlayingNotes().empty());

    controller.addSamples ({ file });
    juce::SharedResourcePointer<vxm::SampleCache> cache;
    ASSERT_TRUE (vxmtest::waitFor ([&cache] { return ! cache->isLoading(); }));
    // The cache being idle does not mean that messages already posted have been handled, so the
    // loop runs once more before the first block.
    vxmtest::runPendingMessages();

    processor.prepareToPlay (48000.0, blockSize);
    TestPlayHead playHead;
    playHead.info.setIsPlaying (true);
    playHead.info.setBpm (120.0);
    processor.setPlayHead (&playHead);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    for (int block = 0; block < 4; ++block)
    {
        playHead.info.setTimeInSamples (block * blockSize);
        processor.processBlock (buffer, midi);
        // The note starts in the first block only. Left in the buffer, the event would be sent
        // again with each block.
        midi.clear();
    }

    const auto notes = controller.getPlayingNotes();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].sampleId, vxm::SampleCache::getSampleId (file.getFullPathName()));
    EXPECT_EQ (notes[0].rowId, 50);
    // The note has played through four blocks, 1024 samples. The limit is 3 * 256 - 1 = 767, which
    // leaves room for a position that lags by up to a block.
    EXPECT_GT (notes[0].position, 3.0 * blockSize - 1.0);

    // The copy is the engine's latest: another block moves the note on.
    processor.processBlock (buffer, midi);
    EXPECT_GT (controller.getPlayingNotes()[0].position, notes[0].position);
}

TEST_F (ProcessorTest, ProgramCountWhileTheEditorIsOpenIsTheFactoryPresetCount)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display";

    const auto presets = vxm::getContentFolder().getChildFile ("Presets");
    // Three of the five files count as presets: the .xml files inside a category folder. The text
    // file and the .xml file lying directly in "Presets" do not.
    for (const auto* path : { "Bass/One.xml", "Bass/Two.xml", "Drums/Three.xml", "Drums/notes.txt", "Loose.xml" })
    {
        presets.getChildFile (path).getParentDirectory().createDirectory();
        presets.getChildFile (path).replaceWithText ("<vexmore/>");
    }

    VexmoreAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (processor.wasEditorOpened());
    EXPECT_EQ (processor.getNumPrograms(), 3);

    // The processor must let go of its active editor before the editor is destroyed. After that
    // the count falls back to the single program reported without an editor.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    EXPECT_EQ (processor.getNumPrograms(), 1);
    // TearDown removes only the settings files, so the presets have to be deleted here or later
    // tests would find them.
    presets.deleteRecursively();
}

//==============================================================================
TEST_F (ProcessorTest, MacroNamesAndPlateFlagTravelInTheState)
{
    VexmoreAudioProcessor processor;
    processor.setMacroName (0, "Cutoff");
    processor.setMacroName (3, "Grit");
    // Valid indices run from 0 to 3. Names set outside them are dropped, and reading there gives
    // an empty string.
    processor.setMacroName (4, "out of range");
    processor.setMacroName (-1, "out of range");
    EXPECT_EQ (processor.getMacroName (4), "");
    processor.toggleEditPlate();
    processor.setPresetName ("Tape Loops");
    processor.setStateDirty (true);

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    VexmoreAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.getMacroName (0), "Cutoff");
    // A macro that was never named travels as "-", which differs from the empty name left by a
    // state that holds no names at all.
    EXPECT_EQ (restored.getMacroName (1), "-");
    EXPECT_EQ (restored.getMacroName (3), "Grit");
    EXPECT_TRUE (restored.isEditingPlate());
    EXPECT_EQ (restored.getPresetName(), "Tape Loops");
    EXPECT_EQ (restored.getPresetCategory(), "Default");
    EXPECT_TRUE (restored.isStateDirty());

    // A host state without macro names empties them.
    juce::XmlElement bare ("vexmore");
    bare.createNewChildElement ("SampleList");
    juce::MemoryBlock bareState;
    juce::AudioProcessor::copyXmlToBinary (bare, bareState);
    restored.setStateInformation (bareState.getData(), (int) bareState.getSize());
    EXPECT_EQ (restored.getMacroName (0), "");
    EXPECT_FALSE (restored.isEditingPlate());
    EXPECT_EQ (restored.getPresetName(), "");
}

TEST_F (ProcessorTest, UnreadableStateChangesNothing)
{
    VexmoreAudioProcessor processor;
    processor.setMacroName (1, "Keep me");
    juce::MemoryBlock before;
    processor.getStateInformation (before);

    juce::MemoryBlock otherRoot;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SomethingElse"), otherRoot);
    juce::MemoryBlock truncated (before.getData(), before.getSize() / 2);
    // These ten bytes are the right root element as plain text, but without the header that
    // copyXmlToBinary puts in front, so they do not count as a state.
    juce::MemoryBlock text ("<vexmore/>", 10);

    for (const juce::MemoryBlock* bad : { &otherRoot, &truncated, &text })
    {
        processor.setStateInformation (bad->getData(), (int) bad->getSize());
        juce::MemoryBlock after;
        processor.getStateInformation (after);
        // Comparing the complete saved state shows that no part was changed before the bad data
        // was refused, not just that the macro name survived.
        EXPECT_EQ (after, before);
    }
}
} // namespace
