#pragma once

#include "qlw/layout/LayoutHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

class VexmoreAudioProcessor;

namespace vxm
{
class Controller;

/** The "Preview step" check box of a step editor: while on, every step the
    instrument plays uses one row of the editor's list. The owning editor
    writes the list's preview slot in onClick and ticks the box only while a
    row is pinned. With no single row selected there is nothing to pin: the
    empty box is drawn dimmed, and a click on it says why instead of
    toggling. Message thread only. */
class PreviewStep : public juce::Component,
                    public juce::SettableTooltipClient
{
public:
    explicit PreviewStep (Controller* controller);
    ~PreviewStep() override;

    /** Called after every toggle. */
    std::function<void()> onClick;

    void setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active; }

    /** Whether a click could pin a row now: one row of the list is selected. */
    void setCanPin (bool rowToPin);
    bool canPinRow() const noexcept { return canPin; }

    /** What the box says when a click has no row to pin. */
    static juce::String noRowText() { return "Select one row to preview it"; }

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    bool active = false;
    bool canPin = true;
    Controller* controller;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewStep)
};
} // namespace vxm
