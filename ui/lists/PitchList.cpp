/*
 * Sets up the pitch step table by giving StepList the Controller calls, columns and model it runs
 * on.
 */
#include "ui/lists/PitchList.h"

#include "model/Controller.h"
#include "ui/editors/PitchCell.h"
#include "ui/lists/ADSRCell.h"

namespace vxm
{
namespace
{
const StepList::Description pitchRows {
    &Controller::addPitchRow,
    &Controller::removePitchRow,
    &Controller::editPitchRow,
    &Controller::getPitchPreviewStep,
    &Controller::setPitchPreviewStep,
    false,
};
} // namespace

PitchList::PitchList (Controller* controllerToUse)
    : StepList (controllerToUse, controllerToUse->getPitchListState(), SelectionModel::pitch, pitchRows, listModel)
{
    // id, title, width, centred, fitted width at scale 1, cells
    addColumns ({
        { numberColumn, "#", 50, true, 40 },
        { pitchColumn, "Pitch", 70, true, 70, StepListModel::makeValueCell<PitchCell> },
        { envelopeColumn, "Env.", 70, true, 60, StepListModel::makeValueCell<ADSRCell, SelectionModel::pitch> },
        { followRuleColumn, "Follow rule", 200, false, 190, StepListModel::makeFollowRuleCell },
    });
    // Comes last, once listModel is constructed and the columns exist, because it gives the model
    // to the table.
    finishConstruction();
}

PitchList::~PitchList()
{
    // listModel is destroyed before the base destructor runs, so the table must let go of it here.
    detachModel();
}

} // namespace vxm
