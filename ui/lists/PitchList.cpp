#include "ui/lists/PitchList.h"

#include "model/Controller.h"
#include "ui/editors/PitchCell.h"
#include "ui/lists/ADSRCell.h"

namespace vxm
{
namespace
{
juce::Component* makePitchCell (StepListModel& model, int row, juce::Component* existing)
{
    auto* cell = StepListModel::reuseOrMake<PitchCell> (existing, &model.getOwner().getController());
    cell->setRowId (row);
    model.colourCell (*cell);
    return cell;
}

juce::Component* makePitchEnvelopeCell (StepListModel& model, int row, juce::Component* existing)
{
    // Keeps the cell's own drag sensitivity: 66 pixels sweep the amount.
    auto* cell = StepListModel::reuseOrMake<ADSRCell> (existing, &model.getOwner().getController(),
                                                       SelectionModel::pitch);
    cell->setRowId (row);
    model.colourCell (*cell);
    return cell;
}
} // namespace

PitchList::PitchList (Controller* controllerToUse)
    : StepList (controllerToUse, controllerToUse->getPitchListState(), SelectionModel::pitch, listModel)
{
    // id, title, width, centred, fitted width at scale 1, cells
    addColumns ({
        { numberColumn, "#", 50, true, 40 },
        { pitchColumn, "Pitch", 70, true, 70, makePitchCell },
        { envelopeColumn, "Env.", 70, true, 60, makePitchEnvelopeCell },
        { followRuleColumn, "Follow rule", 200, false, 190, StepListModel::makeFollowRuleCell },
    });
    finishConstruction();
}

PitchList::~PitchList()
{
    detachModel();
}

void PitchList::addRow (int insertIndex) { controller->addPitchRow (insertIndex); }
void PitchList::removeRow (int index) { controller->removePitchRow (index); }
void PitchList::editRow (int index) { controller->editPitchRow (index); }
int PitchList::getPreviewStep() const { return controller->getPitchPreviewStep(); }
void PitchList::setPreviewStep (int row) { controller->setPitchPreviewStep (row); }

juce::Colour PitchList::getStepNumberColour (int) const
{
    return layout->getColour ("ColourWhite");
}

} // namespace vxm
