// A musician's session, done only through the window's own controls: three
// samples added from the add-samples menu, the samples list told where to
// start, amplitude rows added from the row menu and edited in their step
// editor, a pitch typed into the pitch list, LFO 1 routed to the pan in the
// modulation matrix, the preset saved. Loaded into a fresh instance, the preset plays
// sample for sample what the same document built directly through the model
// plays.

#include "engine/ModulationDestinations.h"
#include "engine/SampleCache.h"
#include "plugin/PluginProcessor.h"
#include "plugin/VexmoreShared.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/SampleFiles.h"
#include "ui/PluginEditor.h"
#include "ui/modulation/DestinationCatalogue.h"
#include "ui/modulation/ModMatrixRow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using vxmtest::runPendingMessages;
using vxmtest::waitFor;

constexpr double rate = 48000.0;
constexpr int blockSize = 256;

/** The item of a menu (or of its submenus) with this text; null when none. */
const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();

    return nullptr;
}

/** The item reached through these menu texts, one per submenu level; null when none. */
const juce::PopupMenu::Item* findPath (const juce::PopupMenu& menu, const juce::StringArray& path)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.text != path[0])
            continue;
        if (path.size() == 1)
            return &item;
        if (item.subMenu != nullptr)
            return findPath (*item.subMenu, juce::StringArray (path.begin() + 1, path.size() - 1));
    }

    return nullptr;
}

juce::MouseEvent leftClickOn (juce::Component& component, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {},
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, {}, now, clicks, false);
}

/** Three short tones a fifth apart, each in a file of its own. */
juce::Array<juce::File> writeKit (const juce::File& folder)
{
    folder.createDirectory();
    juce::Array<juce::File> files;

    for (const auto& [name, hertz] : { std::pair { "kick", 110.0 }, std::pair { "snare", 165.0 }, std::pair { "hat", 247.5 } })
    {
        juce::AudioBuffer<float> tone (1, 12000);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * hertz * i / rate)));

        const auto file = folder.getChildFile (juce::String (name) + ".wav");
        EXPECT_TRUE (vxmtest::writeSampleFile (file, vxmtest::SampleFormat::wav24, tone, rate));
        files.add (file);
    }

    return files;
}

bool samplesLoaded()
{
    return ! juce::SharedResourcePointer<vxm::SampleCache>()->isLoading();
}

/** Eight bars of held and repeated keys on a running transport at 120 BPM. */
std::vector<float> render (VexmoreAudioProcessor& processor)
{
    struct PlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return info; }
        PositionInfo info;
    } playHead;

    playHead.info.setBpm (120.0);
    playHead.info.setIsPlaying (true);
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (rate, blockSize);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (juce::int64 position = 0; position < (juce::int64) (4 * rate); position += blockSize)
    {
        playHead.info.setTimeInSamples (position);
        playHead.info.setPpqPosition ((double) position / rate * 2.0);

        juce::MidiBuffer midi;
        for (const auto& [at, on] : { std::pair { 300, true }, std::pair { 70000, false }, std::pair { 96000, true },
                                      std::pair { 150000, false } })
            if (at >= position && at < position + blockSize)
                midi.addEvent (on ? juce::MidiMessage::noteOn (1, 60, 1.0f) : juce::MidiMessage::noteOff (1, 60),
                               (int) (at - position));

        buffer.clear();
        processor.processBlock (buffer, midi);

        for (int i = 0; i < blockSize; ++i)
        {
            out.push_back (buffer.getSample (0, i));
            out.push_back (buffer.getSample (1, i));
        }
    }

    processor.setPlayHead (nullptr);
    return out;
}

// What the musician sets, in the units the controls show.
constexpr double attackSeconds = 0.05, firstRowPan = -0.5, secondRowGain = -6.0, firstPitch = 67.0;
constexpr int lfoOne = 1;

class EditorMusicianTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no display";
    }

    static std::unique_ptr<VexmoreEditor> openEditor (VexmoreAudioProcessor& processor)
    {
        std::unique_ptr<VexmoreEditor> editor (dynamic_cast<VexmoreEditor*> (processor.createEditorIfNeeded()));
        runPendingMessages();
        return editor;
    }

    static void closeEditor (VexmoreAudioProcessor& processor, std::unique_ptr<VexmoreEditor>& editor)
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        runPendingMessages();
    }
};

TEST_F (EditorMusicianTest, APresetMadeInTheWindowPlaysAsTheDocumentBuiltDirectly)
{
    const auto kit = writeKit (vxm::AddSamplesButton::getSamplesFolder().getChildFile ("Kit"));
    const auto presetFile = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Session.xml");

    {
        VexmoreAudioProcessor processor;
        auto editor = openEditor (processor);
        auto& controller = processor.getController();

        // Three samples from the add-samples menu's folder of the content.
        auto& addSamples = dynamic_cast<vxm::AddSamplesButton&> (editor->getChild ("addSamples"));
        for (const auto* name : { "kick", "snare", "hat" })
        {
            const auto menu = addSamples.buildSourcesMenu();
            const auto* item = findItem (menu, name);
            ASSERT_NE (item, nullptr) << name;
            ASSERT_TRUE (item->action != nullptr);
            item->action();
            runPendingMessages();
        }
        ASSERT_EQ (controller.getSampleListState().getNumRows(), 3);
        ASSERT_TRUE (waitFor (samplesLoaded));

        // The samples list starts at its third row on every key.
        auto& startRule = dynamic_cast<vxm::FollowRuleDropdown&> (editor->getChild ("dropdown0"));
        const auto ruleMenu = startRule.buildFollowRuleMenu();
        const auto* startAt = findItem (ruleMenu, "Start at");
        ASSERT_NE (startAt, nullptr);
        startRule.applyFollowRuleChoice (startAt->itemID, false);
        runPendingMessages();
        const auto stepMenu = startRule.buildStepChoiceMenu();
        const auto* third = findItem (stepMenu, "3");
        ASSERT_NE (third, nullptr);
        startRule.applyStepChoice (third->itemID, false);

        // Two amplitude rows from the row menu, each edited in its step editor.
        auto& amplitudeList = const_cast<vxm::StepList&> (dynamic_cast<const vxm::StepList&> (editor->getList (1)));
        const int firstNew = controller.getAmplitudeListState().getNumRows();
        amplitudeList.handleRowMenuResult (vxm::StepList::addRowId, -1);
        amplitudeList.handleRowMenuResult (vxm::StepList::addRowId, -1);
        runPendingMessages();
        ASSERT_EQ (controller.getAmplitudeListState().getNumRows(), firstNew + 2);

        auto& amplitudeEditor = dynamic_cast<vxm::AmplitudeEditor&> (editor->getChild ("amplitudeEditor"));
        auto& table = amplitudeList.getTable();

        const auto doubleClickRow = [&] (int row)
        {
            // The first press of a double click selects the row on its own.
            amplitudeList.getModel().cellClicked (row, 1, leftClickOn (table, 1));
            amplitudeList.getModel().cellDoubleClicked (row, 1, leftClickOn (table, 2));
            runPendingMessages();
        };

        doubleClickRow (firstNew);
        ASSERT_TRUE (amplitudeEditor.isVisible());
        amplitudeEditor.getAttack().setValue (attackSeconds, juce::sendNotificationSync);
        amplitudeEditor.getPan().setValue (firstRowPan, juce::sendNotificationSync);

        doubleClickRow (firstNew + 1);
        amplitudeEditor.getGain().setValue (secondRowGain, juce::sendNotificationSync);
        runPendingMessages();

        // A fifth up on the first pitch row, typed into its cell in the pitch view.
        auto& views = dynamic_cast<vxm::ViewSelector&> (editor->getChild ("viewSelector"));
        const auto viewMenu = views.buildViewMenu();
        const auto* pitchView = findItem (viewMenu, "Pitch");
        ASSERT_NE (pitchView, nullptr);
        pitchView->action();
        runPendingMessages();
        const auto& pitchList = dynamic_cast<const vxm::PitchList&> (editor->getList (2));
        ASSERT_TRUE (pitchList.isVisible());
        auto* pitchCell = dynamic_cast<vxm::PitchCell*> (
            const_cast<vxm::PitchList&> (pitchList).getTable().getCellComponent (vxm::PitchList::pitchColumn, 0));
        ASSERT_NE (pitchCell, nullptr);
        auto& pitchInput = pitchCell->getInput();
        pitchInput.openTextEntry();
        pitchInput.getTextEntry().setText ("+7", false);
        pitchInput.getTextEntry().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        runPendingMessages();
        ASSERT_DOUBLE_EQ (controller.getPitch (0), firstPitch);

        // LFO 1 on the pan, from the LFO page's matrix tab.
        auto& lfoPage = dynamic_cast<vxm::LFOControls&> (editor->getChild ("lfo"));
        lfoPage.getTab (vxm::LFOControls::numLfos).triggerClick();
        runPendingMessages();
        ASSERT_EQ (lfoPage.getCurrentPage(), 0);
        auto& matrix = lfoPage.getModulationMatrix();
        ASSERT_TRUE (matrix.isVisible());
        matrix.getModel().backgroundClicked (leftClickOn (matrix.getTable(), 2));
        runPendingMessages();
        ASSERT_EQ (controller.getModulationState().getNumDestinations(), 1);

        const auto routeRow = [&matrix] { return dynamic_cast<vxm::ModMatrixRow*> (matrix.getTable().getCellComponent (1, 0)); };
        ASSERT_NE (routeRow(), nullptr);
        const auto sourceMenu = vxm::ModMatrixRow::buildSourceMenu (0);
        const auto* lfoSource = findItem (sourceMenu, "LFO 1");
        ASSERT_NE (lfoSource, nullptr);
        routeRow()->applySourceChoice (lfoSource->itemID);

        runPendingMessages();
        const auto destinationMenu = vxm::DestinationCatalogue::buildMenu (0);
        const auto* pan = findPath (destinationMenu, vxm::DestinationCatalogue::getMenuPath (vxm::Modulation::globalPan));
        ASSERT_NE (pan, nullptr);
        ASSERT_NE (routeRow(), nullptr);
        routeRow()->applyDestinationChoice (pan->itemID);
        runPendingMessages();
        ASSERT_EQ (controller.getModulationState().getSource (0), lfoOne);
        ASSERT_EQ (controller.getModulationState().getDestination (0), (int) vxm::Modulation::globalPan);

        editor->presetSaveChosen (presetFile, false);
        ASSERT_TRUE (presetFile.existsAsFile());
        closeEditor (processor, editor);
    }

    // A fresh instance opens the preset through its window.
    VexmoreAudioProcessor loaded;
    {
        auto editor = openEditor (loaded);
        editor->presetOpened (presetFile);
        closeEditor (loaded, editor);
    }

    // The same document, built through the model.
    VexmoreAudioProcessor direct;
    {
        runPendingMessages();
        auto& controller = direct.getController();
        controller.addSamples (kit);
        auto& samples = controller.getSampleListState();
        samples.setFollowRule (-1, 2);
        samples.setStepChoice (-1, samples.getRowId (2));

        auto& amplitude = controller.getAmplitudeListState();
        const int firstNew = amplitude.getNumRows();
        amplitude.addRow (-1);
        amplitude.addRow (-1);
        amplitude.setAttack (firstNew, attackSeconds);
        amplitude.setPan (firstNew, firstRowPan);
        amplitude.setGain (firstNew + 1, secondRowGain);

        controller.setPitch (0, firstPitch);

        auto& routes = controller.getModulationState();
        routes.addDestination();
        routes.setSource (0, lfoOne);
        routes.setDestination (0, vxm::Modulation::globalPan);
    }

    // The route came back with the preset, not only the sound of the rows.
    ASSERT_EQ (loaded.getController().getModulationState().getNumDestinations(), 1);
    EXPECT_EQ (loaded.getController().getModulationState().getSource (0), lfoOne);
    EXPECT_EQ (loaded.getController().getModulationState().getDestination (0), (int) vxm::Modulation::globalPan);

    ASSERT_TRUE (waitFor (samplesLoaded));
    runPendingMessages();

    const auto fromWindow = render (loaded);
    const auto fromModel = render (direct);
    ASSERT_EQ (fromWindow.size(), fromModel.size());

    float peak = 0.0f;
    size_t firstDifference = fromWindow.size();
    for (size_t i = 0; i < fromWindow.size(); ++i)
    {
        peak = std::max (peak, std::abs (fromModel[i]));
        if (fromWindow[i] != fromModel[i] && firstDifference == fromWindow.size())
            firstDifference = i;
    }

    EXPECT_GT (peak, 0.1f) << "the document plays nothing";
    EXPECT_EQ (firstDifference, fromWindow.size()) << "the preset plays differently from frame " << firstDifference / 2;
}
} // namespace

