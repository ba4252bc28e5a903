#include "ui/lists/AmplitudeList.h"

#include "model/Controller.h"
#include "ui/lists/EnvTypeCell.h"
#include "ui/lists/GainCell.h"
#include "ui/lists/PanCell.h"

namespace vxm
{
namespace
{
juce::Component* makeGainCell (StepListModel& model, int row, juce::Component* existing)
{
    auto* cell = StepListModel::reuseOrMake<GainCell> (existing, &model.getOwner().getController());
    cell->setRowId (row);
    cell->setSource (2);
    model.colourCell (*cell);
    return cell;
}

juce::Component* makePanCell (StepListModel& model, int row, juce::Component* existing)
{
    auto* cell = StepListModel::reuseOrMake<PanCell> (existing, &model.getOwner().getController());
    cell->setRowId (row);
    model.colourCell (*cell);
    return cell;
}

juce::Component* makeEnvTypeCell (StepListModel& model, int row, juce::Component* existing)
{
    auto* cell = StepListModel::reuseOrMake<EnvTypeCell> (existing, &model.getOwner().getController());
    cell->setRowId (row);
    cell->repaint();
    return cell;
}
} // namespace

AmplitudeList::AmplitudeList (Controller* controllerToUse)
    : StepList (controllerToUse, controllerToUse->getAmplitudeListState(), SelectionModel::amplitude, listModel)
{
    // id, title, width, centred, fitted width at scale 1, cells
    addColumns ({
        { numberColumn, "#", 50, true, 40 },
        { gainColumn, "Gain", 70, true, 70, makeGainCell },
        { panColumn, "Pan", 70, true, 70, makePanCell },
        { envelopeColumn, "Env.", 70, true, 60, makeEnvTypeCell },
        { followRuleColumn, "Follow rule", 200, false, 190, StepListModel::makeFollowRuleCell },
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

} // namespace vxm
