#include "ui/lists/FilterList.h"

#include "model/Controller.h"
#include "ui/lists/ADSRCell.h"
#include "ui/lists/CutoffCell.h"
#include "ui/lists/FilterTypeCell.h"

namespace vxm
{
FilterList::FilterList (Controller* controllerToUse)
    : StepList (controllerToUse, controllerToUse->getFilterListState(), SelectionModel::filter, filterModel)
{
    // id, title, width, centred, fitted width at scale 1
    addColumns ({
        { numberColumn, "#", 50, true, 40 },
        { cutoffColumn, "Cutoff", 70, true, 70 },
        { typeColumn, "Type", 70, true, 70 },
        { envelopeColumn, "Env.", 70, true, 60 },
        { followRuleColumn, "Follow rule", 200, false, 190 },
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

juce::Component* FilterList::FilterListModel::refreshComponentForCell (int row, int columnId, bool,
                                                                      juce::Component* existing)
{
    auto* controller = &owner.getController();

    switch (columnId)
    {
        case cutoffColumn:
        {
            auto* cell = reuseOrMake<CutoffCell> (existing, controller);
            cell->setRowId (row);
            colourCell (*cell);
            return cell;
        }
        case typeColumn:
        {
            auto* cell = reuseOrMake<FilterTypeCell> (existing, controller);
            cell->setRowId (row);
            cell->repaint();
            return cell;
        }
        case envelopeColumn:
        {
            auto* cell = reuseOrMake<ADSRCell> (existing, controller, SelectionModel::filter);
            // 150 pixels of drag sweep the whole envelope amount in this list.
            cell->setDragSensitivity (150.0f);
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
