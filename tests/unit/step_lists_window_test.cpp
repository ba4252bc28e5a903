// The amplitude, pitch, filter and effect tables inside the editor window: five
// rows with one selected, at each UI scale, where the window shows the list of
// the view.

#include "tests/common/FactoryContent.h"
#include "tests/common/ShellFixture.h"
#include "ui/PluginEditor.h"
#include "ui/lists/StepList.h"

namespace
{
// Fills the amplitude, pitch, filter and effect lists through the controller, then reopens the
// editor for each pairing of UI scale and list and checks the table it shows. The row data stays
// in the controller across those passes, while the window is destroyed and rebuilt each time. View
// and selection are set before the window opens, and the pixel checks run on a snapshot of the
// whole window.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using namespace vxmtest;
using vxm::SelectionModel;

class StepListsWindowTest : public ShellTest
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp and the test body doesn't run, but TearDown still does, with
        // no editor open.
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no display";

        vxmtest::installFactoryContentMarker();

        while (controller().getAmplitudeListState().getNumRows() < 5)
            controller().addAmplitudeRow (-1);
        while (controller().getEffectListState().getNumRows() < 5)
            controller().addEffectRow (-1);
        while (controller().getPitchListState().getNumRows() < 5)
            controller().addPitchRow (-1);
        while (controller().getFilterListState().getNumRows() < 5)
            controller().addFilterRow (-1);
        controller().setGain (1, 2, -6.0);
        controller().setPan (3, 0.25);
        controller().setDelaySend (0, 30.0);
        controller().setReverbSend (4, 65.0);
        controller().setPitch (1, 67.0);
        controller().setPitch (3, 48.0);
        controller().setPitchEnvAmount (4, -0.35);
        auto& filters = controller().getFilterListState();
        filters.setCutoff (0, 140.0);
        filters.setCutoff (3, 20.0);
        // Rows 1 to 3 take the type equal to their index; rows 0 and 4 are left as they were
        // added.
        for (int row = 1; row < 4; ++row)
            filters.setFilterType (row, row);
        controller().setFilterEnvAmount (2, 0.5);
    }

    void TearDown() override
    {
        // The processor keeps a pointer to its active editor, so it must be told before the editor
        // is destroyed.
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
        runPendingMessages();
    }

    VexmoreEditor& open (float scale)
    {
        // An editor still registered would be handed back by createEditorIfNeeded, so the previous
        // one is closed before the new scale is set.
        TearDown();
        processor->setUiScale (scale);
        editor.reset (dynamic_cast<VexmoreEditor*> (processor->createEditorIfNeeded()));
        runPendingMessages();
        return *editor;
    }

    std::unique_ptr<VexmoreEditor> editor;
};

TEST_F (StepListsWindowTest, EachListWithOneSelectedRowAtEachScale)
{
    struct Case
    {
        // Serves both as the processor's current view and as the index passed to getList.
        int view;
        SelectionModel::ListType type;
        const char* name;
    };

    for (const float scale : uiScales)
        for (const auto& c : { Case { 1, SelectionModel::amplitude, "amplitude" }, Case { 2, SelectionModel::pitch, "pitch" },
                               Case { 3, SelectionModel::filter, "filter" }, Case { 4, SelectionModel::effects, "effects" } })
        {
            SCOPED_TRACE (juce::String (c.name) + " " + juce::String (scale));
            processor->setCurrentView (c.view);
            controller().selectRow (2, c.type, true);
            auto& window = open (scale);
            window.updateListVisibility();
            runPendingMessages();

            auto* list = dynamic_cast<const vxm::StepList*> (&window.getList (c.view));
            ASSERT_NE (list, nullptr);
            ASSERT_TRUE (list->isVisible());
            // The cast truncates: a scale of 1.25 gives 37, not 37.5.
            EXPECT_EQ (list->getTable().getRowHeight(), (int) (30 * scale));
            EXPECT_EQ (controller().getAmplitudeListState().getNumRows(), 5);

            const auto image = snapshotComponent (window, juce::String ("step_list_window_") + c.name + "_"
                                                              + juce::String (scale, 3));

            // The selected row's number column, in window coordinates, carries the darkened orange.
            const auto& table = list->getTable();
            // Two rows lie above selected row 2, so at scale 1 it starts 60 pixels below the
            // header and the probe covers 73 to 76.
            const int rowTop = table.getHeaderHeight() + 2 * table.getRowHeight();
            const auto probe = juce::Rectangle<int> (1, rowTop + table.getRowHeight() / 2 - 2, 3, 4)
                                   + list->getBounds().getPosition();
            // Truncates to 170, 117, 23.
            const juce::Colour darkOrange ((juce::uint8) (239 / 1.4f), (juce::uint8) (165 / 1.4f), (juce::uint8) (33 / 1.4f));
            EXPECT_TRUE (areaHasColour (image, probe, darkOrange, 3));
            // One row height lower is row 3, which must not be highlighted.
            EXPECT_FALSE (areaHasColour (image, probe.translated (0, table.getRowHeight()), darkOrange, 3));
        }
}

} // namespace
