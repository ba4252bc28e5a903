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

private:
    StepListModel listModel { *this };
};

} // namespace vxm
