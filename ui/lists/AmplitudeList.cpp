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
    // id, title, width, centred, fitted width at scale 1
    addColumns ({
        { numberColumn, "#", 50, true, 40 },
        { gainColumn, "Gain", 70, true, 70 },
        { panColumn, "Pan", 70, true, 70 },
        { envelopeColumn, "Env.", 70, true, 60 },
        { followRuleColumn, "Follow rule", 200, false, 190 },
    });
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

} // namespace vxm
