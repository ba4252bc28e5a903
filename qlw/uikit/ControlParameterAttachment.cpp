/*
 * Makes one control from a type code and ties it to a parameter for as long as this object lives.
 * The code alone decides the path: below 10 a slider is made, from 10 up a button, and the other
 * pair of pointers stays null. The control is always made before its attachment and destroyed
 * after it. Layout calls go through getComponent() and do nothing when the code named no control.
 */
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
// The caller gets the control as a plain juce::Slider, so its exact class is known afterwards only
// from the type code. Codes without a case, such as 5 or 9, give null.
std::unique_ptr<juce::Slider> makeSlider (int type)
{
    switch (type)
    {
        case ControlParameterAttachment::smallKnob: return std::make_unique<LeftClickOnly<SmallKnob>> (false);
        case ControlParameterAttachment::lightSmallKnob: return std::make_unique<LeftClickOnly<SmallKnob>> (true);
        case ControlParameterAttachment::bigKnob: return std::make_unique<LeftClickOnly<BigKnob>> (false);
        case ControlParameterAttachment::lightBigKnob: return std::make_unique<LeftClickOnly<BigKnob>> (true);
        case ControlParameterAttachment::metalKnob: return std::make_unique<LeftClickOnly<MetalKnob>>();
        case ControlParameterAttachment::horizontalSlider: return std::make_unique<LeftClickOnly<HorizontalSlider>>();
        case ControlParameterAttachment::verticalMultiSwitch: return std::make_unique<LeftClickOnly<VerticalMultiSwitch>>();
        case ControlParameterAttachment::horizontalMultiSwitch: return std::make_unique<LeftClickOnly<HorizontalMultiSwitch>>();
        default: return {};
    }
}

// The counterpart for codes from 10 up. The toggle flag matters to the icon button alone; the
// other cases ignore it.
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
    // Code 7 goes to the slider branch and 12 to the button branch. Code 5 also goes to the slider
    // branch, gets null back and is left without an attachment.
    if (type < 10)
    {
        slider = makeSlider (type);
        // The attachment keeps a reference to the slider, so the slider must already exist. It
        // hears of changes as a juce::Slider::Listener, which leaves BigKnob's own onValueChange
        // in place.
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

// The control belongs to this object even while it is shown inside another component; a
// juce::Component leaves its parent when it is deleted.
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
    // The halves are whole numbers, so an odd size reaches one pixel further right or down: centre
    // 100 with width 51 covers 75 to 126.
    setBounds (centreX - width / 2, centreY - height / 2, width, height);
}

void ControlParameterAttachment::setVisible (bool shouldBeVisible)
{
    if (auto* component = getComponent())
        component->setVisible (shouldBeVisible);
}

juce::Component* ControlParameterAttachment::getComponent() const
{
    // This split has to match the one in the constructor, or a control that was made would be
    // reported as null.
    if (type < 10)
        return slider.get();
    return button.get();
}

// These casts are unchecked and rely on the caller knowing the type code. For code 2, getBigKnob()
// is right, while getMetalKnob() would return a pointer to the wrong class, not null. They sit
// here because a static_cast down needs the full classes, which the header only declares.
SmallKnob* ControlParameterAttachment::getSmallKnob() const { return static_cast<SmallKnob*> (slider.get()); }
BigKnob* ControlParameterAttachment::getBigKnob() const { return static_cast<BigKnob*> (slider.get()); }
MetalKnob* ControlParameterAttachment::getMetalKnob() const { return static_cast<MetalKnob*> (slider.get()); }
HorizontalSlider* ControlParameterAttachment::getHorizontalSlider() const { return static_cast<HorizontalSlider*> (slider.get()); }
VerticalMultiSwitch* ControlParameterAttachment::getVerticalMultiSwitch() const { return static_cast<VerticalMultiSwitch*> (slider.get()); }
HorizontalMultiSwitch* ControlParameterAttachment::getHorizontalMultiSwitch() const { return static_cast<HorizontalMultiSwitch*> (slider.get()); }
// The button getters cast the other pointer, so for a slider code they return null.
VerticalSwitch* ControlParameterAttachment::getVerticalSwitch() const { return static_cast<VerticalSwitch*> (button.get()); }
HorizontalSwitch* ControlParameterAttachment::getHorizontalSwitch() const { return static_cast<HorizontalSwitch*> (button.get()); }
PushButton* ControlParameterAttachment::getPushButton() const { return static_cast<PushButton*> (button.get()); }
IconButton* ControlParameterAttachment::getIconButton() const { return static_cast<IconButton*> (button.get()); }

} // namespace qlw::UIKit
