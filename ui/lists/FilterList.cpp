/*
 * Describes the filter rows to the shared step list: which controller calls act on them and which
 * cell fills each column.
 */
#include "ui/lists/FilterList.h"

#include "model/Controller.h"
#include "ui/lists/ADSRCell.h"
#include "ui/lists/CutoffCell.h"
#include "ui/lists/FilterTypeCell.h"

namespace vxm
{
namespace
{
// The entries are matched by position to the fields of the description, so their order matters.
const StepList::Description filterRows {
    &Controller::addFilterRow,
    &Controller::removeFilterRow,
    &Controller::editFilterRow,
    &Controller::getFilterPreviewStep,
    &Controller::setFilterPreviewStep,
    false,
};
} // namespace

// The base is built before the listModel member, so its constructor may keep the reference but
// must not use the model yet.
FilterList::FilterList (Controller* controllerToUse)
    : StepList (controllerToUse, controllerToUse->getFilterListState(), SelectionModel::filter, filterRows, listModel)
{
    // id, title, width, centred, fitted width at scale 1, cells
    addColumns ({
        { numberColumn, "#", 50, true, 40 },
        { cutoffColumn, "Cutoff", 70, true, 70, StepListModel::makeValueCell<CutoffCell> },
        { typeColumn, "Type", 70, true, 70, StepListModel::makeChoiceCell<FilterTypeCell> },
        { envelopeColumn, "Env.", 70, true, 60, StepListModel::makeValueCell<ADSRCell, SelectionModel::filter> },
        { followRuleColumn, "Follow rule", 200, false, 190, StepListModel::makeFollowRuleCell },
    });
    finishConstruction();
}

FilterList::~FilterList()
{
    // The model is destroyed before the base class, so it has to be detached while it still
    // exists.
    detachModel();
}

} // namespace vxm
