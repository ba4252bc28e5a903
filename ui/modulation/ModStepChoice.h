#pragma once

#include "qlw/layout/LayoutHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VexmoreAudioProcessor;

namespace vxm
{
class Controller;
class ListStateBase;

/** The step a per-step route applies to, as "Step: n"; the row opens the menu.
    The route stores the step's row id, so the number follows the row when
    the list is reordered. */
class ModStepChoice : public juce::Component
{
public:
    explicit ModStepChoice (Controller* controller);

    std::function<void()> onClick;
    /** A row id of listState's list; -1 for none. */
    int step = -1;
    ListStateBase* listState = nullptr;

    /** "Step: " and the row's number from 1, or "-" when the id names no row. */
    juce::String getText() const;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    Controller* controller;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModStepChoice)
};

} // namespace vxm
