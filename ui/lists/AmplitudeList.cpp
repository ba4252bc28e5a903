#include "ui/lists/AmplitudeList.h"

#include "model/Controller.h"
#include "ui/lists/EnvTypeCell.h"
#include "ui/lists/GainCell.h"
#include "ui/lists/PanCell.h"

namespace vxm
{
namespace
{
const StepList::Description amplitudeRows {
    &Controller::addAmplitudeRow,
    &Controller::removeAmplitudeRow,
    &Controller::editAmplitudeRow,
    &Controller::getAmplitudePreviewStep,
    &Controller::setAmplitudePreviewStep,
    true, // the selection shows in the numbers too
};

constexpr int amplitudeGain = 2; // the gain cell's list: amplitude rows
} // namespace

AmplitudeList::AmplitudeList (Controller* controllerToUse)
    : StepList (controllerToUse, controllerToUse->getAmplitudeListState(), SelectionModel::amplitude, amplitudeRows,
                listModel)
{
    // id, title, width, centred, fitted width at scale 1, cells
    addColumns ({
        { numberColumn, "#", 50, true, 40 },
        { gainColumn, "Gain", 70, true, 70, StepListModel::makeValueCell<GainCell, amplitudeGain> },
        { panColumn, "Pan", 70, true, 70, StepListModel::makeValueCell<PanCell> },
        { envelopeColumn, "Env.", 70, true, 60, StepListModel::makeChoiceCell<EnvTypeCell> },
        { followRuleColumn, "Follow rule", 200, false, 190, StepListModel::makeFollowRuleCell },
    });
    finishConstruction();
}

AmplitudeList::~AmplitudeList()
{
    detachModel();
}

} // namespace vxm
