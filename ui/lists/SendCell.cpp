/*
 * Edits one effect send of a row as a percentage: the Send fixed at construction picks which
 * Controller getter and setter the value input reaches.
 */
#include "ui/lists/SendCell.h"

#include "model/Controller.h"
#include "ui/lists/PercentText.h"

namespace vxm
{
SendCell::SendCell (Controller* controllerToUse, Send sendToUse)
    : ValueCell (controllerToUse, Box::fitsText), send (sendToUse)
{
    input.setRange (0.0f, 100.0f);
    input.setDefaultValue (0.0f);
    input.setInterval (1.0f);
    input.setDragSensitivity (20.0f);
    // boundRow is read on each call, not captured, so the same callbacks serve whichever row the
    // cell is bound to.
    input.getValue = [this] { return (float) readSend(); };
    input.setValue = [this] (float percent) { writeSend ((double) percent); };
    input.textFromValue = textFromPercent;
    // Reads the leading number and ignores what follows, so "45%" gives 45; text without a number
    // gives 0.
    input.valueFromText = [] (const juce::String& text) { return text.getFloatValue(); };
}

double SendCell::readSend() const
{
    switch (send)
    {
        case Send::delay: return controller->getDelaySend (boundRow);
        case Send::reverb: return controller->getReverbSend (boundRow);
        case Send::plate: return controller->getPlateSend (boundRow);
    }
    return 0.0;
}

void SendCell::writeSend (double percent)
{
    switch (send)
    {
        case Send::delay: controller->setDelaySend (boundRow, percent); break;
        case Send::reverb: controller->setReverbSend (boundRow, percent); break;
        case Send::plate: controller->setPlateSend (boundRow, percent); break;
    }
}

juce::String SendCell::textFromPercent (float percent)
{
    return wholePercentText (percent);
}

} // namespace vxm
