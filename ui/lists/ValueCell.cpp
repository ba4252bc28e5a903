#include "ui/lists/ValueCell.h"

#include "model/Controller.h"

namespace vxm
{
ValueCell::ValueCell (Controller* controllerToUse, Box box)
    : controller (controllerToUse),
      input (box == Box::fixedWidth, box == Box::fixedWidth ? 50 : 0, box == Box::fixedWidth),
      left (box == Box::fixedWidth ? 10 : 20)
{
    input.onDragStart = [this] { controller->getUndo().suspended = true; };
    input.onDragEnd = [this] { controller->getUndo().suspended = false; };
    addAndMakeVisible (input);
}

void ValueCell::setColours (juce::Colour normal, juce::Colour highlighted, juce::Colour disabled)
{
    input.setColours (normal, highlighted, disabled);
}

void ValueCell::resized()
{
    // The box sits `left` and 8 units in from the cell's corner and is drawn at
    // the UI scale, so its text keeps its proportions to the row down to the
    // readable minimum, where it stops shrinking. A box of
    // fixed width keeps that width: the cell's own width, drawn scaled once
    // more, would cut its longest texts at the small UI sizes.
    const double scale = controller->getUIScale();
    input.setDrawingScale ((float) scale);
    auto bounds = getLocalBounds().translated ((int) (left * scale), (int) (8 * scale));
    if (input.hasFixedSize())
        bounds.setWidth (input.getFixedWidth());
    input.setBounds (bounds);
    input.setTransform (juce::AffineTransform::scale ((float) scale, (float) scale, (float) input.getX(),
                                                      (float) input.getY()));
}

} // namespace vxm
