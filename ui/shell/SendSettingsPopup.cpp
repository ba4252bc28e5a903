/*
 * Builds a settings popup from a list of control specs: the constructor turns each spec into a
 * knob or icon button bound to its parameter, resized lays them out, and paint draws the frame,
 * title and labels. Specs and controls stay in the same order, so one index serves both. Design
 * units are multiplied by the controller's UI scale at each layout and each paint. Subclasses
 * supply the font and may replace the placing and the labels.
 */
#include "ui/shell/SendSettingsPopup.h"

#include "model/Controller.h"
#include "qlw/uikit/SliderValuePopup.h"
#include "qlw/uikit/SmallKnob.h"
#include "qlw/utility/Fonts.h"

namespace vxm
{
namespace
{
// The cast drops the fraction: 15 units at scale 1.5 give 22, not 22.5.
int scaledUnits (int designUnits, float scale)
{
    return (int) ((float) designUnits * scale);
}
} // namespace

SendSettingsPopup::SendSettingsPopup (juce::AudioProcessorValueTreeState& state, Controller* controllerToUse,
                                      juce::String popupTitle, std::vector<ControlSpec> controlSpecs)
    : parameters (&state),
      controller (controllerToUse),
      title (std::move (popupTitle)),
      specs (std::move (controlSpecs))
{
    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { controller->closeSettings(); };

    for (const auto& spec : specs)
    {
        // Any type other than iconButton is taken to have a small knob, here and in setLightKnobs,
        // so a new type must provide one or be excluded in both places.
        const auto isButton = spec.type == qlw::UIKit::ControlParameterAttachment::iconButton;
        auto control = std::make_unique<qlw::UIKit::ControlParameterAttachment> (state, spec.parameterID, spec.type, isButton);

        if (! isButton)
        {
            auto* knob = control->getSmallKnob();
            knob->setLookAndFeel (&lookAndFeel);
            knob->setAngleRange (585.0, 855.0);
            knob->setNumMarkers (25);
            knob->setMarkerStyle (7);
        }

        addAndMakeVisible (control->getComponent());
        // Moving the pointer leaves the control itself where it is, so the child component just
        // added stays valid.
        controls.push_back (std::move (control));
    }
}

SendSettingsPopup::~SendSettingsPopup()
{
    // The knobs outlive the look-and-feel member only by a moment, but JUCE
    // asserts on a look-and-feel deleted while still in use.
    for (auto& control : controls)
        if (auto* component = control->getComponent(); component != nullptr && &component->getLookAndFeel() == &lookAndFeel)
            component->setLookAndFeel (nullptr);
}

float SendSettingsPopup::getScale() const
{
    return controller->getUIScale();
}

void SendSettingsPopup::setLightKnobs (bool light)
{
    for (auto& control : controls)
        if (control->getType() != qlw::UIKit::ControlParameterAttachment::iconButton)
            control->getSmallKnob()->setLight (light);
}

void SendSettingsPopup::paint (juce::Graphics& g)
{
    const auto s = getScale();
    auto inner = getLocalBounds().reduced (10);

    g.setColour (layout->getColour ("ColourTableBG"));
    g.fillRect (inner);
    g.setColour (juce::Colour (170, 170, 170));
    g.drawRect (inner, 1);

    // The colour and font set here are still in force when drawLabels runs, so the labels share
    // the title's look.
    g.setColour (layout->getColour ("ColourWhite"));
    g.setFont (qlw::Fonts::sized (getTextFont (g), 20.0f, (float) s));
    g.drawText (title, inner.removeFromTop (scaledUnits (50, s)), juce::Justification::centred, true);

    drawLabels (g);
}

void SendSettingsPopup::drawLabels (juce::Graphics& g)
{
    const auto s = getScale();
    for (const auto& spec : specs)
        g.drawText (spec.label, scaledUnits (spec.labelX, s), scaledUnits (spec.labelY, s), scaledUnits (spec.labelWidth, s), 50,
                    juce::Justification::centredTop, true);
}

void SendSettingsPopup::resized()
{
    const auto s = getScale();
    // The frame's unscaled 10 pixels plus 10 scaled units: 20 at scale 1, 25 at scale 1.5. This
    // keeps the close button inside the painted frame at any scale.
    auto inner = getLocalBounds().reduced (scaledUnits (10, s) + 10);
    closeButton.setBounds (inner.removeFromTop (scaledUnits (20, s)).removeFromRight (scaledUnits (20, s)));

    placeControls();

    // Must follow placeControls, since half of each knob's new height is passed on; done earlier
    // it would use the old size.
    for (auto& control : controls)
        if (control->getType() != qlw::UIKit::ControlParameterAttachment::iconButton)
            qlw::UIKit::setPopupDisplayEnabled (*control->getSlider(), true, true, nullptr, 2000, scaledUnits (10, s),
                                                control->getComponent()->getHeight() / 2);
}

void SendSettingsPopup::placeControls()
{
    const auto s = getScale();
    for (size_t i = 0; i < specs.size(); ++i)
    {
        const auto& spec = specs[i];
        // One side serves as width and height. At scale 1.5 a spec at 60, 70 with side 100 gets
        // the bounds 90, 105, 150, 150.
        const auto side = scaledUnits (spec.side, s);
        controls[i]->setBounds (scaledUnits (spec.x, s), scaledUnits (spec.y, s), side, side);
    }
}

} // namespace vxm
