#include "ui/sample/TuneCell.h"

#include "model/Controller.h"
#include "ui/lists/ValueCellLayout.h"
#include "ui/sample/LowestSelectedValue.h"

namespace vxm
{
TuneCell::TuneCell (Controller* controllerToUse) : controller (controllerToUse)
{
    input.setRange (-24.0f, 24.0f);
    input.setDefaultValue (0.0f);
    input.setInterval (1.0f);
    input.getValue = [this]
    {
        if (boundRow != -1)
            return (float) controller->getSampleTune (boundRow);
        return (float) lowestSelectedValue (*controller, [this] (int row) { return controller->getSampleTune (row); });
    };
    input.setValue = [this] (float semitones)
    {
        if (boundRow == -1)
            controller->setTuneForSelectedOrAll ((double) semitones);
        else
            controller->setSampleTune (boundRow, (double) semitones);
    };
    input.textFromValue = [this] (float semitones)
    {
        const auto shared = boundRow != -1
                            || selectedRowsShare (*controller, [this] (int row) { return controller->getSampleTune (row); });
        return shared ? textFromTune (semitones) : juce::String ("Mult.");
    };
    input.valueFromText = tuneFromText;
    addAndMakeVisible (input);
    input.refresh();
    // No snapshot may catch a half-finished gesture.
    input.onDragStart = [this] { controller->getUndo().suspended = true; };
    input.onDragEnd = [this] { controller->getUndo().suspended = false; };
}

void TuneCell::setColours (juce::Colour normal, juce::Colour highlighted, juce::Colour disabled)
{
    input.setColours (normal, highlighted, disabled);
    input.repaint();
}

juce::String TuneCell::textFromTune (float semitones)
{
    const auto text = juce::String (semitones, 2);
    return semitones > 0.0f ? "+" + text : text;
}

float TuneCell::tuneFromText (const juce::String& text)
{
    return text.getFloatValue();
}

void TuneCell::resized()
{
    placeScaledInput (input, getLocalBounds(), controller->getUIScale(), 20);
}

} // namespace vxm
