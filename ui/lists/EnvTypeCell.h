#pragma once

#include "ui/lists/ChoiceCell.h"

namespace vxm
{
/** Whether an amplitude row's envelope has a fixed length ("Fixed") or free
    times ("Free"); a left click offers both. */
class EnvTypeCell : public ChoiceCell
{
public:
    enum MenuIds
    {
        fixedLengthId = 1,
        freeTimeId = 2,
    };

    using ChoiceCell::ChoiceCell;

    juce::String getText() const override;
    juce::PopupMenu buildMenu() const override;
    void handleMenuResult (int result) override;
};

} // namespace vxm
