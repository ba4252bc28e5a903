#pragma once

#include "model/Controller.h"
#include "qlw/layout/LayoutHelper.h"
#include "qlw/utility/SharedTimer.h"
#include "ui/shell/AttachedControlBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class VexmoreAudioProcessor;

namespace vxm
{

/** What the editor's global parameter selectors share: the parameter binding,
    a 10 Hz timer that repaints once a new value has arrived (so a burst of
    automation costs one repaint per tick), and user edits written as one
    host gesture each.

    The lock and the updating flag keep a user edit from interleaving with
    an incoming value being applied. Message thread only, apart from the
    parameter callbacks of AttachedControlBase.

    Every concrete selector stops its timer and detaches in its destructor.
*/
class ParameterSelector : public juce::Component,
                          public AttachedControlBase,
                          public qlw::SharedTimer
{
public:
    ParameterSelector (juce::AudioProcessorValueTreeState& state, const juce::String& paramID, Controller* controller);
    ~ParameterSelector() override;

    /** True while a new value waits for the next tick's repaint. */
    bool isDirty() const noexcept { return dirty.load(); }

protected:
    /** Starts showing the parameter and the 10 Hz timer; the constructor of
        every concrete selector calls it once its members exist. */
    void startFollowing();
    /** beginGesture, setParameterValue and endGesture, unless a value is being
        applied. Message thread only, as every incoming value is applied there. */
    void writeUserEdit (float value);

    float getScale() const { return controller->getUIScale(); }
    juce::Colour getSkinColour (const juce::String& key) const { return layout->getColour (key); }

    Controller* controller;
    bool updating = false;
    juce::CriticalSection lock;
    std::atomic<bool> dirty { false };
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterSelector)
};

} // namespace vxm
