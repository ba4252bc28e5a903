#pragma once

#include "qlw/layout/LayoutHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VexmoreAudioProcessor;

namespace vxm
{
class Controller;

/** Whether an amplitude row's envelope has a fixed length ("Fixed") or free
    times ("Free"); a left click offers both. */
class EnvTypeCell : public juce::Component
{
public:
    enum MenuIds
    {
        fixedLengthId = 1,
        freeTimeId = 2,
    };

    explicit EnvTypeCell (Controller* controller);

    void setRowId (int row) noexcept { boundRow = row; }
    juce::String getText() const;
    juce::PopupMenu buildMenu() const;
    void handleMenuResult (int result);

    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    Controller* controller;
    int boundRow = -1;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;
};

} // namespace vxm
