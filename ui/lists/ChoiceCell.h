#pragma once

#include "qlw/layout/LayoutHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VexmoreAudioProcessor;

namespace vxm
{
class Controller;

/** A row's setting drawn as a short word that lights under the pointer; a left
    click offers the choices in a menu. Each cell gives its word and its menu. */
class ChoiceCell : public juce::Component
{
public:
    explicit ChoiceCell (Controller* controller);

    void setRowId (int row) noexcept { boundRow = row; }
    int getRowId() const noexcept { return boundRow; }

    virtual juce::String getText() const = 0;
    virtual juce::PopupMenu buildMenu() const = 0;
    /** Acts on a menu choice; 0 (dismissed) changes nothing. */
    virtual void handleMenuResult (int result) = 0;

    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

protected:
    Controller* controller;
    int boundRow = -1;

private:
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;
};

} // namespace vxm
