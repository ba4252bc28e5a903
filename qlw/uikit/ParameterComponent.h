#pragma once

#include "qlw/utility/SharedTimer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace qlw
{
/** A base for controls that change one parameter by dragging: the drag picks
    its axis after 10 pixels, Shift drags ten times finer, a double click
    restores the default and the wheel steps a tenth of the range. Derived
    classes paint the value and may light up with getHighlight, which stays
    full for 20 ticks after a change and then fades over 10. */
class ParameterComponent : public juce::Component,
                           public juce::ParameterAttachment,
                           public SharedTimer
{
public:
    ParameterComponent (juce::RangedAudioParameter& parameter, bool inverted);
    ~ParameterComponent() override;

    /** Called with the parameter's value in its own range, on the message thread. */
    virtual void valueChanged (float newValue);

    float getValue() const noexcept { return value; }
    float getNormalisedValue() const noexcept { return normalisedValue; }
    float getHighlight() const noexcept;
    void setHighlight (float newHighlight) noexcept { highlight = newHighlight; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void timerCallback() override;

protected:
    std::atomic<bool> needsRepaint { false };
    juce::RangedAudioParameter& parameter;
    bool inverted;
    float value = 0.0f;
    float normalisedValue = 0.0f;
    int dragAxis = 0; // 0 undecided, 1 vertical, 2 horizontal
    juce::Point<float> lastMousePosition;
    float sensitivity = 300.0f;      // pixels for the whole range
    float fineSensitivity = 3000.0f; // the same with Shift held
    bool released = false;
    float highlight = 0.0f;

private:
    void dragBy (const juce::MouseEvent& e);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterComponent)
};
} // namespace qlw
