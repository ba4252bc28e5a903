#include "ui/lists/EffectList.h"

#include "model/Controller.h"
#include "ui/lists/SendCell.h"

namespace vxm
{
EffectList::EffectList (Controller* controllerToUse)
    : StepList (controllerToUse, controllerToUse->getEffectListState(), SelectionModel::effects, effectModel)
{
    addColumn (numberColumn, "#", 50, true);
    addColumn (delayColumn, "Delay", 70, true);
    addColumn (reverbColumn, "Reverb", 70, true);
    addColumn (plateColumn, "Plate", 70, true);
    addColumn (followRuleColumn, "Follow rule", 200, false);
    finishConstruction();
}

EffectList::~EffectList()
{
    detachModel();
}

void EffectList::addRow (int insertIndex) { controller->addEffectRow (insertIndex); }
void EffectList::removeRow (int index) { controller->removeEffectRow (index); }

juce::Colour EffectList::getStepNumberColour (int) const
{
    return layout->getColour ("ColourWhite");
}

juce::Component* EffectList::EffectListModel::refreshComponentForCell (int row, int columnId, bool,
                                                                      juce::Component* existing)
{
    auto* controller = &owner.getController();
    SendCell* cell = nullptr;

    switch (columnId)
    {
        case delayColumn: cell = reuseOrMake<DelayCell> (existing, controller); break;
        case reverbColumn: cell = reuseOrMake<ReverbCell> (existing, controller); break;
        case plateColumn: cell = reuseOrMake<PlateCell> (existing, controller); break;
        case followRuleColumn: return followRuleCell (row, existing);
        default:
            delete existing;
            return nullptr;
    }

    cell->setRowId (row);
    colourCell (*cell);
    return cell;
}

int EffectList::EffectListModel::getColumnAutoSizeWidth (int columnId)
{
    const double scale = owner.getController().getUIScale();
    switch (columnId)
    {
        case numberColumn: return (int) (40 * scale);
        case delayColumn:
        case reverbColumn:
        case plateColumn: return (int) (70 * scale);
        case followRuleColumn: return (int) (190 * scale);
        default: return 0;
    }
}

} // namespace vxm
