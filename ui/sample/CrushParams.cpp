/*
 * Sets up, places and labels the single knob of the crusher insert.
 */
#include "ui/sample/CrushParams.h"

#include "dsp/InsertFX.h"
#include "model/InsertKinds.h"
#include "ui/sample/InsertValueText.h"

namespace vxm
{
CrushParams::CrushParams()
{
    // The limits come from the crusher itself and the default from its insert kind, so a change
    // there reaches the knob without an edit here.
    configureKnob (rateKnob, CrusherInsert::minRate, CrusherInsert::maxRate, 0.1,
                   InsertKind<InsertType::crush>::defaults().rate, 23, 2, InsertValueText::crushFrequency,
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
