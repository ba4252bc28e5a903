#pragma once

#include "model/InsertKinds.h"
#include "ui/sample/InsertEffectButtons.h"

#include <array>

namespace vxm
{
class Controller;

/** The strip of six insert-type buttons under the waveform, None to Crush from
    the left. Each button is as wide as its label plus an equal share of the
    room left over. The sample editor owns it (as
    SampleEditor::InsertEffectButtonContainer) and repaints it with itself.
    Message thread only. */
class InsertEffectButtonContainer : public juce::Component
{
public:
    explicit InsertEffectButtonContainer (Controller* controller);

    void resized() override;

    /** Gives every button the click that sets its insert type on the single
        selected sample row and shows or hides the insert panel to match. The
        sample editor calls it once after building the strip. */
    void assignClickHandlers();

    /** What a click on the button of `insertType` does: with a single sample row
        selected, store the type (one undo step), then hide the insert panel for
        type 0, or show it and let the panel follow the new type. */
    static void chooseInsertType (Controller& controller, int insertType);

    InsertEffectButtons::None none;
    InsertEffectButtons::Filter filter;
    InsertEffectButtons::Phaser phaser;
    InsertEffectButtons::Reverb reverb;
    InsertEffectButtons::Delay delay;
    InsertEffectButtons::BitCrush bitCrush;

    /** The buttons from the left, none first and then one per insert kind in
        type order, so a button's index is its insert type. */
    std::array<InsertEffectButtons::IEButtonBase*, numInsertTypes> getButtons() noexcept;

private:
    Controller* controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InsertEffectButtonContainer)
};
} // namespace vxm
