// The window walked through its own components at every UI scale, as a
// musician would before trusting it: the sample editor opened on a loaded row
// with each insert chosen from the insert buttons, then every tab of the LFO
// page. Each step is checked by what the window shows, not by the model.

#include "engine/SampleCache.h"
#include "plugin/PluginProcessor.h"
#include "tests/common/FactoryContent.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/SampleFiles.h"
#include "tests/common/Snapshots.h"
#include "qlw/utility/QlwShared.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
[[maybe_unused]] auto* const messageLoop = ::testing::AddGlobalTestEnvironment (new vxmtest::MessageLoopEnvironment);

using vxmtest::runPendingMessages;
using vxmtest::uiScales;
using vxmtest::waitFor;

juce::MouseEvent leftClickOn (juce::Component& component, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {},
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, {}, now, clicks, false);
}

class EditorViewsWalkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no display";

        vxmtest::installFactoryContentMarker();

        juce::AudioBuffer<float> tone (1, 24000);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / 48000.0)));
        const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("tone.wav");
        ASSERT_TRUE (vxmtest::writeSampleFile (file, vxmtest::SampleFormat::wav24, tone, 48000.0));

        processor = std::make_unique<VexmoreAudioProcessor>();
        runPendingMessages();
        processor->getController().addSamples ({ file });
        ASSERT_TRUE (waitFor ([] { return ! juce::SharedResourcePointer<vxm::SampleCache>()->isLoading(); }));
        runPendingMessages();

        window.reset (dynamic_cast<VexmoreEditor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (window, nullptr);
        runPendingMessages();
    }

    void TearDown() override
    {
        if (window != nullptr)
        {
            processor->editorBeingDeleted (window.get());
            window.reset();
            runPendingMessages();
        }
        processor.reset();
    }

    std::unique_ptr<VexmoreAudioProcessor> processor;
    std::unique_ptr<VexmoreEditor> window;
};

TEST_F (EditorViewsWalkTest, EveryInsertPanelAndLfoTabShowsAtEveryScale)
{
    auto& controller = processor->getController();
    auto& sampleEditor = dynamic_cast<vxm::SampleEditor&> (window->getChild ("sampleEditor"));
    auto& strip = dynamic_cast<vxm::SampleEditorExtras&> (window->getChild ("sampleEditorExtras"));
    auto& lfoPage = dynamic_cast<vxm::LFOControls&> (window->getChild ("lfo"));
    auto& sampleTable = const_cast<vxm::ListBase&> (window->getList (0)).getTable();
    auto& buttons = sampleEditor.getInsertButtons();

    struct Insert
    {
        vxm::InsertEffectButtons::IEButtonBase& button;
        int type;
        juce::Component* panel; // null: no insert, so no strip
        const char* name;
    };
    const Insert inserts[] {
        { buttons.filter, 1, &strip.getFilterParams(), "filter" },
        { buttons.phaser, 2, &strip.getPhaserParams(), "phaser" },
        { buttons.reverb, 3, &strip.getReverbParams(), "reverb" },
        { buttons.delay, 4, &strip.getDelayParams(), "delay" },
        { buttons.bitCrush, 5, &strip.getCrushParams(), "crush" },
        { buttons.none, 0, nullptr, "none" },
    };
    juce::Component* const panels[] { &strip.getFilterParams(), &strip.getPhaserParams(), &strip.getReverbParams(),
                                      &strip.getDelayParams(), &strip.getCrushParams() };

    for (auto scale : uiScales)
    {
        window->setUIScale (scale);
        runPendingMessages();
        ASSERT_EQ (window->getWidth(), (int) (1000 * scale));

        // The sample list's own double click opens the editor on its row.
        auto* model = sampleTable.getModel();
        ASSERT_NE (model, nullptr);
        model->cellClicked (0, 1, leftClickOn (sampleTable, 1));
        model->cellDoubleClicked (0, 1, leftClickOn (sampleTable, 2));
        runPendingMessages();
        ASSERT_TRUE (sampleEditor.isVisible()) << scale;
        ASSERT_TRUE (buttons.isVisible()) << scale;

        for (const auto& insert : inserts)
        {
            SCOPED_TRACE (juce::String (insert.name) + " at " + juce::String (scale));
            ASSERT_TRUE (insert.button.onClick != nullptr);
            insert.button.onClick (leftClickOn (insert.button, 1));
            runPendingMessages();

            EXPECT_EQ (controller.getSampleListState().getInsertType (0), insert.type);

            if (insert.panel == nullptr)
            {
                EXPECT_TRUE (! strip.isVisible() || strip.getHeight() == 0);
                continue;
            }

            ASSERT_TRUE (strip.isVisible());
            EXPECT_EQ (strip.getHeight(), (int) (150 * scale));
            EXPECT_EQ (strip.getY(), sampleEditor.getBottom());
            for (auto* panel : panels)
                EXPECT_EQ (panel->isVisible(), panel == insert.panel);
            EXPECT_FALSE (insert.panel->getBounds().isEmpty());

            // The panel is drawn: its first control differs from the strip's bare corner.
            const auto picture = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
            const auto* first = insert.panel->getChildComponent (insert.panel == panels[0] ? 3 : 0);
            ASSERT_NE (first, nullptr);
            const auto centre = first->getBounds().getCentre() + insert.panel->getPosition() + strip.getPosition();
            const auto corner = strip.getPosition() + juce::Point<int> (strip.getWidth() - 3, strip.getHeight() - 3);
            EXPECT_NE (picture.getPixelAt (centre.x, centre.y), picture.getPixelAt (corner.x, corner.y));
        }

        sampleEditor.getCloseButton().onClick();
        runPendingMessages();
        EXPECT_FALSE (sampleEditor.isVisible()) << scale;

        // Every tab of the LFO page through its own button: five LFOs, then the matrix.
        for (int tab = 0; tab <= vxm::LFOControls::numLfos; ++tab)
        {
            SCOPED_TRACE ("tab " + juce::String (tab) + " at " + juce::String (scale));
            lfoPage.getTab (tab).triggerClick();
            runPendingMessages();

            const int page = tab == vxm::LFOControls::numLfos ? 0 : tab + 1;
            EXPECT_EQ (lfoPage.getCurrentPage(), page);
            EXPECT_TRUE (lfoPage.getTab (tab).getToggleState());
            EXPECT_EQ (lfoPage.getModulationMatrix().isVisible(), page == 0);
            EXPECT_EQ (lfoPage.getAddButton().isVisible(), page == 0);
            for (int lfo = 1; lfo <= vxm::LFOControls::numLfos; ++lfo)
                EXPECT_EQ (lfoPage.getSpeed (lfo).getComponent()->isVisible(), lfo == page) << "LFO " << lfo;
        }

        vxmtest::snapshotComponent (*window, "walk-matrix-" + juce::String (scale));
    }
}

// With no panel pictures (this build ships none) every label is drawn on the
// plain panel: each must read on what lies under it, at 3:1 or better. Measured
// on the window's own pictures, on labels whose colours once came from a skin
// meant for light pictures: a lit insert button, a step editor's heading and
// the empty matrix's hint.
TEST_F (EditorViewsWalkTest, LabelsOnThePlainPanelReadAtEveryScale)
{
    auto& controller = processor->getController();
    if (controller.getFilterListState().getNumRows() == 0)
        controller.addFilterRow (-1);
    auto& sampleEditor = dynamic_cast<vxm::SampleEditor&> (window->getChild ("sampleEditor"));
    auto& filterEditor = dynamic_cast<vxm::FilterEditor&> (window->getChild ("filterEditor"));
    auto& lfoPage = dynamic_cast<vxm::LFOControls&> (window->getChild ("lfo"));
    auto& sampleTable = const_cast<vxm::ListBase&> (window->getList (0)).getTable();
    auto& buttons = sampleEditor.getInsertButtons();

    for (auto scale : uiScales)
    {
        const auto at = juce::String (scale);
        window->setUIScale (scale);
        runPendingMessages();

        auto* model = sampleTable.getModel();
        model->cellClicked (0, 1, leftClickOn (sampleTable, 1));
        model->cellDoubleClicked (0, 1, leftClickOn (sampleTable, 2));
        runPendingMessages();
        const std::pair<vxm::InsertEffectButtons::IEButtonBase*, const char*> lit[] { { &buttons.delay, "delay" },
                                                                                       { &buttons.none, "none" } };
        for (const auto& [button, name] : lit)
        {
            button->onClick (leftClickOn (*button, 1));
            runPendingMessages();
            const auto picture = vxmtest::snapshotComponent (*window, "plain-panel-insert-" + juce::String (name) + "-" + at);
            const auto area = window->getLocalArea (button, button->getLocalBounds());
            EXPECT_GE (vxmtest::textContrastIn (picture, area.reduced (area.getWidth() / 6, area.getHeight() / 4)), 3.0)
                << "lit insert button " << name << " at " << scale;
        }
        sampleEditor.getCloseButton().onClick();
        runPendingMessages();

        controller.editFilterRow (0);
        runPendingMessages();
        ASSERT_TRUE (filterEditor.isVisible()) << scale;
        {
            const auto picture = vxmtest::snapshotComponent (*window, "plain-panel-filter-editor-" + at);
            const auto heading = window->getLocalArea (&filterEditor, filterEditor.getHeadingArea (scale));
            const auto textHeight = (int) (44 * scale);
            EXPECT_GE (vxmtest::textContrastIn (picture, heading.withSizeKeepingCentre (textHeight * 2, textHeight / 2)), 3.0)
                << "\"Filter\" heading at " << scale;
        }
        controller.closeEditor();
        runPendingMessages();

        lfoPage.getTab (vxm::LFOControls::numLfos).triggerClick();
        runPendingMessages();
        {
            auto& matrix = lfoPage.getModulationMatrix();
            ASSERT_TRUE (matrix.isVisible());
            const auto picture = vxmtest::snapshotComponent (*window, "plain-panel-matrix-" + at);
            const auto area = window->getLocalArea (&matrix, matrix.getLocalBounds());
            EXPECT_GE (vxmtest::textContrastIn (picture, area.withSizeKeepingCentre (area.getWidth() / 2, 8)), 3.0)
                << "the empty matrix's hint at " << scale;
        }
    }
}

// At the smallest UI size every text keeps the readable minimum and the small
// controls keep their shape: the insert panel's knob labels and the Ping-Pong
// switch's "Off"/"On", the switch itself, the LFO tabs and the editor's close
// cross, measured in the window's 0.5 picture.
TEST_F (EditorViewsWalkTest, TheSmallestSizeKeepsEveryTextReadable)
{
    auto& controller = processor->getController();
    auto& sampleEditor = dynamic_cast<vxm::SampleEditor&> (window->getChild ("sampleEditor"));
    auto& strip = dynamic_cast<vxm::SampleEditorExtras&> (window->getChild ("sampleEditorExtras"));
    auto& lfoPage = dynamic_cast<vxm::LFOControls&> (window->getChild ("lfo"));
    auto& sampleTable = const_cast<vxm::ListBase&> (window->getList (0)).getTable();
    auto& delay = strip.getDelayParams();

    window->setUIScale (0.5f);
    runPendingMessages();
    auto* model = sampleTable.getModel();
    model->cellClicked (0, 1, leftClickOn (sampleTable, 1));
    model->cellDoubleClicked (0, 1, leftClickOn (sampleTable, 2));
    runPendingMessages();
    sampleEditor.getInsertButtons().delay.onClick (leftClickOn (sampleEditor.getInsertButtons().delay, 1));
    runPendingMessages();
    ASSERT_TRUE (delay.isVisible() && strip.isVisible());
    ASSERT_EQ (controller.getSampleListState().getInsertType (0), 4);

    const auto picture = vxmtest::snapshotComponent (*window, "smallest-size-delay-panel");
    // Capital letters of an 8-pixel text are at least 5 pixels tall.
    constexpr int capitalInk = 5;
    const auto inWindow = [this] (juce::Component& c, juce::Rectangle<int> r) { return window->getLocalArea (&c, r); };

    // The knob's name lies between the panel's top and the knob.
    const auto time = inWindow (delay, delay.timeKnob.getBounds());
    const auto nameArea = juce::Rectangle<int> (time.getX(), inWindow (delay, delay.getLocalBounds()).getY(), time.getWidth(),
                                                time.getY() - inWindow (delay, delay.getLocalBounds()).getY());
    EXPECT_GE (vxmtest::inkBounds (picture, nameArea).getHeight(), capitalInk) << "\"Time (ms)\"";

    // The switch scales with the strip and sits in the knob row; its words sit beside it.
    const auto pingPong = inWindow (delay, delay.pingPongSwitch.getBounds());
    EXPECT_EQ (delay.pingPongSwitch.getHeight(), 8);
    EXPECT_GE (pingPong.getY(), time.getY());
    EXPECT_LE (pingPong.getBottom(), time.getBottom());
    const auto mixRight = inWindow (delay, delay.mixKnob.getBounds()).getRight();
    const auto off = vxmtest::inkBounds (picture, pingPong.withLeft (mixRight).withRight (pingPong.getX()).expanded (0, 4), 0.35f);
    const auto on = vxmtest::inkBounds (picture, pingPong.withX (pingPong.getRight() + 1).withWidth (19).expanded (0, 4), 0.35f);
    EXPECT_GE (off.getHeight(), capitalInk) << "\"Off\"";
    EXPECT_GE (on.getHeight(), capitalInk) << "\"On\"";

    // The close cross is a cross, not a dot.
    auto& close = sampleEditor.getCloseButton();
    const auto cross = vxmtest::inkBounds (picture, inWindow (close, close.getLocalBounds()));
    EXPECT_GE (cross.getWidth(), close.getWidth() - 2);
    EXPECT_GE (cross.getHeight(), close.getHeight() - 2);

    sampleEditor.getCloseButton().onClick();
    runPendingMessages();
    const auto lfoPicture = vxmtest::snapshotComponent (*window, "smallest-size-lfo-tabs");
    auto& tab = lfoPage.getTab (1);
    EXPECT_GE (vxmtest::inkBounds (lfoPicture, inWindow (tab, tab.getLocalBounds().reduced (1)), 0.3f).getHeight(), capitalInk)
        << "\"" << tab.getButtonText() << "\"";

    // The global selectors' words: "Timing:" over its value.
    auto& timing = window->getChild ("timing");
    const auto timingLabel = inWindow (timing, timing.getLocalBounds().withHeight (timing.getHeight() / 2));
    EXPECT_GE (vxmtest::inkBounds (lfoPicture, timingLabel, 0.5f).getHeight(), capitalInk) << "\"Timing:\"";
}

// The labels a musician needs, measured in the window's pictures at every
// size: what must be read reaches 4.5:1 on what lies under it, what is dimmed
// because it does not apply still reaches 3:1, the small texts keep the
// readable height and scale like their neighbours, and the LFO's sync words
// stand clear of the Amount knob beside them.
TEST_F (EditorViewsWalkTest, TheLabelsAMusicianNeedsReadAndStandClearAtEveryScale)
{
    constexpr double readable = 4.5, dimmedReadable = 3.0;
    constexpr int capitalInk = 5; // capital letters of an 8-pixel text
    constexpr float smallInk = 0.35f; // the brightness small white text reaches
    auto& controller = processor->getController();
    if (controller.getFilterListState().getNumRows() == 0)
        controller.addFilterRow (-1);
    auto& sampleEditor = dynamic_cast<vxm::SampleEditor&> (window->getChild ("sampleEditor"));
    auto& strip = dynamic_cast<vxm::SampleEditorExtras&> (window->getChild ("sampleEditorExtras"));
    auto& filterEditor = dynamic_cast<vxm::FilterEditor&> (window->getChild ("filterEditor"));
    auto& lfoPage = dynamic_cast<vxm::LFOControls&> (window->getChild ("lfo"));
    auto& options = window->getChild ("options");
    auto& sampleTable = const_cast<vxm::ListBase&> (window->getList (0)).getTable();
    auto& sync = *lfoPage.getSync (1).getButton();
    auto* syncParameter = processor->getParameterState().getParameter ("lfo1_sync");

    const auto inWindow = [this] (juce::Component& c, juce::Rectangle<int> r) { return window->getLocalArea (&c, r); };
    const auto windowPicture = [this] { return window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f); };

    for (auto scale : uiScales)
    {
        SCOPED_TRACE ("at " + juce::String (scale));
        const auto at = juce::String (scale);
        window->setUIScale (scale);
        runPendingMessages();

        // Each tab's name, lit and unlit, with every tab lit in turn.
        for (int lit = 0; lit <= vxm::LFOControls::numLfos; ++lit)
        {
            lfoPage.getTab (lit).triggerClick();
            runPendingMessages();
            const auto picture = windowPicture();
            if (lit == vxm::LFOControls::numLfos)
                vxmtest::writeSnapshot (picture, "labels-matrix-tab-" + at);
            for (int tab = 0; tab <= vxm::LFOControls::numLfos; ++tab)
            {
                auto& button = lfoPage.getTab (tab);
                const auto ratio = vxmtest::textContrastIn (picture, inWindow (button, button.getLocalBounds().reduced (2)));
                EXPECT_GE (ratio, readable) << "\"" << button.getButtonText() << "\"" << (tab == lit ? " lit" : " unlit");
            }
        }

        // Sync on draws the division names round the speed knob; none of
        // what it adds lands on the Amount knob's drawing or touches it.
        lfoPage.getTab (0).triggerClick();
        syncParameter->setValueNotifyingHost (0.0f);
        ASSERT_TRUE (waitFor ([&] { return ! sync.getToggleState(); }));
        runPendingMessages();
        const auto free = windowPicture();
        syncParameter->setValueNotifyingHost (1.0f);
        ASSERT_TRUE (waitFor ([&] { return sync.getToggleState(); }));
        runPendingMessages();
        const auto synced = vxmtest::snapshotComponent (*window, "labels-lfo-synced-" + at);

        // The gap between what sync adds and the knob's drawing.
        auto& amount = *lfoPage.getAmount (1).getComponent();
        const auto knob = amount.createComponentSnapshot (amount.getLocalBounds(), true, 1.0f);
        const auto knobArea = inWindow (amount, amount.getLocalBounds());
        constexpr int wantedGap = 2;
        int gap = wantedGap + 1;
        for (int y = -wantedGap; y < knob.getHeight() + wantedGap; ++y)
            for (int x = -wantedGap; x < knob.getWidth() + wantedGap; ++x)
            {
                const juce::Point<int> p (knobArea.getX() + x, knobArea.getY() + y);
                if (free.getPixelAt (p.x, p.y) == synced.getPixelAt (p.x, p.y))
                    continue;
                for (int dy = -wantedGap; dy <= wantedGap; ++dy)
                    for (int dx = -wantedGap; dx <= wantedGap; ++dx)
                        if (knob.getBounds().contains (x + dx, y + dy) && knob.getPixelAt (x + dx, y + dy).getAlpha() > 40)
                            gap = juce::jmin (gap, juce::jmax (std::abs (dx), std::abs (dy)));
            }
        EXPECT_GT (gap, wantedGap) << "pixels of the sync names on or against the Amount knob";
        syncParameter->setValueNotifyingHost (0.0f);
        ASSERT_TRUE (waitFor ([&] { return ! sync.getToggleState(); }));

        // "Options" keeps the readable height at every size.
        {
            const auto picture = windowPicture();
            const auto ink = vxmtest::inkBounds (picture, inWindow (options, options.getLocalBounds().reduced (1)), smallInk);
            EXPECT_GE (ink.getHeight(), capitalInk) << "\"Options\" " << ink.toString();
            const auto ratio = vxmtest::textContrastIn (picture, inWindow (options, options.getLocalBounds().reduced (2)));
            EXPECT_GE (ratio, readable) << "\"Options\"";
        }

        // The sample editor on a loaded row: its tempo, dimmed while the BPM
        // switch is off, and the insert filter's type names.
        auto* model = sampleTable.getModel();
        model->cellClicked (0, 1, leftClickOn (sampleTable, 1));
        model->cellDoubleClicked (0, 1, leftClickOn (sampleTable, 2));
        runPendingMessages();
        ASSERT_TRUE (sampleEditor.isVisible());
        auto& bpm = sampleEditor.getBpmCell();
        for (const auto enabled : { false, true })
        {
            controller.setBpmEnabled (0, enabled);
            runPendingMessages();
            ASSERT_EQ (bpm.isEnabled(), enabled);
            const auto picture = vxmtest::snapshotComponent (*window, juce::String ("labels-tempo-") + (enabled ? "on-" : "off-") + at);
            const auto ratio = vxmtest::textContrastIn (picture, inWindow (bpm.getInput(), bpm.getInput().getLocalBounds()));
            EXPECT_GE (ratio, enabled ? readable : dimmedReadable) << "the tempo " << (enabled ? "in use" : "dimmed");
        }
        controller.setBpmEnabled (0, false);

        auto& buttons = sampleEditor.getInsertButtons();
        buttons.filter.onClick (leftClickOn (buttons.filter, 1));
        runPendingMessages();
        auto& filter = strip.getFilterParams();
        ASSERT_TRUE (filter.isVisible());
        {
            const auto picture = vxmtest::snapshotComponent (*window, "labels-insert-filter-" + at);
            // Each name's ink, then the capital T of the switch's title "Type"
            // above the upper names: the names' letters are as tall as it.
            const auto sw = inWindow (filter, filter.typeSwitch.getBounds());
            const auto b = (float) sw.getHeight() / 2.0f;
            int upperNamesTop = sw.getY();
            std::vector<juce::Rectangle<int>> names;
            for (int i = 0; i < vxm::FilterParams::typeNames.size(); ++i)
            {
                const auto box = filter.getTypeNameBox (i);
                const auto area = inWindow (filter, box.withSizeKeepingCentre (box.getWidth(), 1.6f * b).getSmallestIntegerContainer());
                names.push_back (vxmtest::inkBounds (picture, area, smallInk));
                if (i % 2 == 1)
                    upperNamesTop = juce::jmin (upperNamesTop, names.back().getY());
                EXPECT_GE (vxmtest::textContrastIn (picture, area), readable) << vxm::FilterParams::typeNames[i];
            }
            const auto panelTop = inWindow (filter, filter.getLocalBounds()).getY();
            const auto title = vxmtest::inkBounds (picture, sw.withY (panelTop).withBottom (upperNamesTop - 1), smallInk);
            ASSERT_FALSE (title.isEmpty());
            const auto capitalT = vxmtest::inkBounds (picture, title.withWidth (juce::jmax (2, title.getWidth() / 4)), smallInk);
            for (int i = 0; i < vxm::FilterParams::typeNames.size(); ++i)
                EXPECT_GE (names[(size_t) i].getHeight(), capitalT.getHeight() - 1) << vxm::FilterParams::typeNames[i] << " beside \"Type\"";
        }
        buttons.none.onClick (leftClickOn (buttons.none, 1));
        sampleEditor.getCloseButton().onClick();
        runPendingMessages();

        // The filter step editor's names beside its type switch.
        controller.editFilterRow (0);
        runPendingMessages();
        ASSERT_TRUE (filterEditor.isVisible());
        {
            const auto picture = vxmtest::snapshotComponent (*window, "labels-filter-types-" + at);
            for (int i = 0; i < filterEditor.filterTypeNames.size(); ++i)
            {
                const auto ratio = vxmtest::textContrastIn (picture, inWindow (filterEditor, filterEditor.getTypeNameArea (i, scale)));
                EXPECT_GE (ratio, readable) << "\"" << filterEditor.filterTypeNames[i] << "\"";
            }
        }
        controller.closeEditor();
        runPendingMessages();
    }
}
} // namespace
