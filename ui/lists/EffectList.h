#pragma once

#include "ui/lists/StepList.h"
#include "ui/lists/StepListModel.h"

namespace vxm
{
/** The effect steps: number, delay, reverb and plate sends, and follow rule. */
class EffectList : public StepList
{
public:
    enum Columns
    {
        numberColumn = 1,
        delayColumn,
        reverbColumn,
        plateColumn,
        followRuleColumn,
    };

    class EffectListModel : public StepListModel
    {
    public:
        using StepListModel::StepListModel;

        juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;
        int getColumnAutoSizeWidth (int columnId) override;
        // Effect rows open no step editor.
        void cellDoubleClicked (int, int, const juce::MouseEvent&) override {}
    };

    explicit EffectList (Controller* controller);
    ~EffectList() override;

    void addRow (int insertIndex) override;
    void removeRow (int index) override;
    juce::Colour getStepNumberColour (int row) const override;

private:
    EffectListModel effectModel { *this };
};

} // namespace vxm
