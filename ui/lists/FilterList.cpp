#include "ui/lists/FilterList.h"

#include "model/Controller.h"
#include "ui/lists/ADSRCell.h"
#include "ui/lists/CutoffCell.h"
#include "ui/lists/FilterTypeCell.h"

namespace vxm
{
namespace
{
juce::Component* makeCutoffCell (StepListModel& model, int row, juce::Component* existing)
{
    auto* cell = StepListModel::reuseOrMake<CutoffCell> (existing, &model.getOwner().getController());
    cell->setRowId (row);
    model.colourCell (*cell);
    return cell;
}

juce::Component* makeFilterTypeCell (StepListModel& model, int row, juce::Component* existing)
{
    auto* cell = StepListModel::reuseOrMake<FilterTypeCell> (existing, &model.getOwner().getController());
    cell->setRowId (row);
    cell->repaint();
    return cell;
}

juce::Component* makeFilterEnvelopeCell (StepListModel& model, int row, juce::Component* existing)
{
    auto* cell = StepListModel::reuseOrMake<ADSRCell> (existing, &model.getOwner().getController(),
                                                       SelectionModel::filter);
    // 150 pixels of drag sweep the whole envelope amount in this list.
    cell->setDragSensitivity (150.0f);
    cell->setRowId (row);
    model.colourCell (*cell);
    return cell;
}
} // namespace

FilterList::FilterList (Controller* controllerToUse)
    : StepList (controllerToUse, controllerToUse->getFilterListState(), SelectionModel::filter, listModel)
{
    // id, title, width, centred, fitted width at scale 1, cells
    addColumns ({
        { numberColumn, "#", 50, true, 40 },
        { cutoffColumn, "Cutoff", 70, true, 70, makeCutoffCell },
        { typeColumn, "Type", 70, true, 70, makeFilterTypeCell },
        { envelopeColumn, "Env.", 70, true, 60, makeFilterEnvelopeCell },
        { followRuleColumn, "Follow rule", 200, false, 190, StepListModel::makeFollowRuleCell },
    });
    finishConstruction();
}

FilterList::~FilterList()
{
    detachModel();
}

void FilterList::addRow (int insertIndex) { controller->addFilterRow (insertIndex); }
void FilterList::removeRow (int index) { controller->removeFilterRow (index); }
void FilterList::editRow (int index) { controller->editFilterRow (index); }
int FilterList::getPreviewStep() const { return controller->getFilterPreviewStep(); }
void FilterList::setPreviewStep (int row) { controller->setFilterPreviewStep (row); }

juce::Colour FilterList::getStepNumberColour (int) const
{
    return layout->getColour ("ColourWhite");
}

} // namespace vxm
