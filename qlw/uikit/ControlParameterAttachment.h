#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qlw::UIKit
{

class SmallKnob;
class BigKnob;
class MetalKnob;
class HorizontalSlider;
class VerticalMultiSwitch;
class HorizontalMultiSwitch;
class VerticalSwitch;
class HorizontalSwitch;
class PushButton;
class IconButton;

/** One kit control, made from a type code and bound to a plug-in parameter. JUCE's
    attachment keeps the two in step: a change from the audio or automation thread
    reaches the control later on the message thread, never from that thread. The
    owner adds getComponent() to itself.

    Codes: 0 dark / 1 light SmallKnob, 2 dark / 3 light BigKnob, 4 MetalKnob,
    6 HorizontalSlider, 7 VerticalMultiSwitch, 8 HorizontalMultiSwitch,
    10 VerticalSwitch, 11 HorizontalSwitch, 12 PushButton, 13 IconButton. Other
    codes name no control and are refused (nothing is made or bound). */
class ControlParameterAttachment
{
public:
    enum Type
    {
        smallKnob = 0,
        lightSmallKnob = 1,
        bigKnob = 2,
        lightBigKnob = 3,
        metalKnob = 4,
        horizontalSlider = 6,
        verticalMultiSwitch = 7,
        horizontalMultiSwitch = 8,
        verticalSwitch = 10,
        horizontalSwitch = 11,
        pushButton = 12,
        iconButton = 13
    };

    /** `toggle` goes to the IconButton of code 13 (whether a click flips it). */
    ControlParameterAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, int type,
                                bool toggle = false);
    ~ControlParameterAttachment();

    void setBounds (int x, int y, int width, int height);
    void setBounds (juce::Rectangle<int> bounds);
    void setCentredBounds (int centreX, int centreY, int width, int height);
    void setVisible (bool shouldBeVisible);

    /** The control, or nullptr for a code that names none. */
    juce::Component* getComponent() const;
    juce::Slider* getSlider() const noexcept { return slider.get(); }
    juce::Button* getButton() const noexcept { return button.get(); }
    int getType() const noexcept { return type; }

    // The control as its class; valid only when the code names that class.
    SmallKnob* getSmallKnob() const;
    BigKnob* getBigKnob() const;
    MetalKnob* getMetalKnob() const;
    HorizontalSlider* getHorizontalSlider() const;
    VerticalMultiSwitch* getVerticalMultiSwitch() const;
    HorizontalMultiSwitch* getHorizontalMultiSwitch() const;
    VerticalSwitch* getVerticalSwitch() const;
    HorizontalSwitch* getHorizontalSwitch() const;
    PushButton* getPushButton() const;
    IconButton* getIconButton() const;

private:
    std::unique_ptr<juce::Slider> slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachment;
    std::unique_ptr<juce::Button> button;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachment;
    int type;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlParameterAttachment)
};

} // namespace qlw::UIKit
