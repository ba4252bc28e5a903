#pragma once

#include "model/Controller.h"
#include "qlw/layout/LayoutHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VexmoreAudioProcessor;

namespace vxm
{

/** "Undo": amber while the snapshot history can go back, grey otherwise; a
    release of the left button undoes one step. The owner registers it with
    the Controller's snapshot undo (getUndo) and removes it before it goes.
    Message thread only. */
class UndoButton : public juce::Component,
                   public juce::ChangeListener
{
public:
    explicit UndoButton (Controller* controller);
    ~UndoButton() override;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    /** The history changed: a new snapshot, an undo or a reset. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Called after each undo the button made. */
    std::function<void()> onUndone;

private:
    Controller* controller;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndoButton)
};

} // namespace vxm
