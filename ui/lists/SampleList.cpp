#include "ui/lists/SampleList.h"

#include "engine/samplefiles/SampleFileTypes.h"
#include "model/Controller.h"
#include "model/InsertKinds.h"
#include "plugin/VexmoreShared.h"
#include "qlw/graphics/Contrast.h"
#include "qlw/utility/Fonts.h"
#include "qlw/utility/Utf8Text.h"
#include "ui/lists/GainCell.h"
#include "ui/sample/BPMCell.h"
#include "ui/sample/LengthDropdown.h"
#include "ui/sample/PlayModeDropdown.h"
#include "ui/shell/EditorWindow.h"

#include <filesystem>

namespace vxm
{
namespace
{
constexpr int loadingRepaintMs = 15;
// A missing sample's name: this red, lightened on each row just enough to read.
const juce::Colour failedNameColour { 0xFFDE1919 };
const juce::Identifier skinGenerationProperty { "skinGeneration" };

// Rows come from the add-samples chooser and file drops, not the row menu.
const StepList::Description sampleRows {
    nullptr,
    &Controller::removeSampleRow,
    &Controller::editSampleRow,
    &Controller::getSamplePreviewStep,
    &Controller::setSamplePreviewStep,
    false,
};

constexpr int sampleGain = 1; // the gain cell's list: sample rows

juce::Component* makeLengthCell (StepListModel& model, int row, juce::Component* existing)
{
    auto& controller = model.getController();
    auto* dropdown = StepListModel::reuseOrMake<LengthDropdown> (existing, &controller);
    dropdown->setRowId (row);
    dropdown->setLength (controller.getSampleListState().getLength (row));
    dropdown->repaint();
    return dropdown;
}
} // namespace

SampleList::SampleList (Controller* controllerToUse)
    : StepList (controllerToUse, controllerToUse->getSampleListState(), SelectionModel::samples, sampleRows,
                sampleModel)
{
    // id, title, width, centred, fitted width at scale 1 (the name's is worked
    // out from the list's width), cells
    addColumns ({
        { numberColumn, "#", 50, true, 40 },
        { nameColumn, "Sample name", 150, false, 0 },
        { useColumn, "Use", 50, true, 40 },
        { bpmColumn, "BPM", 50, true, 70, StepListModel::makeValueCell<BPMCell> },
        { lengthColumn, "Length", 50, true, 70, makeLengthCell },
        { insertColumn, "Insert", 50, true, 70 },
        { modeColumn, "Mode", 50, true, 70, SampleListModel::makeModeCell },
        { gainColumn, "Gain", 50, true, 70, StepListModel::makeValueCell<GainCell, sampleGain> },
        { followRuleColumn, "Follow rule", 200, false, 190, StepListModel::makeFollowRuleCell },
    });

    // Selection and colour changes reach this list through its own clicks and
    // the state's broadcasts; the cache tells it when files arrive or fail.
    finishConstruction (false);
    sampleCache->addChangeListener (this);
}

SampleList::~SampleList()
{
    stopTimer();
    sampleCache->removeChangeListener (this);
    detachModel();
}

int SampleList::getSplitCount (int itemId)
{
    return juce::isPositiveAndBelow (itemId - firstSplitId, numSplits) ? 2 << (itemId - firstSplitId) : 0;
}

//==============================================================================
void SampleList::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    StepList::changeListenerCallback (source);
    followLoading();
}

void SampleList::visibilityChanged()
{
    followLoading();
}

void SampleList::followLoading()
{
    // Names only change colour on screen; a hidden list catches up when shown.
    if (isShowing() && sampleCache->isLoading())
        startTimer (loadingRepaintMs);
    else
        stopTimer();
}

void SampleList::timerCallback()
{
    // Only the names show how loading goes (red once a file fails); the rest
    // of the table repaints with the state's broadcasts.
    const auto names = table.getHeader().getColumnPosition (table.getHeader().getIndexOfColumnId (nameColumn, true));
    repaint (table.getBounds().withX (table.getX() + names.getX()).withWidth (names.getWidth()));

    if (! isShowing() || ! sampleCache->isLoading())
        stopTimer();
}

//==============================================================================
bool SampleList::isSampleReady (int row) const
{
    auto& samples = controller->getSampleListState();

    if (! juce::isPositiveAndBelow (row, samples.getNumRows()) || samples.getLoadError (row))
        return false;

    const auto data = sampleCache->getAudioData (samples.getSampleId (row));
    return data != nullptr && data->ready.load (std::memory_order_acquire) && data->buffer.getNumSamples() > 0;
}

juce::PopupMenu SampleList::buildRowMenu (int row) const
{
    juce::PopupMenu menu;

    if (row == -1)
        return menu;

    menu.addItem (duplicateRowId, "Duplicate row");
    menu.addItem (removeSampleId, "Remove sample");

    if (controller->getSampleListState().getLoadError (row))
        menu.addItem (locateSampleId, "Locate sample");

    // Slices are parts of the decoded sample: without its length every slice would be empty.
    const bool ready = isSampleReady (row);
    juce::PopupMenu split;
    for (int i = 0; i < numSplits; ++i)
        split.addItem (firstSplitId + i, "Into " + juce::String (getSplitCount (firstSplitId + i)), ready);
    menu.addSubMenu ("Split", split, ready);

    menu.addSubMenu ("Colours", buildColourMenu());
    return menu;
}

void SampleList::handleRowMenuResult (int result, int row)
{
    if (result <= 0 || ! juce::isPositiveAndBelow (row, listState.getNumRows()))
        return;

    if (result == duplicateRowId)
        listState.duplicateRow (row, row + 1);
    else if (result == removeSampleId)
    {
        removeRow (row);
        model.setAnchorRow (-1);
        table.updateContent();
    }
    else if (result == locateSampleId)
        locateSample (row);
    else if (const int slices = getSplitCount (result); slices > 0)
        splitRow (row, slices);
    else if (result >= firstColourId && result < firstColourId + numRowColours)
    {
        const int colour = result - firstColourId;
        if (controller->hasMultipleSelection (SelectionModel::samples))
            controller->setColourForSelectedOrAll (colour, SelectionModel::samples);
        else
            controller->setRowColour (row, SelectionModel::samples, colour);
    }
}

void SampleList::splitRow (int row, int slices)
{
    if (slices < 2 || ! isSampleReady (row))
        return;

    for (int copy = 1; copy < slices; ++copy)
        listState.duplicateRow (row, row + copy);

    // Fractions of the whole file, whatever part the row played before.
    const double step = 1.0 / slices;
    for (int j = 0; j < slices; ++j)
    {
        controller->setSampleStart (row + j, j * step);
        controller->setSampleEnd (row + j, (j + 1) * step);
    }
}

//==============================================================================
juce::PopupMenu SampleList::buildUseMenu()
{
    juce::PopupMenu menu;
    menu.addItem (estimateTempoId, "Enable and estimate");
    menu.addItem (enableTempoId, "Enable");
    menu.addItem (disableTempoId, "Disable");
    return menu;
}

void SampleList::handleUseMenuResult (int result, int row)
{
    switch (result)
    {
        case estimateTempoId:
            controller->setBpmEnabled (row, true);
            // Takes no tempo from a sample that has not loaded or has no frames.
            controller->detectBpm (row);
            break;
        case enableTempoId: controller->setBpmEnabled (row, true); break;
        case disableTempoId: controller->setBpmEnabled (row, false); break;
        default: break;
    }
}

//==============================================================================
juce::File SampleList::getLocateStartFolder (const juce::File& missing) const
{
    // The lost file's folder when it is still there: its neighbours are the likeliest place to look.
    if (const auto beside = missing.getParentDirectory(); missing != juce::File() && beside.isDirectory())
        return beside;

    const auto last = controller->getLastSampleFolder();
    return last.isDirectory() ? last : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

bool SampleList::isReadableSampleFile (const juce::File& file)
{
    std::error_code error;
    return file != juce::File() && std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error);
}

void SampleList::locateSample (int row)
{
    const juce::File missing (controller->getSampleListState().getFilePath (row));

    locateChooser = std::make_unique<juce::FileChooser> ("Locate sample", getLocateStartFolder (missing),
                                                         SampleFileTypes::chooserPatterns(), true, false, nullptr);

    // The native chooser is started in its start folder by making that the
    // whole host's working folder, and the folder here is one a document
    // names: once the chooser has started, give the host its own folder back.
    const auto hostWorkingFolder = juce::File::getCurrentWorkingDirectory();
    locateChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                [safeThis = juce::Component::SafePointer<SampleList> (this), missing] (const juce::FileChooser& chooser)
                                {
                                    if (safeThis != nullptr)
                                        safeThis->locateChosen (missing, chooser.getResult());
                                });
    hostWorkingFolder.setAsCurrentWorkingDirectory();
}

bool SampleList::locateChosen (const juce::File& missing, const juce::File& chosen)
{
    if (! isReadableSampleFile (chosen))
        return false;

    auto& samples = controller->getSampleListState();
    const auto chosenPath = chosen.getFullPathName();

    samples.replaceFilePath (missing.getFullPathName(), chosenPath);
    // Asking again also makes the cache forget an earlier failure of this path,
    // so a file put back where it was loads without a restart. A path that is
    // not UTF-8 text is refused, and the row says why.
    sampleCache->loadFile (chosenPath);
    samples.setLoadErrors (sampleCache->takeFailedIds());
    if (! qlw::Utf8Text::isWellFormed (chosenPath))
        return true;

    // Other missing files often sit beside the one just found.
    const auto folder = chosen.getParentDirectory();
    for (int i = 0; i < samples.getNumRows(); ++i)
    {
        const juce::File file (samples.getFilePath (i));
        if (file == chosen || ! samples.getLoadError (i))
            continue;

        const auto candidate = folder.getChildFile (file.getFileName());
        if (isReadableSampleFile (candidate))
        {
            samples.replaceFilePath (file.getFullPathName(), candidate.getFullPathName());
            sampleCache->loadFile (candidate.getFullPathName());
        }
    }

    samples.setLoadErrors (sampleCache->takeFailedIds());
    return true;
}

//==============================================================================
SampleList& SampleList::SampleListModel::sampleList() const
{
    return static_cast<SampleList&> (owner);
}

float SampleList::SampleListModel::getRowBrightening (int row) const
{
    if (row % 2 == 0)
        return row == hoverRow ? 0.15f : 0.05f;
    return row == hoverRow ? 0.1f : 0.0f;
}

void SampleList::SampleListModel::paintCell (juce::Graphics& g, int row, int columnId, int width, int height,
                                             bool selected)
{
    if (row >= getNumRows())
        return;

    if (columnId == numberColumn)
    {
        StepListModel::paintCell (g, row, columnId, width, height, selected);
        return;
    }

    const auto& samples = owner.getController().getSampleListState();
    const float s = owner.getController().getUIScale();
    g.setColour (layout->getColour ("ColourWhite"));

    switch (columnId)
    {
        case nameColumn:
            g.setFont (qlw::Fonts::regular (15.0f, s));
            if (samples.getLoadError (row))
            {
                const auto under = brightenRow (owner.getController().getRowColour (row, SelectionModel::samples),
                                                getRowBrightening (row));
                // Aimed above 4.5:1, and bold: the thin strokes of small text never quite reach their colour.
                g.setColour (qlw::readableTint (failedNameColour, juce::Colours::black.overlaidWith (under), 5.0));
                g.setFont (qlw::Fonts::bold (15.0f, s));
            }
            g.drawText (samples.getDisplayName (row), juce::Rectangle<int> ((int) (5.0f * s), 0, width, height),
                        juce::Justification::centredLeft, true);
            break;
        case useColumn:
            g.setFont (qlw::Fonts::regular (14.0f, s));
            g.drawText (samples.getBpmEnabled (row) ? "Yes" : "-", 0, 0, width, height, juce::Justification::centred, true);
            break;
        case insertColumn:
            g.setFont (qlw::Fonts::regular (14.0f, s));
            g.drawText (insertKindName (samples.getInsertType (row)), 0, 0, width, height, juce::Justification::centred, true);
            break;
        default: break;
    }
}

juce::Component* SampleList::SampleListModel::makeModeCell (StepListModel& model, int row, juce::Component* existing)
{
    return static_cast<SampleListModel&> (model).modeCell (row, existing);
}

juce::Component* SampleList::SampleListModel::modeCell (int row, juce::Component* existing)
{
    // A skin change (the frame's background colour set anew) asks for new Mode
    // cells: their icons take the skin's colour only once. The request is
    // taken by the first Mode cell refreshed after it, and every cell made
    // under an older skin is replaced once, wherever the table is scrolled.
    auto& list = sampleList();
    if (list.rebuildRequested)
    {
        list.rebuildRequested = false;
        ++skinGeneration;
    }

    auto* dropdown = dynamic_cast<PlayModeDropdown*> (existing);
    if (dropdown != nullptr && (int) dropdown->getProperties()[skinGenerationProperty] != skinGeneration)
        dropdown = nullptr;

    if (dropdown == nullptr)
    {
        delete existing;
        dropdown = new PlayModeDropdown (&owner.getController());
        dropdown->getProperties().set (skinGenerationProperty, skinGeneration);
    }

    dropdown->setRowId (row);
    dropdown->setPlayMode (owner.getController().getSampleListState().getPlayMode (row));
    return dropdown;
}

void SampleList::SampleListModel::cellClicked (int row, int columnId, const juce::MouseEvent& e)
{
    if (columnId == useColumn && e.mods.isLeftButtonDown())
    {
        auto& list = sampleList();
        const auto atPointer = juce::Rectangle<int> (1, 1).withPosition (e.getScreenPosition());

        buildUseMenu().showMenuAsync (juce::PopupMenu::Options()
                                          .withDeletionCheck (list)
                                          .withTargetComponent (&list)
                                          .withParentComponent (getEditorWindow (list.getController()))
                                          .withTargetScreenArea (atPointer),
                                      [safe = juce::Component::SafePointer<SampleList> (&list), row] (int result)
                                      {
                                          if (safe != nullptr)
                                              safe->handleUseMenuResult (result, row);
                                      });
    }

    StepListModel::cellClicked (row, columnId, e);
}

void SampleList::SampleListModel::backgroundClicked (const juce::MouseEvent& e)
{
    // A double click below the rows copies the last row to the end.
    const int numRows = getNumRows();
    if (e.getNumberOfClicks() == 2 && numRows > 0)
        owner.getListState().duplicateRow (numRows - 1, numRows);
}

int SampleList::SampleListModel::getColumnAutoSizeWidth (int columnId)
{
    // The name takes what the other columns leave.
    if (columnId == nameColumn)
        return (int) (owner.getWidth() - 620 * (double) owner.getController().getUIScale() - 5);
    return StepListModel::getColumnAutoSizeWidth (columnId);
}

} // namespace vxm
