/*
 * Sets up the knobs of the insert-effect panels and works out where they and their names go.
 * Positions and sizes are computed from the panel's current height on each call, so knobs must be
 * placed again when the height changes. The row and the label boxes use the same knob size and
 * centre line, which keeps each name on top of its knob.
 */
#include "ui/sample/ParamsBase.h"

#include "qlw/uikit/SliderValuePopup.h"
#include "qlw/utility/QlwShared.h"

namespace vxm
{
ParamsBase::ParamsBase() = default;
ParamsBase::~ParamsBase() = default;

void ParamsBase::configureKnob (qlw::UIKit::SmallKnob& knob, double minimum, double maximum, double step, double reset,
                                int markers, int markerStyle, std::function<juce::String (double)> valueText,
                                std::function<double (const juce::String&)> reading)
{
    knob.setRange (minimum, maximum, step);
    // The range has to be set first, since JUCE clamps a value to the range in force. No
    // notification is sent, so listeners don't take the reset value for an edit.
    knob.setValue (reset, juce::dontSendNotification);
    knob.setDoubleClickReturnValue (true, reset, juce::ModifierKeys::altModifier);
    knob.setNumMarkers (markers);
    knob.setMarkerStyle (markerStyle);
    // A null function leaves the knob's own conversion in place.
    if (valueText != nullptr)
        knob.textFromValueFunction = std::move (valueText);
    if (reading != nullptr)
        knob.valueFromTextFunction = std::move (reading);

    // The host adds the panel after building it, so the bubble has no parent
    // yet and opens as a window of its own.
    qlw::UIKit::setPopupDisplayEnabled (knob, true, true, getParentComponent(), 2000, 0, 0);
}

juce::Rectangle<float> ParamsBase::knobBounds (int index, float firstX) const
{
    const auto u = knobUnit(), k = knobSize();
    // At height 120 the unit is 15 and the knob 80, so in a row starting at 9 units, x 135, knob 1
    // sits at 135 + 95 = 230 with its top at 20.
    return { firstX + (float) index * (k + u), (float) getHeight() / 2.0f - k / 2.0f, k, k };
}

void ParamsBase::placeKnobRow (std::initializer_list<juce::Component*> knobs)
{
    int i = 0;
    for (auto* knob : knobs)
        knob->setBounds (toWholePixels (knobBounds (i++, 9.0f * knobUnit())));
}

juce::Rectangle<float> ParamsBase::labelBoxAbove (juce::Rectangle<float> knob) const
{
    // Tall enough for the smallest readable label, its bottom on the knob's top.
    const auto t = juce::jmax ((float) getHeight() / 10.0f, qlw::Fonts::minimumHeight + 1.0f);
    // Only x comes from the knob passed in; the vertical place assumes a knob centred on the
    // height, as knobBounds makes it.
    return { knob.getX(), (float) getHeight() / 2.0f - knobSize() / 2.0f - t, knobSize(), t };
}

juce::Font ParamsBase::labelFont() const
{
    return qlw::Fonts::regular (0.75f * (float) getHeight() / 10.0f);
}

void ParamsBase::paintKnobLabels (juce::Graphics& g,
                                  std::initializer_list<std::pair<juce::Component*, const char*>> labels)
{
    g.setFont (labelFont());
    g.setColour (layout->getColour ("ColourWhite"));

    // Reads the knobs' actual bounds, so they must have been placed before this paints.
    for (const auto& [knob, label] : labels)
        g.drawText (label, labelBoxAbove (knob->getBounds().toFloat()), juce::Justification::centredTop, true);
}
} // namespace vxm
