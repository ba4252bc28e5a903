/*
 * Sets up a value cell for tempo and binds it to one sample row or to the selection.
 */
#include "ui/sample/BPMCell.h"

#include "model/Controller.h"
#include "ui/sample/LowestSelectedValue.h"

namespace vxm
{
BPMCell::BPMCell (Controller* controllerToUse) : ValueCell (controllerToUse, Box::fitsText)
{
    input.setRange (32.0f, 320.0f);
    input.setDefaultValue (145.0f);
    input.setInterval (1.0f);
    bindToSampleRowOrSelection (*this, *controller, &Controller::getBpm, &Controller::setBpm,
                                &Controller::setBpmForSelectedOrAll);
    input.textFromValue = textFromBpm;
    input.valueFromText = bpmFromText;
    // Comes last, once the range, the binding and the text functions it may draw on are in place.
    input.refresh();
}

juce::String BPMCell::textFromBpm (float bpm)
{
    return juce::String (bpm, 1);
}

float BPMCell::bpmFromText (const juce::String& text)
{
    return text.getFloatValue();
}

} // namespace vxm
