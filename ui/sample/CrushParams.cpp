#include "ui/sample/CrushParams.h"

#include "ui/sample/InsertValueText.h"

namespace vxm
{
CrushParams::CrushParams()
{
    configureKnob (rateKnob, 32.0, 154.0, 0.1, 154.0, 23, 2, InsertValueText::crushFrequency,
                   InsertValueText::cutoffFromText);
    addAndMakeVisible (rateKnob);
}

CrushParams::~CrushParams() = default;

void CrushParams::setLightKnobs (bool light)
{
    rateKnob.setLight (light);
}

void CrushParams::resized()
{
    placeKnobRow ({ &rateKnob });
}

void CrushParams::paint (juce::Graphics& g)
{
    paintKnobLabels (g, { { &rateKnob, "Rate" } });
}
} // namespace vxm
