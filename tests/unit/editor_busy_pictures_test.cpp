// The whole window over a busy document, at the three UI sizes: eight rows in
// every list (one of them a sample that fails to load), modulation routes, and
// the sample editor open. Each picture goes to the snapshot folder and is
// checked by probes: rows drawn where the rows are and none below them, the
// step-editor band taken by the sample editor, the failed sample's name in red.

#include "plugin/PluginProcessor.h"
#include "plugin/VexmoreShared.h"
#include "tests/common/FactoryContent.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/SampleFiles.h"
#include "tests/common/Snapshots.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using vxmtest::runPendingMessages;
using vxmtest::waitFor;

// Shared by the builder and the pixel probes: the probes work out from it where the last row and
// the empty space below it are.
constexpr int rowsPerList = 8;

/** Seven short samples and one file that is no audio at all. */
juce::Array<juce::File> writeSamples (const juce::File& folder)
{
    folder.createDirectory();
    juce::Array<juce::File> files;

    // One short of rowsPerList, so that the broken file added afterwards brings the sample list to
    // exactly eight rows.
    for (int i = 0; i < rowsPerList - 1; ++i)
    {
        const auto file = folder.getChildFile ("tone" + juce::String (i) + ".wav");
        vxmtest::writeSampleFile (file, vxmtest::SampleFormat::wav16, vxmtest::makeTones (1, 4800, 48000.0), 48000.0);
        files.add (file);
    }

    const auto broken = folder.getChildFile ("broken.wav");
    broken.replaceWithText ("RIFF, and nothing a reader could use");
    files.add (broken);
    return files;
}

// Fills the processor's document through its Controller, before an editor exists, so each editor
// made later has to pick up the whole state when it is built.
void buildBusyDocument (VexmoreAudioProcessor& processor, const juce::File& folder)
{
    auto& controller = processor.getController();
    controller.addSamples (writeSamples (folder));

    // Generic, because the four list states are different types. It tops a list up instead of
    // adding a fixed number, so rows that are already there count towards the eight; the loop
    // relies on each addRow raising the count.
    const auto fill = [] (auto& list)
    {
        while (list.getNumRows() < rowsPerList)
            list.addRow (-1);
    };
    fill (controller.getAmplitudeListState());
    fill (controller.getPitchListState());
    fill (controller.getFilterListState());
    fill (controller.getEffectListState());

    // Gives each row its own values: pan runs from -0.8 to 0.6 and gain from 0 down to -10.5.
    for (int i = 0; i < rowsPerList; ++i)
    {
        controller.getAmplitudeListState().setPan (i, -0.8 + 0.2 * i);
        controller.getAmplitudeListState().setGain (i, -1.5 * i);
    }

    // Route 0 takes source 0 to destination 1 at depth 0.25, and route 2 takes source 2 to
    // destination 3 at 0.75. A route must be added before its index can be set.
    auto& modulation = controller.getModulationState();
    for (int route = 0; route < 3; ++route)
    {
        modulation.addDestination();
        modulation.setSource (route, route);
        modulation.setDestination (route, route + 1);
        modulation.setDepth (route, 0.25f * (float) (route + 1));
    }

    // Row 1 is one of the good samples; the broken one is the last row.
    controller.editSampleRow (1);
}

class EditorBusyPicturesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here keeps the test body from running, but TearDown still runs, which is why it
        // checks for a null editor.
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no display";

        vxmtest::installFactoryContentMarker();

        runPendingMessages();
        buildBusyDocument (processor, juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("busy"));
        // Loading goes on in the background. Waiting for it here keeps rows from changing state
        // while a picture is taken.
        ASSERT_TRUE (waitFor ([] { return ! juce::SharedResourcePointer<vxm::SampleCache>()->isLoading(); }));
        runPendingMessages();
    }

    void TearDown() override
    {
        // The processor remembers its active editor, so it must be told before the editor is
        // destroyed; otherwise createEditorIfNeeded could hand back a dangling pointer.
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
        runPendingMessages();
    }

    VexmoreAudioProcessor processor;
    // Declared after the processor, so it is destroyed first; an editor must not outlive its
    // processor.
    std::unique_ptr<VexmoreEditor> editor;
};

TEST_F (EditorBusyPicturesTest, EveryListShowsItsRowsAndTheSampleEditorIsOpenAtEachScale)
{
    auto& controller = processor.getController();
    ASSERT_EQ (controller.getSampleListState().getNumRows(), rowsPerList);
    ASSERT_TRUE (controller.isEditingSamples());
    // Remembered because the selection is needed again at each scale, after other views have been
    // shown.
    const auto editedRow = controller.getSingleSelected (vxm::SelectionModel::samples);
    ASSERT_NE (editedRow, -1);

    for (const auto scale : vxmtest::uiScales)
    {
        // The editor closed when another list was shown at the scale before.
        controller.setView (0);
        controller.editSampleRow (editedRow);
        // Set before the editor is created, so that the window is built at this scale and not
        // resized to it.
        processor.setUiScale (scale);
        // The caller owns the editor that createEditorIfNeeded returns, so it goes into the
        // unique_ptr. The cast gives null for an editor of another type.
        editor.reset (dynamic_cast<VexmoreEditor*> (processor.createEditorIfNeeded()));
        runPendingMessages();

        EXPECT_TRUE (editor->getChild ("sampleEditor").isVisible()) << scale;
        EXPECT_TRUE (editor->getChild ("editorShadow").isVisible()) << scale;
        EXPECT_FALSE (editor->getChild ("amplitudeEditor").isVisible()) << scale;

        // The lists whose tables are in: their eight rows and nothing below them.
        for (const int view : { 1, 4 })
        {
            controller.setView (view);
            runPendingMessages();

            const auto image = vxmtest::snapshotComponent (
                *editor, "editor_window_busy_view" + juce::String (view) + "_" + juce::String (scale));
            const auto& list = editor->getList (view);
            ASSERT_TRUE (list.isVisible());

            // Rows are 30 pixels high under a 35 pixel header, both times the scale. At scale 1
            // the middle of row 0 is 35 + 15 = 50 pixels below the list's top, and that of row 7
            // is 35 + 225 = 260.
            const auto rowHeight = 30.0f * scale;
            const auto x = list.getX() + (int) (20 * scale);
            const auto rowY = [&] (float row) { return list.getY() + (int) (35.0f * scale + (row + 0.5f) * rowHeight); };

            // Rows alternate or carry their number; the space below the last row is one flat colour.
            const auto below = image.getPixelAt (x, rowY (rowsPerList + 1.5f));
            // Two probes in the empty space, at 335 and 365 pixels for scale 1, must agree before
            // that colour can serve as the background the rows are compared with.
            EXPECT_EQ (below, image.getPixelAt (x, rowY (rowsPerList + 2.5f))) << "view " << view << " at " << scale;

            // Scans up to 60 scaled pixels across each row's middle and stops at the first one
            // that differs, since a single probe could land on background between glyphs.
            bool anyRowDiffers = false;
            for (int row = 0; row < rowsPerList; ++row)
                for (int dx = 0; dx < (int) (60 * scale) && ! anyRowDiffers; ++dx)
                    anyRowDiffers = image.getPixelAt (x + dx, rowY ((float) row)) != below;

            EXPECT_TRUE (anyRowDiffers) << "no rows drawn in view " << view << " at " << scale;

            // Tested apart from the scan above, which is satisfied by the first row alone and
            // would miss a list that stops short of eight.
            bool lastRowDrawn = false;
            for (int dx = 0; dx < (int) (60 * scale) && ! lastRowDrawn; ++dx)
                lastRowDrawn = image.getPixelAt (x + dx, rowY (rowsPerList - 1.0f)) != below;

            EXPECT_TRUE (lastRowDrawn) << "row " << rowsPerList << " is not drawn in view " << view << " at " << scale;
        }

        processor.editorBeingDeleted (editor.get());
        editor.reset();
        runPendingMessages();
    }
}

/** Whether any pixel of the area is a strong red, as the failed name is drawn. */
bool hasRed (const juce::Image& image, juce::Rectangle<int> area)
{
    // getBottom and getRight lie one past the area, so the loops stop before them.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90)
                return true;

    return false;
}

TEST_F (EditorBusyPicturesTest, TheFailedSampleIsNamedInRedAndNoOtherAtEachScale)
{
    auto& controller = processor.getController();
    const auto& samples = controller.getSampleListState();
    // The row is found by name and not assumed to be the last, so the test does not depend on how
    // the list orders its files.
    int broken = -1;
    for (int row = 0; row < samples.getNumRows(); ++row)
        if (samples.getDisplayName (row).contains ("broken"))
            broken = row;
    ASSERT_NE (broken, -1);
    ASSERT_TRUE (waitFor ([&] { return samples.getLoadError (broken); })) << "the broken file never failed";

    for (const auto scale : vxmtest::uiScales)
    {
        processor.setUiScale (scale);
        editor.reset (dynamic_cast<VexmoreEditor*> (processor.createEditorIfNeeded()));
        controller.setView (0);
        runPendingMessages();

        const auto& list = editor->getList (0);
        ASSERT_TRUE (list.isVisible());
        const auto image = vxmtest::snapshotComponent (*editor, "editor_window_busy_view0_" + juce::String (scale));

        const auto& table = list.getTable();
        // The cell comes back relative to the table, while the picture is of the whole editor, so
        // it is converted to editor coordinates before the pixels are read.
        const auto nameCell = [&] (int row)
        {
            const auto cell = table.getCellPosition (vxm::SampleList::nameColumn, row, true);
            return editor->getLocalArea (&table, cell);
        };

        // Comparing with row == broken checks both ways: the failed name must be red, and a red
        // name in another row fails too.
        for (int row = 0; row < samples.getNumRows(); ++row)
            EXPECT_EQ (hasRed (image, nameCell (row)), row == broken) << "row " << row << " at " << scale;

        processor.editorBeingDeleted (editor.get());
        editor.reset();
        runPendingMessages();
    }
}
} // namespace
