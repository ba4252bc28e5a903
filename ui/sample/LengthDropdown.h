#pragma once

#include "qlw/layout/LayoutHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VexmoreAudioProcessor;

namespace vxm
{
class Controller;

/** Shows a sample row's step length ("Free", "1/64" ... "1/2") and opens the
    menu of lengths. Bound to one row, or with row -1 to the selected sample
    rows ("Mult." when they differ). Ctrl held when the choice arrives sends
    it to the selected rows, or to every row when fewer than two are selected.
    Message thread only. */
class LengthDropdown : public juce::Component
{
public:
    /** Menu item id of a length of t ticks: firstLengthId + t. */
    static constexpr int firstLengthId = 100;

    explicit LengthDropdown (Controller* controller);
    ~LengthDropdown() override;

    /** Binds to the sample row at that position, -1 for the selection. No repaint. */
    void setRowId (int row) noexcept { boundRow = row; }
    int getRowId() const noexcept { return boundRow; }

    /** The bound row's length, as the owner read it. No repaint. */
    void setLength (int ticks) noexcept { length = ticks; }
    int getLength() const noexcept { return length; }

    /** One item per length choice, the stored length ticked. */
    juce::PopupMenu buildLengthMenu() const;
    /** What a menu result does, with Ctrl as it was when the result arrived. */
    void applyLengthChoice (int itemId, bool ctrlHeld);

    /** The text paint draws. */
    juce::String getShownText() const;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    Controller* controller;
    int boundRow = -1;
    int length = 0;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LengthDropdown)
};

} // namespace vxm
