#include "ui/lists/EffectList.h"

#include "model/Controller.h"
#include "ui/lists/SendCell.h"

namespace vxm
{
namespace
{
// Effect rows open no step editor and have no preview.
const StepList::Description effectRows {
    &Controller::addEffectRow, &Controller::removeEffectRow, nullptr, nullptr, nullptr, false,
};
} // namespace

EffectList::EffectList (Controller* controllerToUse)
    : StepList (controllerToUse, controllerToUse->getEffectListState(), SelectionModel::effects, effectRows, listModel)
{
    // id, title, width, centred, fitted width at scale 1, cells
    addColumns ({
        { numberColumn, "#", 50, true, 40 },
        { delayColumn, "Delay", 70, true, 70, StepListModel::makeValueCell<DelayCell> },
        { reverbColumn, "Reverb", 70, true, 70, StepListModel::makeValueCell<ReverbCell> },
        { plateColumn, "Plate", 70, true, 70, StepListModel::makeValueCell<PlateCell> },
        { followRuleColumn, "Follow rule", 200, false, 190, StepListModel::makeFollowRuleCell },
    });
    finishConstruction();
}

EffectList::~EffectList()
{
    detachModel();
}

} // namespace vxm
