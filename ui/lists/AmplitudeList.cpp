#include "ui/lists/AmplitudeList.h"

#include "model/Controller.h"
#include "ui/lists/EnvTypeCell.h"
#include "ui/lists/GainCell.h"
#include "ui/lists/PanCell.h"

namespace vxm
{
AmplitudeList::AmplitudeList (Controller* controllerToUse)
    : StepList (controllerToUse, controllerToUse->getAmplitudeListState(), SelectionModel::amplitude, amplitudeModel)
{
    addColumn (numberColumn, "#", 50, true);
    addColumn (gainColumn, "Gain", 70, true);
    addColumn (panColumn, "Pan", 70, true);
    addColumn (envelopeColumn, "Env.", 70, true);
    addColumn (followRuleColumn, "Follow rule", 200, false);
    finishConstruction();
}

AmplitudeList::~AmplitudeList()
{
    detachModel();
}

void AmplitudeList::addRow (int insertIndex) { controller->addAmplitudeRow (insertIndex); }
void AmplitudeList::removeRow (int index) { controller->removeAmplitudeRow (index); }
void AmplitudeList::editRow (int index) { controller->editAmplitudeRow (index); }
int AmplitudeList::getPreviewStep() const { return controller->getAmplitudePreviewStep(); }
void AmplitudeList::setPreviewStep (int row) { controller->setAmplitudePreviewStep (row); }

juce::Component* AmplitudeList::AmplitudeListModel::refreshComponentForCell (int row, int columnId, bool,
                                                                            juce::Component* existing)
{
    auto* controller = &owner.getController();

    switch (columnId)
    {
        case gainColumn:
        {
            auto* cell = reuseOrMake<GainCell> (existing, controller);
            cell->setRowId (row);
            cell->setSource (2);
            colourCell (*cell);
            return cell;
        }
        case panColumn:
        {
            auto* cell = reuseOrMake<PanCell> (existing, controller);
            cell->setRowId (row);
            colourCell (*cell);
            return cell;
        }
        case envelopeColumn:
        {
            auto* cell = reuseOrMake<EnvTypeCell> (existing, controller);
            cell->setRowId (row);
            cell->repaint();
            return cell;
        }
        case followRuleColumn:
            return followRuleCell (row, existing);
        default:
            delete existing;
            return nullptr;
    }
}

int AmplitudeList::AmplitudeListModel::getColumnAutoSizeWidth (int columnId)
{
    const double scale = owner.getController().getUIScale();
    switch (columnId)
    {
        case numberColumn: return (int) (40 * scale);
        case gainColumn:
        case panColumn: return (int) (70 * scale);
        case envelopeColumn: return (int) (60 * scale);
        case followRuleColumn: return (int) (190 * scale);
        default: return 0;
    }
}

} // namespace vxm
