#pragma once

#include "ui/lists/StepList.h"
#include "ui/lists/StepListModel.h"

namespace vxm
{
/** The pitch steps: number, pitch, envelope amount and follow rule. One value
    column fewer than the other lists, so the follow rule is column 4. */
class PitchList : public StepList
{
public:
    enum Columns
    {
        numberColumn = 1,
        pitchColumn,
        envelopeColumn,
        followRuleColumn,
    };

    explicit PitchList (Controller* controller);
    ~PitchList() override;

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
