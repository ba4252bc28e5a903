#include "ui/lists/PitchList.h"

#include "model/Controller.h"
#include "ui/editors/PitchCell.h"
#include "ui/lists/ADSRCell.h"

namespace vxm
{
PitchList::PitchList (Controller* controllerToUse)
    : StepList (controllerToUse, controllerToUse->getPitchListState(), SelectionModel::pitch, pitchModel)
{
    // id, title, width, centred, fitted width at scale 1
    addColumns ({
        { numberColumn, "#", 50, true, 40 },
        { pitchColumn, "Pitch", 70, true, 70 },
        { envelopeColumn, "Env.", 70, true, 60 },
        { followRuleColumn, "Follow rule", 200, false, 190 },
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

juce::Component* PitchList::PitchListModel::refreshComponentForCell (int row, int columnId, bool,
                                                                    juce::Component* existing)
{
    auto* controller = &owner.getController();

    switch (columnId)
    {
        case pitchColumn:
        {
            auto* cell = reuseOrMake<PitchCell> (existing, controller);
            cell->setRowId (row);
            colourCell (*cell);
            return cell;
        }
        case envelopeColumn:
        {
            // Keeps the cell's own drag sensitivity: 66 pixels sweep the amount.
            auto* cell = reuseOrMake<ADSRCell> (existing, controller, SelectionModel::pitch);
            cell->setRowId (row);
            colourCell (*cell);
            return cell;
        }
        case followRuleColumn:
            return followRuleCell (row, existing);
        default:
            delete existing;
            return nullptr;
    }
}

} // namespace vxm
