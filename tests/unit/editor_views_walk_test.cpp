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
#include "qlw/laf/QLWLaF.h"
#include "qlw/uikit/ColumnLabel.h"
#include "qlw/utility/Fonts.h"
#include "qlw/utility/QlwShared.h"
#include "ui/PluginEditor.h"
#include "ui/lists/SampleList.h"
#include "ui/sample/PlayModeDropdown.h"
#include "ui/shell/ViewSelector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace
{
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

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

/** The bounds of the pixels that differ between two pictures of the same
    window, within `area`, leaving out `skipped` (a control that changes with
    them) and the disc of `radius` round `centre`. Empty when none differ. */
juce::Rectangle<int> changedInk (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area,
                                 juce::Rectangle<int> skipped, juce::Point<int> centre, int radius)
{
    juce::Rectangle<int> ink;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const juce::Point<int> p (x, y);
            if (skipped.contains (p) || p.getDistanceFrom (centre) <= radius
                || before.getPixelAt (x, y) == after.getPixelAt (x, y))
                continue;
            ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
        }
    return ink;
}

/** A menu (of items without icons) opened over the window as a musician sees
    it: the window's picture with the menu on it, and each item's text column
    in the window. No texts when the menu did not open. */
struct OpenMenu
{
    juce::Image picture;
    std::vector<juce::Rectangle<int>> texts; // one per item, separators included
};

OpenMenu openOver (juce::Component& window, juce::PopupMenu menu)
{
    const auto before = window.getNumChildComponents();
    menu.showMenuAsync (juce::PopupMenu::Options().withParentComponent (&window).withTargetScreenArea (
        window.localAreaToGlobal (juce::Rectangle<int> (window.getWidth() / 3, window.getHeight() / 3, 1, 1))));
    OpenMenu open;
    if (window.getNumChildComponents() <= before)
        return open;

    auto* menuWindow = window.getChildComponent (window.getNumChildComponents() - 1);
    for (auto* item : menuWindow->getChildren())
    {
        const auto columns = qlw::QLWLaF::getPopupItemColumns (item->getLocalBounds(), false);
        open.texts.push_back (window.getLocalArea (item, columns.text.reduced (0, 2)));
    }
    open.picture = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    return open;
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

    /** Opens the sample editor on the first row, by the sample list's own double click. */
    void openSampleEditorOnFirstRow()
    {
        auto& table = const_cast<vxm::ListBase&> (window->getList (0)).getTable();
        auto* model = table.getModel();
        ASSERT_NE (model, nullptr);
        model->cellClicked (0, 1, leftClickOn (table, 1));
        model->cellDoubleClicked (0, 1, leftClickOn (table, 2));
        runPendingMessages();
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

        openSampleEditorOnFirstRow();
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

// The step editor lies over the list band, so it follows the list shown: a
// filter editor left open (here with no filter row selected, after an
// effects row was picked) closes when the header's menu switches to another
// list, and a double click on an effects row, which has no editor, opens
// none. Its own list keeps it open.
TEST_F (EditorViewsWalkTest, TheStepEditorFollowsTheListShownAtEveryScale)
{
    auto& controller = processor->getController();
    if (controller.getFilterListState().getNumRows() == 0)
        controller.addFilterRow (-1);
    if (controller.getEffectListState().getNumRows() == 0)
        controller.addEffectRow (-1);
    auto& filterEditor = dynamic_cast<vxm::FilterEditor&> (window->getChild ("filterEditor"));
    auto& selector = dynamic_cast<vxm::ViewSelector&> (window->getChild ("viewSelector"));
    constexpr int filterView = 3, effectsView = 4;

    // Chooses a list from the header's menu, as a click on its item does.
    const auto choose = [&selector] (int view)
    {
        const auto menu = selector.buildViewMenu();
        juce::PopupMenu::MenuItemIterator items (menu);
        for (int item = 0; items.next(); ++item)
            if (item == view)
                items.getItem().action();
        runPendingMessages();
    };

    for (auto scale : uiScales)
    {
        SCOPED_TRACE ("at " + juce::String (scale));
        window->setUIScale (scale);
        choose (filterView);
        controller.editFilterRow (0);
        runPendingMessages();
        ASSERT_TRUE (filterEditor.isVisible());

        choose (filterView);
        EXPECT_TRUE (filterEditor.isVisible()) << "its own list chosen again";

        controller.selectRow (0, vxm::SelectionModel::effects, true);
        runPendingMessages();
        ASSERT_TRUE (filterEditor.isVisible()) << "picking an effects row leaves the editor as it was";

        choose (effectsView);
        const auto& effects = window->getList (effectsView);
        ASSERT_TRUE (effects.isVisible());
        EXPECT_FALSE (filterEditor.isVisible()) << "the filter editor stays over the Effects list";
        vxmtest::snapshotComponent (*window, "view-switch-effects-" + juce::String (scale));
        for (const char* editor : { "sampleEditor", "amplitudeEditor", "pitchEditor", "filterEditor" })
            EXPECT_FALSE (window->getChild (editor).isVisible()) << editor << " over the Effects list";

        auto& table = const_cast<vxm::ListBase&> (effects).getTable();
        table.getModel()->cellDoubleClicked (0, 1, leftClickOn (table, 2));
        runPendingMessages();
        EXPECT_FALSE (filterEditor.isVisible()) << "a double click on an effects row";
        EXPECT_FALSE (controller.isEditingFilter());

        // Back on the filter list the editor is closed until a row is opened.
        choose (filterView);
        EXPECT_FALSE (filterEditor.isVisible());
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
    auto& buttons = sampleEditor.getInsertButtons();

    for (auto scale : uiScales)
    {
        const auto at = juce::String (scale);
        window->setUIScale (scale);
        runPendingMessages();

        openSampleEditorOnFirstRow();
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
    auto& delay = strip.getDelayParams();

    window->setUIScale (0.5f);
    runPendingMessages();
    openSampleEditorOnFirstRow();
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
// size, its menus included: what must be read reaches 4.5:1 on what lies under it, what is dimmed
// because it does not apply still reaches 3:1, the small texts keep the
// readable height and scale like their neighbours, and the LFO's sync words
// stand clear of the Amount knob beside them and read as the speed knob's.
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

        // "2 Bars" and "Triplet", the upper ends of the speed knob's scale:
        // found as what sync adds above the knob, outside its round (where its
        // scale and pointer change too) and the Sync switch (which flips).
        {
            auto& speed = *lfoPage.getSpeed (1).getComponent();
            auto& syncSwitch = *lfoPage.getSync (1).getComponent();
            const auto knobArea = inWindow (speed, speed.getLocalBounds());
            const auto centre = knobArea.getCentre();
            const auto switchArea = inWindow (syncSwitch, syncSwitch.getLocalBounds());
            const auto bar = inWindow (lfoPage.getHorizontalDisplay (1), lfoPage.getHorizontalDisplay (1).getLocalBounds());
            const auto above = juce::Rectangle<int>::leftTopRightBottom (inWindow (amount, amount.getLocalBounds()).getCentreX(),
                                                                         bar.getBottom() + 1, knobArea.getRight() + knobArea.getWidth(),
                                                                         centre.y);
            const auto twoBars = changedInk (free, synced, above.withRight (centre.x), switchArea.expanded (2), centre, knobArea.getWidth() / 2);
            const auto triplet = changedInk (free, synced, above.withLeft (centre.x), switchArea.expanded (2), centre, knobArea.getWidth() / 2);
            ASSERT_GE (twoBars.getHeight(), capitalInk) << "\"2 Bars\" " << twoBars.toString();
            ASSERT_GE (triplet.getHeight(), capitalInk) << "\"Triplet\" " << triplet.toString();

            const auto level = juce::jmin (twoBars.getBottom(), triplet.getBottom()) - juce::jmax (twoBars.getY(), triplet.getY());
            EXPECT_GE (2 * level, juce::jmin (twoBars.getHeight(), triplet.getHeight())) << "\"2 Bars\" " << twoBars.toString() << " level with \"Triplet\" " << triplet.toString();
            EXPECT_TRUE (twoBars.getBottom() <= switchArea.getY() || twoBars.getY() >= switchArea.getBottom())
                << "\"2 Bars\" " << twoBars.toString() << " level with the Sync switch " << switchArea.toString();
            EXPECT_GE (twoBars.getRight(), knobArea.getX()) << "\"2 Bars\" " << twoBars.toString() << " off toward the Amount knob";
        }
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
        openSampleEditorOnFirstRow();
        ASSERT_TRUE (sampleEditor.isVisible());
        // The value boxes are drawn scaled, their text no smaller than any label's.
        auto& bpm = sampleEditor.getBpmCell();
        auto& tune = sampleEditor.getTuneCell();
        for (auto* cell : { static_cast<vxm::ValueCell*> (&bpm), static_cast<vxm::ValueCell*> (&tune) })
        {
            auto& input = cell->getInput();
            const auto drawnHeight = input.getFont().getHeight() * input.getTransform().getScaleFactor();
            EXPECT_GE (drawnHeight, qlw::Fonts::minimumHeight - 0.01f) << "\"" << input.getDisplayedText() << "\"";
        }
        for (const auto enabled : { false, true })
        {
            controller.setBpmEnabled (0, enabled);
            runPendingMessages();
            ASSERT_EQ (bpm.isEnabled(), enabled);
            const auto picture = vxmtest::snapshotComponent (*window, juce::String ("labels-tempo-") + (enabled ? "on-" : "off-") + at);
            const auto ratio = vxmtest::textContrastIn (picture, inWindow (bpm.getInput(), bpm.getInput().getLocalBounds()));
            EXPECT_GE (ratio, enabled ? readable : dimmedReadable) << "the tempo " << (enabled ? "in use" : "dimmed");
            EXPECT_GE (vxmtest::textContrastIn (picture, inWindow (tune.getInput(), tune.getInput().getLocalBounds())), readable)
                << "the tune";
        }
        controller.setBpmEnabled (0, false);

        // The follow rule's menu from the sample editor: the current rule is
        // ticked and cannot be chosen again, yet reads as plainly as the rest.
        {
            auto& followRule = sampleEditor.getFollowRuleDropdown();
            ASSERT_EQ (followRule.getFollowRule(), 0);
            const auto menu = followRule.buildFollowRuleMenu();
            const auto open = openOver (*window, menu);
            ASSERT_FALSE (open.texts.empty()) << "the menu did not open";
            juce::PopupMenu::MenuItemIterator items (menu);
            for (const auto& box : open.texts)
            {
                ASSERT_TRUE (items.next());
                const auto& item = items.getItem();
                if (item.isSeparator)
                    continue;
                EXPECT_GE (vxmtest::textContrastIn (open.picture, box), readable)
                    << "\"" << item.text << "\"" << (item.isTicked ? " ticked" : "") << (item.isEnabled ? "" : " disabled");
            }
            vxmtest::writeSnapshot (open.picture, "labels-follow-rule-menu-" + at);
            juce::PopupMenu::dismissAllActiveMenus();
            runPendingMessages();
        }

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
        // The delay's knob names and its Ping-Pong switch with its two words.
        buttons.delay.onClick (leftClickOn (buttons.delay, 1));
        runPendingMessages();
        auto& delay = strip.getDelayParams();
        ASSERT_TRUE (delay.isVisible());
        {
            const auto picture = vxmtest::snapshotComponent (*window, "labels-insert-delay-" + at);
            const auto panelTop = inWindow (delay, delay.getLocalBounds()).getY();
            const auto above = [&] (juce::Component& control)
            {
                const auto area = inWindow (delay, control.getBounds());
                return area.withY (panelTop).withBottom (area.getY());
            };
            const auto mixRight = inWindow (delay, delay.mixKnob.getBounds()).getRight();
            const auto sw = inWindow (delay, delay.pingPongSwitch.getBounds());
            const std::pair<const char*, juce::Rectangle<int>> labels[] {
                { "Time (ms)", above (delay.timeKnob) },
                { "Feedback", above (delay.feedbackKnob) },
                { "Mix", above (delay.mixKnob) },
                { "Ping-Pong", above (delay.pingPongSwitch).withLeft (mixRight).withRight (sw.getRight() + sw.getWidth()) },
                { "Off", sw.withLeft (mixRight).withRight (sw.getX()).expanded (0, 2) },
                { "On", sw.withX (sw.getRight() + 1).expanded (0, 2) },
            };
            for (const auto& [name, area] : labels)
                EXPECT_GE (vxmtest::textContrastIn (picture, area), readable) << "\"" << name << "\" " << area.toString();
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

        // The options menu with no skins installed: "Themes" cannot be
        // opened, so it is dimmed, still readable and plainly unlike the
        // items that can be chosen.
        {
            auto& optionsMenu = dynamic_cast<VexmoreEditor::OptionsButton&> (options);
            const auto menu = optionsMenu.getMenu();
            const auto open = openOver (*window, menu);
            ASSERT_FALSE (open.texts.empty()) << "the menu did not open";
            juce::PopupMenu::MenuItemIterator items (menu);
            double dimmed = 0.0, strongestEnabled = 0.0;
            for (const auto& box : open.texts)
            {
                ASSERT_TRUE (items.next());
                const auto& item = items.getItem();
                if (item.isSeparator)
                    continue;
                const auto ratio = vxmtest::textContrastIn (open.picture, box);
                if (item.text == "Themes")
                {
                    ASSERT_FALSE (item.isEnabled) << "no skins, yet \"Themes\" opens";
                    dimmed = ratio;
                }
                else if (item.isEnabled)
                {
                    strongestEnabled = juce::jmax (strongestEnabled, ratio);
                    EXPECT_GE (ratio, readable) << "\"" << item.text << "\"";
                }
            }
            vxmtest::writeSnapshot (open.picture, "labels-options-menu-" + at);
            EXPECT_GE (dimmed, dimmedReadable) << "\"Themes\"";
            EXPECT_LT (dimmed, 0.6 * strongestEnabled) << "\"Themes\" looks as if it could be chosen";
            juce::PopupMenu::dismissAllActiveMenus();
            runPendingMessages();
        }
    }
}

/** Paints like the software renderer and notes each glyph it draws: how many
    pixels tall its font comes out once every transform above it is applied,
    and where it lands. So a test can read every text's real drawn size. */
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    struct Glyph
    {
        float pixels;
        juce::Point<float> at;
        juce::String face; // the font's own name: a placeholder for a font no maker sized
    };
    std::vector<Glyph> glyphs;

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        const auto placed = stack->transform.getTransformWith (t);
        glyphs.push_back ({ getFont().getHeight() * std::hypot (placed.mat01, placed.mat11), { placed.getTranslationX(), placed.getTranslationY() },
                            getFont().getTypefaceName() });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }
};

/** Every glyph `component` and its children draw. */
std::vector<GlyphRecorder::Glyph> drawnGlyphs (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    GlyphRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        component.paintEntireComponent (g, false);
    }
    return recorder.glyphs;
}

/** The smallest glyph drawn, for a failure's message: its height and place. */
juce::String smallest (const std::vector<GlyphRecorder::Glyph>& glyphs)
{
    const auto found = std::min_element (glyphs.begin(), glyphs.end(), [] (const auto& a, const auto& b) { return a.pixels < b.pixels; });
    return found == glyphs.end() ? juce::String ("none")
                                 : juce::String (found->pixels) + " px at " + found->at.toString();
}

/** Where each line of a macro name lies in the window, as its label draws it:
    measured with the helper the label measures with. */
juce::Rectangle<float> nameBox (juce::Component& window, const qlw::ColumnLabel& label)
{
    const auto& fit = label.getFit();
    const auto area = window.getLocalArea (&label, label.getLocalBounds()).toFloat();
    juce::Rectangle<float> box;
    for (int i = 0; i < fit.lines.size(); ++i)
    {
        const auto width = qlw::Utils::getTextWidth (fit.lines[i], fit.font);
        const auto line = juce::Rectangle<float> (area.getCentreX() - width / 2.0f, area.getY() + (float) i * fit.font.getHeight(),
                                                  width, fit.font.getHeight());
        box = box.isEmpty() ? line : box.getUnion (line);
    }
    return box;
}

// The texts that once slipped under the readable bar, at every size: the
// macro names under their knobs (at the longest a name may be), the Undo
// button before the first edit, the play-mode names in the sample table, the
// delay's "Off"/"On", the LFO's sync words, the list header's line after
// "Effects", the empty matrix's hint and why a sample failed. Needed text
// reads at 4.5:1, dimmed text at 3:1, no letter is under 8 pixels, nothing is
// cut or runs into its neighbour, and the texts that stayed small at full
// size grow.
TEST_F (EditorViewsWalkTest, TheTextsThatOnceSlippedReadAtEveryScale)
{
    constexpr double readable = 4.5, dimmedReadable = 3.0;
    constexpr float smallInk = 0.35f;
    auto& controller = processor->getController();
    auto& sampleEditor = dynamic_cast<vxm::SampleEditor&> (window->getChild ("sampleEditor"));
    auto& strip = dynamic_cast<vxm::SampleEditorExtras&> (window->getChild ("sampleEditorExtras"));
    auto& lfoPage = dynamic_cast<vxm::LFOControls&> (window->getChild ("lfo"));
    auto& sampleTable = const_cast<vxm::ListBase&> (window->getList (0)).getTable();
    auto& selector = window->getChild ("viewSelector");
    auto& undo = window->getChild ("undo");
    auto* syncParameter = processor->getParameterState().getParameter ("lfo1_sync");
    const auto inWindow = [this] (juce::Component& c, juce::Rectangle<int> r) { return window->getLocalArea (&c, r); };
    const auto windowPicture = [this] { return window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f); };

    // Names of the most characters a name may have: words to wrap, one word
    // that no column holds, and wide letters.
    const char* const macroNames[] { "Resonance and drive!", "Supercalifragilistic", "Wide stereo spread x", "MW to LFO WOW amount" };
    for (int k = 0; k < 4; ++k)
    {
        ASSERT_EQ (juce::String (macroNames[k]).length(), vxm::EditorHost::macroNameCharacters);
        dynamic_cast<juce::Label&> (window->getChild ("macroLabel" + juce::String (k))).setText (macroNames[k], juce::sendNotification);
    }

    std::vector<float> hintPixels; // the matrix hint's height at each scale, in order

    // A row whose file is gone, for the sample editor to say why.
    const auto gone = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("gone.wav");
    controller.addSamples ({ gone });
    ASSERT_TRUE (waitFor ([&] { return controller.getSampleListState().getNumRows() == 2 && controller.getSampleListState().getLoadError (1); }));
    runPendingMessages();

    for (auto scale : uiScales)
    {
        SCOPED_TRACE ("at " + juce::String (scale));
        const auto at = juce::String (scale);
        window->setUIScale (scale);
        runPendingMessages();
        controller.getUndo().reset();
        ASSERT_FALSE (controller.canUndo());
        lfoPage.getTab (0).triggerClick();
        runPendingMessages();

        {
            const auto picture = vxmtest::snapshotComponent (*window, "texts-macros-undo-" + at);
            // Each name within its own column, a gap of bare panel from the
            // next; broken only between words, or else cut short with the
            // whole name in its tooltip.
            constexpr float visibleGap = 3.0f;
            juce::Rectangle<float> previous;
            for (int k = 0; k < 4; ++k)
            {
                SCOPED_TRACE (macroNames[k]);
                auto& label = dynamic_cast<qlw::ColumnLabel&> (window->getChild ("macroLabel" + juce::String (k)));
                const auto& fit = label.getFit();
                ASSERT_FALSE (fit.lines.isEmpty());
                const auto shown = fit.lines.joinIntoString ("/");
                if (fit.cut)
                {
                    EXPECT_TRUE (fit.lines[fit.lines.size() - 1].endsWithChar ((juce::juce_wchar) 0x2026)) << shown;
                    EXPECT_EQ (label.getTooltip(), juce::String (macroNames[k])) << "cut to " << shown << " with no whole name to hover";
                }
                else
                {
                    EXPECT_EQ (fit.lines.joinIntoString (" "), juce::String (macroNames[k])) << "broken inside a word: " << shown;
                }

                const auto glyphs = drawnGlyphs (label);
                ASSERT_FALSE (glyphs.empty());
                for (const auto& glyph : glyphs)
                    EXPECT_GE (glyph.pixels, qlw::Fonts::minimumHeight - 0.01f) << shown << " squeezed to fit";

                const auto box = nameBox (*window, label);
                const auto column = window->getLocalArea (&label, label.getLocalBounds()).toFloat();
                EXPECT_TRUE (column.contains (box)) << shown << " " << box.toString() << " out of its column " << column.toString();
                if (k > 0)
                {
                    EXPECT_GE (box.getX() - previous.getRight(), visibleGap) << shown << " runs into the name before it";
                    // And in the picture: nothing drawn between the two.
                    const auto between = juce::Rectangle<float>::leftTopRightBottom (previous.getRight() + 1.0f, juce::jmax (box.getY(), previous.getY()),
                                                                                     box.getX() - 1.0f, juce::jmin (box.getBottom(), previous.getBottom()));
                    EXPECT_TRUE (vxmtest::inkBounds (picture, between.toNearestInt(), smallInk).isEmpty()) << "ink between the names at " << between.toString();
                }
                previous = box;
                EXPECT_GE (vxmtest::textContrastIn (picture, box.getSmallestIntegerContainer().expanded (1)), readable) << shown;
            }

            const auto dimmed = vxmtest::textContrastIn (picture, inWindow (undo, undo.getLocalBounds().reduced (4)));
            EXPECT_GE (dimmed, dimmedReadable) << "\"Undo\" before the first edit";

            // Nothing in the whole window is drawn under the minimum.
            const auto glyphs = drawnGlyphs (*window);
            ASSERT_FALSE (glyphs.empty());
            const auto least = std::min_element (glyphs.begin(), glyphs.end(), [] (const auto& a, const auto& b) { return a.pixels < b.pixels; });
            EXPECT_GE (least->pixels, qlw::Fonts::minimumHeight - 0.01f) << "the window's smallest text: " << smallest (glyphs);
            // And each in the kit's face, from a maker: a text whose font was never set is in none.
            for (const auto& glyph : glyphs)
                EXPECT_EQ (glyph.face, qlw::Fonts::regular().getTypefaceName()) << "a text at " << glyph.at.toString();

        }

        // The list header's line starts after the name, for every list.
        for (int view = 0; view < 5; ++view)
        {
            controller.setView (view);
            runPendingMessages();
            const auto picture = selector.createComponentSnapshot (selector.getLocalBounds(), true, 1.0f);
            const auto name = vxm::ViewSelector::getViewName (view);
            const auto lineY = (int) ((float) selector.getHeight() / 2.0f + 2.0f * scale);
            const auto lineTop = lineY - (int) std::ceil (scale);
            const auto strip = (float) selector.getWidth() - 25.0f * scale;
            // The line's run, found from the marker leftwards along its row.
            int lineStart = (int) strip;
            while (lineStart > 0 && picture.getPixelAt (lineStart - 1, lineY).getBrightness() > 0.2f)
                --lineStart;
            const auto nameInk = vxmtest::inkBounds (picture, { 0, 0, (int) strip, juce::jmax (1, lineTop - 1) }, smallInk);
            ASSERT_FALSE (nameInk.isEmpty()) << name;
            EXPECT_GE (lineStart, nameInk.getRight() + 1) << "the line after \"" << name << "\" starts at " << lineStart
                                                          << ", inside the name, which ends at " << nameInk.getRight();
            if (view == 4)
                vxmtest::writeSnapshot (picture, "texts-effects-header-" + at);
        }
        controller.setView (0);
        runPendingMessages();

        // Every play mode's name in the sample table's Mode cell.
        {
            auto* cell = sampleTable.getCellComponent (vxm::SampleList::modeColumn, 0);
            auto* dropdown = dynamic_cast<vxm::PlayModeDropdown*> (cell);
            ASSERT_NE (dropdown, nullptr);
            juce::StringArray shown;
            for (int mode = 0; mode < vxm::PlayModeDropdown::numModes; ++mode)
            {
                controller.getSampleListState().setPlayMode (0, mode);
                runPendingMessages();
                ASSERT_EQ (dropdown->getPlayMode(), mode);
                const auto font = dropdown->getNameFont();
                const auto name = dropdown->getShownName();
                EXPECT_GE (font.getHeight(), qlw::Fonts::minimumHeight);
                EXPECT_LE (qlw::Utils::getTextWidth (name.text, font) * name.horizontalScale, dropdown->getNameArea().getWidth() + 0.01f)
                    << name.text << " is cut";
                EXPECT_GE (name.horizontalScale, vxm::PlayModeDropdown::minimumNarrowing);
                const auto glyphs = drawnGlyphs (*dropdown);
                ASSERT_EQ ((int) glyphs.size(), name.text.removeCharacters (" ").length()) << name.text;
                for (const auto& glyph : glyphs)
                    EXPECT_GE (glyph.pixels, qlw::Fonts::minimumHeight - 0.01f) << name.text;
                shown.add (name.text);

                const auto picture = vxmtest::snapshotComponent (*window, "texts-play-mode-" + juce::String (mode) + "-" + at);
                const auto textArea = inWindow (*dropdown, dropdown->getNameArea().getSmallestIntegerContainer());
                EXPECT_GE (vxmtest::textContrastIn (picture, textArea), readable) << name.text;
                EXPECT_GE (vxmtest::inkBounds (picture, textArea, smallInk).getHeight(), 5) << name.text;
            }
            auto distinct = shown;
            distinct.removeDuplicates (false);
            EXPECT_EQ (distinct.size(), shown.size()) << "two modes read alike: " << shown.joinIntoString (", ");
            controller.getSampleListState().setPlayMode (0, 0);
        }

        // The delay's "Off" and "On" as tall as its knobs' names.
        {
            openSampleEditorOnFirstRow();
            auto& buttons = sampleEditor.getInsertButtons();
            buttons.delay.onClick (leftClickOn (buttons.delay, 1));
            runPendingMessages();
            auto& delay = strip.getDelayParams();
            ASSERT_TRUE (delay.isVisible());
            const auto picture = vxmtest::snapshotComponent (*window, "texts-delay-off-on-" + at);
            const auto sw = inWindow (delay, delay.pingPongSwitch.getBounds());
            const auto mixRight = inWindow (delay, delay.mixKnob.getBounds()).getRight();
            for (const auto& [word, area] : { std::pair { "Off", sw.withLeft (mixRight).withRight (sw.getX()) },
                                              std::pair { "On", sw.withX (sw.getRight() + 1) } })
                EXPECT_GE (vxmtest::textContrastIn (picture, area.expanded (0, 2)), readable) << word;
            // Its knobs' names and the switch's two words are drawn in one size.
            const auto glyphs = drawnGlyphs (delay);
            ASSERT_FALSE (glyphs.empty());
            const auto [low, high] = std::minmax_element (glyphs.begin(), glyphs.end(), [] (const auto& a, const auto& b) { return a.pixels < b.pixels; });
            EXPECT_NEAR (low->pixels, high->pixels, 0.01f) << "texts of " << low->pixels << " and " << high->pixels << " px";
            EXPECT_GE (low->pixels, qlw::Fonts::minimumHeight - 0.01f);
            buttons.none.onClick (leftClickOn (buttons.none, 1));
            sampleEditor.getCloseButton().onClick();
            runPendingMessages();
        }

        // The LFO's sync words, found as what switching sync on adds above the speed knob.
        {
            lfoPage.getTab (0).triggerClick();
            syncParameter->setValueNotifyingHost (0.0f);
            runPendingMessages();
            ASSERT_TRUE (waitFor ([&] { return ! lfoPage.getSync (1).getButton()->getToggleState(); }));
            runPendingMessages();
            const auto free = windowPicture();
            syncParameter->setValueNotifyingHost (1.0f);
            ASSERT_TRUE (waitFor ([&] { return lfoPage.getSync (1).getButton()->getToggleState(); }));
            runPendingMessages();
            const auto synced = vxmtest::snapshotComponent (*window, "texts-lfo-sync-" + at);
            auto& speed = *lfoPage.getSpeed (1).getComponent();
            const auto knobArea = inWindow (speed, speed.getLocalBounds());
            const auto bar = inWindow (lfoPage.getHorizontalDisplay (1), lfoPage.getHorizontalDisplay (1).getLocalBounds());
            const auto above = juce::Rectangle<int>::leftTopRightBottom (knobArea.getCentreX(), bar.getBottom() + 1,
                                                                         knobArea.getRight() + knobArea.getWidth(), knobArea.getCentreY());
            auto& syncSwitch = *lfoPage.getSync (1).getComponent();
            const auto triplet = changedInk (free, synced, above, inWindow (syncSwitch, syncSwitch.getLocalBounds()).expanded (2),
                                             knobArea.getCentre(), knobArea.getWidth() / 2);
            EXPECT_GE (vxmtest::textContrastIn (synced, triplet.expanded (1)), readable) << "\"Triplet\"";
            // The page's smallest texts, its scales' ends and the sync words,
            // grow with the window: at full size none is left at the minimum.
            const auto glyphs = drawnGlyphs (lfoPage);
            ASSERT_FALSE (glyphs.empty());
            const auto least = std::min_element (glyphs.begin(), glyphs.end(), [] (const auto& a, const auto& b) { return a.pixels < b.pixels; });
            EXPECT_GE (least->pixels, scale == 1.0f ? qlw::Fonts::minimumHeight + 1.0f : qlw::Fonts::minimumHeight - 0.01f)
                << "the LFO page's smallest text: " << smallest (glyphs);
            syncParameter->setValueNotifyingHost (0.0f);
            ASSERT_TRUE (waitFor ([&] { return ! lfoPage.getSync (1).getButton()->getToggleState(); }));
            runPendingMessages();
        }

        // The empty matrix's hint, in the kit's face, growing with the window.
        {
            lfoPage.getTab (vxm::LFOControls::numLfos).triggerClick();
            runPendingMessages();
            auto& matrix = lfoPage.getModulationMatrix();
            ASSERT_TRUE (matrix.isVisible());
            const auto glyphs = drawnGlyphs (matrix);
            ASSERT_FALSE (glyphs.empty());
            for (const auto& glyph : glyphs)
            {
                EXPECT_EQ (glyph.face, qlw::Fonts::regular().getTypefaceName()) << "the hint's font was never set";
                EXPECT_GE (glyph.pixels, qlw::Fonts::minimumHeight - 0.01f);
            }
            if (! hintPixels.empty())
                EXPECT_GT (glyphs.front().pixels, hintPixels.back()) << "the hint does not grow with the window";
            hintPixels.push_back (glyphs.front().pixels);
            lfoPage.getTab (0).triggerClick();
            runPendingMessages();
        }

        // Why the row whose file is gone does not play, in the sample editor
        // its double click opens.
        {
            auto* model = sampleTable.getModel();
            ASSERT_NE (model, nullptr);
            model->cellClicked (1, 1, leftClickOn (sampleTable, 1));
            model->cellDoubleClicked (1, 1, leftClickOn (sampleTable, 2));
            runPendingMessages();
            ASSERT_TRUE (sampleEditor.isVisible());
            auto& reason = sampleEditor.getErrorLabel();
            ASSERT_TRUE (reason.isVisible());
            EXPECT_EQ (reason.getText(), juce::String ("The file cannot be found."));
            const auto picture = vxmtest::snapshotComponent (*window, "texts-failed-sample-reason-" + at);
            EXPECT_GE (vxmtest::textContrastIn (picture, inWindow (reason, reason.getLocalBounds())), readable) << "the reason";
            sampleEditor.getCloseButton().onClick();
            runPendingMessages();
        }
    }
}
} // namespace
