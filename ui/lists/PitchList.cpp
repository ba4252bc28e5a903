#include "ui/lists/PitchList.h"

#include "model/Controller.h"
#include "ui/editors/PitchCell.h"
#include "ui/lists/ADSRCell.h"

namespace vxm
{
PitchList::PitchList (Controller* controllerToUse)
    : StepList (controllerToUse, controllerToUse->getPitchListState(), SelectionModel::pitch, pitchModel)
{
    addColumn (numberColumn, "#", 50, true);
    addColumn (pitchColumn, "Pitch", 70, true);
    addColumn (envelopeColumn, "Env.", 70, true);
    addColumn (followRuleColumn, "Follow rule", 200, false);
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

int PitchList::PitchListModel::getColumnAutoSizeWidth (int columnId)
{
    const double scale = owner.getController().getUIScale();
    switch (columnId)
    {
        case numberColumn: return (int) (40 * scale);
        case pitchColumn: return (int) (70 * scale);
        case envelopeColumn: return (int) (60 * scale);
        case followRuleColumn: return (int) (190 * scale);
        default: return 0;
    }
}

} // namespace vxm
