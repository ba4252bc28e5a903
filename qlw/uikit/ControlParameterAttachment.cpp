#include "qlw/uikit/ControlParameterAttachment.h"

#include "qlw/uikit/BigKnob.h"
#include "qlw/uikit/HorizontalMultiSwitch.h"
#include "qlw/uikit/HorizontalSlider.h"
#include "qlw/uikit/HorizontalSwitch.h"
#include "qlw/uikit/IconButton.h"
#include "qlw/uikit/LeftClickOnly.h"
#include "qlw/uikit/MetalKnob.h"
#include "qlw/uikit/PushButton.h"
#include "qlw/uikit/SmallKnob.h"
#include "qlw/uikit/VerticalMultiSwitch.h"
#include "qlw/uikit/VerticalSwitch.h"

namespace qlw::UIKit
{
namespace
{
/** A turn of the wheel is a whole edit, as a drag is: the slider's attachment
    wraps a drag in a gesture but not a wheel step, and a change outside a
    gesture reads as the host's own (automation), which the host and the undo
    history both treat differently from the musician's. */
template <typename ControlType>
class WheelAsGesture : public LeftClickOnly<ControlType>
{
public:
    template <typename... Args>
    explicit WheelAsGesture (juce::RangedAudioParameter* parameterToWrap, Args&&... args)
        : LeftClickOnly<ControlType> (std::forward<Args> (args)...), parameter (parameterToWrap)
    {
    }

    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override
    {
        if (parameter != nullptr)
            parameter->beginChangeGesture();

        LeftClickOnly<ControlType>::mouseWheelMove (event, wheel);

        if (parameter != nullptr)
            parameter->endChangeGesture();
    }

private:
    juce::RangedAudioParameter* parameter;
};

std::unique_ptr<juce::Slider> makeSlider (int type, juce::RangedAudioParameter* parameter)
{
    switch (type)
    {
        case ControlParameterAttachment::smallKnob: return std::make_unique<WheelAsGesture<SmallKnob>> (parameter, false);
        case ControlParameterAttachment::lightSmallKnob: return std::make_unique<WheelAsGesture<SmallKnob>> (parameter, true);
        case ControlParameterAttachment::bigKnob: return std::make_unique<WheelAsGesture<BigKnob>> (parameter, false);
        case ControlParameterAttachment::lightBigKnob: return std::make_unique<WheelAsGesture<BigKnob>> (parameter, true);
        case ControlParameterAttachment::metalKnob: return std::make_unique<WheelAsGesture<MetalKnob>> (parameter);
        case ControlParameterAttachment::horizontalSlider: return std::make_unique<WheelAsGesture<HorizontalSlider>> (parameter);
        case ControlParameterAttachment::verticalMultiSwitch: return std::make_unique<WheelAsGesture<VerticalMultiSwitch>> (parameter);
        case ControlParameterAttachment::horizontalMultiSwitch: return std::make_unique<WheelAsGesture<HorizontalMultiSwitch>> (parameter);
        default: return {};
    }
}

std::unique_ptr<juce::Button> makeButton (int type, bool toggle)
{
    switch (type)
    {
        case ControlParameterAttachment::verticalSwitch: return std::make_unique<LeftClickOnly<VerticalSwitch>>();
        case ControlParameterAttachment::horizontalSwitch: return std::make_unique<LeftClickOnly<HorizontalSwitch>>();
        case ControlParameterAttachment::pushButton: return std::make_unique<LeftClickOnly<PushButton>>();
        case ControlParameterAttachment::iconButton: return std::make_unique<LeftClickOnly<IconButton>> (toggle);
        default: return {};
    }
}
} // namespace

ControlParameterAttachment::ControlParameterAttachment (juce::AudioProcessorValueTreeState& state,
                                                        const juce::String& parameterID,
                                                        int typeCode,
                                                        bool toggle)
    : type (typeCode)
{
    if (type < 10)
    {
        slider = makeSlider (type, state.getParameter (parameterID));
        if (slider != nullptr)
            sliderAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, *slider);
    }
    else
    {
        button = makeButton (type, toggle);
        if (button != nullptr)
            buttonAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, parameterID, *button);
    }

    // Codes 5 and 9, and any outside 0..13, name no control.
    jassert (slider != nullptr || button != nullptr);
}

ControlParameterAttachment::~ControlParameterAttachment()
{
    // Each attachment goes before its control, so it never sets a deleted one.
    buttonAttachment.reset();
    button.reset();
    sliderAttachment.reset();
    slider.reset();
}

void ControlParameterAttachment::setBounds (int x, int y, int width, int height)
{
    if (auto* component = getComponent())
        component->setBounds (x, y, width, height);
}

void ControlParameterAttachment::setBounds (juce::Rectangle<int> bounds)
{
    setBounds (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
}

void ControlParameterAttachment::setCentredBounds (int centreX, int centreY, int width, int height)
{
    setBounds (centreX - width / 2, centreY - height / 2, width, height);
}

void ControlParameterAttachment::setVisible (bool shouldBeVisible)
{
    if (auto* component = getComponent())
        component->setVisible (shouldBeVisible);
}

juce::Component* ControlParameterAttachment::getComponent() const
{
    if (type < 10)
        return slider.get();
    return button.get();
}

SmallKnob* ControlParameterAttachment::getSmallKnob() const { return static_cast<SmallKnob*> (slider.get()); }
BigKnob* ControlParameterAttachment::getBigKnob() const { return static_cast<BigKnob*> (slider.get()); }
MetalKnob* ControlParameterAttachment::getMetalKnob() const { return static_cast<MetalKnob*> (slider.get()); }
HorizontalSlider* ControlParameterAttachment::getHorizontalSlider() const { return static_cast<HorizontalSlider*> (slider.get()); }
VerticalMultiSwitch* ControlParameterAttachment::getVerticalMultiSwitch() const { return static_cast<VerticalMultiSwitch*> (slider.get()); }
HorizontalMultiSwitch* ControlParameterAttachment::getHorizontalMultiSwitch() const { return static_cast<HorizontalMultiSwitch*> (slider.get()); }
VerticalSwitch* ControlParameterAttachment::getVerticalSwitch() const { return static_cast<VerticalSwitch*> (button.get()); }
HorizontalSwitch* ControlParameterAttachment::getHorizontalSwitch() const { return static_cast<HorizontalSwitch*> (button.get()); }
PushButton* ControlParameterAttachment::getPushButton() const { return static_cast<PushButton*> (button.get()); }
IconButton* ControlParameterAttachment::getIconButton() const { return static_cast<IconButton*> (button.get()); }

} // namespace qlw::UIKit
