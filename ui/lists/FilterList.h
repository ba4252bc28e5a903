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

private:
    StepListModel listModel { *this };
};

} // namespace vxm
