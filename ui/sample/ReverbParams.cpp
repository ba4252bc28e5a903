/*
 * Sets up four knobs for the reverb of a sample row and passes them to the ParamsBase helpers for
 * layout and labels.
 */
#include "ui/sample/ReverbParams.h"

#include "ui/sample/InsertValueText.h"

namespace vxm
{
ReverbParams::ReverbParams()
{
    const auto fraction = [] (const juce::String& text) { return InsertValueText::leadingNumber (text) / 100.0; };
    // All four knobs share the range 0 to 1 shown as a percentage, so the table holds only what
    // differs: the reset value, such as 0.4 for the mix.
    const std::pair<qlw::UIKit::SmallKnob*, double> knobs[] {
        { &sizeKnob, 0.5 }, { &widthKnob, 0.7 }, { &dampKnob, 0.7 }, { &mixKnob, 0.4 }
    };

    for (const auto& [knob, reset] : knobs)
        configureKnob (*knob, 0.0, 1.0, 0.01, reset, 23, 2, InsertValueText::percent, fraction);

    for (const auto& entry : knobs)
        addAndMakeVisible (entry.first);
}

ReverbParams::~ReverbParams() = default;

void ReverbParams::setLightKnobs (bool light)
{
    for (auto* knob : { &sizeKnob, &widthKnob, &dampKnob, &mixKnob })
        knob->setLight (light);
}

void ReverbParams::resized()
{
    placeKnobRow ({ &sizeKnob, &widthKnob, &dampKnob, &mixKnob });
}

void ReverbParams::paint (juce::Graphics& g)
{
    paintKnobLabels (g, { { &sizeKnob, "Size" }, { &widthKnob, "Width" }, { &dampKnob, "Damp." }, { &mixKnob, "Mix" } });
}
} // namespace vxm
