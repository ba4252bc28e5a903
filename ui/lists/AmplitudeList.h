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

    explicit AmplitudeList (Controller* controller);
    ~AmplitudeList() override;

private:
    StepListModel listModel { *this };
};

} // namespace vxm
