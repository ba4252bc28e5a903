#pragma once

#include "ui/lists/ChoiceCell.h"

namespace vxm
{
/** A filter row's type as a short name ("None", "LP", "BP", "HP"); a left click
    offers the four types with the current one ticked. */
class FilterTypeCell : public ChoiceCell
{
public:
    /** Menu ids are the stored type plus one, since 0 means a dismissed menu. */
    enum MenuIds
    {
        noneId = 1,
        lowPassId,
        bandPassId,
        highPassId,
    };

    using ChoiceCell::ChoiceCell;

    /** The short name of a stored type; empty for anything outside 0 to 3. */
    static juce::String textForType (int filterType);

    juce::String getText() const override;
    juce::PopupMenu buildMenu() const override;
    void handleMenuResult (int result) override;
};

} // namespace vxm
