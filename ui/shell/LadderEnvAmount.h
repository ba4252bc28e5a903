#pragma once

#include "ui/shell/ParameterSelector.h"

namespace vxm
{

/** How far the global filter follows its envelope ("filter_env_amount",
    -100 % to +100 %), dragged up or down (1 % a pixel, 0.1 % with Ctrl) or
    scrolled. A drag reaches the parameter as one short gesture per 100 ms
    tick, and is one undo step: the snapshot undo waits from press to release.
    The owner disables it while no envelope source is chosen; the wheel still
    acts then. */
class LadderEnvAmount : public ParameterSelector
{
public:
    LadderEnvAmount (juce::AudioProcessorValueTreeState& state, const juce::String& paramID, Controller* controller);
    ~LadderEnvAmount() override;

    float getValue() const;
    /** "+50.0%", "-12.5%", "0.0%". */
    static juce::String amountText (float value);

    void valueChanged (float value) override;
    void timerCallback() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void enablementChanged() override;

    bool isDragging() const noexcept { return dragging; }

private:
    void nudge (float amount);

    float value = 0.0f;
    std::atomic<bool> edited { false };
    bool dragging = false;
    int lastY = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LadderEnvAmount)
};

} // namespace vxm
