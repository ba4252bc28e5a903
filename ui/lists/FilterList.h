#pragma once

#include "ui/lists/StepList.h"
#include "ui/lists/StepListModel.h"

namespace vxm
{
/** The filter steps: number, cutoff, filter type, envelope amount and follow rule. */
class FilterList : public StepList
{
public:
    enum Columns
    {
        numberColumn = 1,
        cutoffColumn,
        typeColumn,
        envelopeColumn,
        followRuleColumn,
    };

    explicit FilterList (Controller* controller);
    ~FilterList() override;

    void addRow (int insertIndex) override;
    void removeRow (int index) override;
    void editRow (int index) override;
    bool hasPreviewStep() const override { return true; }
    int getPreviewStep() const override;
    void setPreviewStep (int row) override;
    juce::Colour getStepNumberColour (int row) const override;

private:
    StepListModel listModel { *this };
};

} // namespace vxm
