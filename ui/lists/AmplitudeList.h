#pragma once

#include "ui/lists/StepList.h"
#include "ui/lists/StepListModel.h"

namespace vxm
{
/** The amplitude steps: number, gain, pan, envelope type and follow rule. */
class AmplitudeList : public StepList
{
public:
    enum Columns
    {
        numberColumn = 1,
        gainColumn,
        panColumn,
        envelopeColumn,
        followRuleColumn,
    };

    class AmplitudeListModel : public StepListModel
    {
    public:
        using StepListModel::StepListModel;

        juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;
    };

    explicit AmplitudeList (Controller* controller);
    ~AmplitudeList() override;

    void addRow (int insertIndex) override;
    void removeRow (int index) override;
    void editRow (int index) override;
    bool hasPreviewStep() const override { return true; }
    int getPreviewStep() const override;
    void setPreviewStep (int row) override;

private:
    AmplitudeListModel amplitudeModel { *this };
};

} // namespace vxm
