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

    explicit EffectList (Controller* controller);
    ~EffectList() override;

private:
    StepListModel listModel { *this };
};

} // namespace vxm
