/*
 * Connects one row of controls to one route, addressed by boundIndex. setRowIndex binds it: it
 * takes every child out, reads the route's source type and destination, and puts back the controls
 * that destination uses. The inputs' callbacks are wired once in the constructor and look
 * boundIndex up on each call, so rebinding needs no rewiring. Menu choices travel from a show
 * function through an asynchronous callback to the matching apply function, which writes to the
 * modulation state. A drag suspends undo and pins the node it began on, so a rebind in mid-drag
 * cannot redirect its writes.
 */
#include "ui/modulation/ModMatrixRow.h"

#include "model/Controller.h"
#include "model/ListStateBase.h"
#include "model/ModulationState.h"
#include "qlw/utility/Fonts.h"
#include "ui/modulation/DestinationCatalogue.h"
#include "ui/shell/EditorWindow.h"

namespace vxm
{
namespace
{
// Source ids begin at 101, so 100 is free for Remove and 0 stays JUCE's result for a dismissed
// menu.
constexpr int removeItem = 100;
constexpr int sourceItemOffset = 100; // source number + this
// Row 0 has the id 100: with an offset of 0 it would look like a dismissed menu.
constexpr int stepItemOffset = 100;   // row index + this

bool isKnownSourceType (int type) { return type >= 1 && type <= 5; }

/** The span of the sample region the engine plays the start offset over. */
juce::Range<float> startOffsetSpan (int destination)
{
    if (const auto* info = Modulation::findDestination (destination))
        return { info->rangeMin, info->rangeMax };

    return { 0.0f, 1.0f };
}
} // namespace

ModMatrixRow::ModMatrixRow (Controller* controllerToUse)
    : destinationChoice (controllerToUse), stepChoice (controllerToUse), controller (controllerToUse)
{
    auto& routes = controller->getModulationState();

    configureInput (depthInput, -1.0f, 1.0f, 0.0f, 500.0f);
    depthInput.getValue = [this, &routes] { return routes.getDepth (boundIndex); };
    depthInput.setValue = [this, &routes] (float depth)
    {
        if (writesToBoundRoute())
            routes.setDepth (boundIndex, depth);
    };
    depthInput.textFromValue = depthToText;
    // Percent back to a fraction: "+50.0%" gives 0.5, "150" is held at 1, and text without a
    // number reads as 0.
    depthInput.valueFromText = [] (const juce::String& text) { return juce::jlimit (-1.0f, 1.0f, text.getFloatValue() / 100.0f); };

    const auto twoDecimals = [] (float semitones) { return juce::String (semitones, 2); };

    configureInput (pitchMinInput, -24.0f, 0.0f, -12.0f, 100.0f);
    pitchMinInput.getValue = [this, &routes] { return routes.getRangeMin (boundIndex); };
    pitchMinInput.setValue = [this, &routes] (float semitones)
    {
        if (writesToBoundRoute())
            routes.setRangeMin (boundIndex, semitones);
    };
    pitchMinInput.textFromValue = twoDecimals;
    pitchMinInput.valueFromText = [] (const juce::String& text) { return juce::jlimit (-24.0f, 0.0f, text.getFloatValue()); };

    configureInput (pitchMaxInput, 0.0f, 24.0f, 12.0f, 100.0f);
    pitchMaxInput.getValue = [this, &routes] { return routes.getRangeMax (boundIndex); };
    pitchMaxInput.setValue = [this, &routes] (float semitones)
    {
        if (writesToBoundRoute())
            routes.setRangeMax (boundIndex, semitones);
    };
    pitchMaxInput.textFromValue = twoDecimals;
    pitchMaxInput.valueFromText = [] (const juce::String& text) { return juce::jlimit (0.0f, 24.0f, text.getFloatValue()); };

    // The engine plays the start offset over the whole sample region whatever
    // range the route stores, so the pair shows that span and cannot be edited
    // (see setRowIndex). What it writes stays ordered, so a stored range is
    // never reversed.
    configureInput (startMinInput, 0.0f, 0.99f, 0.0f, 100.0f);
    startMinInput.getValue = [this, &routes] { return startOffsetSpan (routes.getDestination (boundIndex)).getStart(); };
    startMinInput.setValue = [this, &routes] (float start)
    {
        if (! writesToBoundRoute())
            return;
        const float end = routes.getRangeMax (boundIndex);
        // With the stored end at 0.5, a start of 0.6 becomes 0.49. With an end below 0.01 it stops
        // at 0 instead of going negative.
        routes.setRangeMin (boundIndex, start >= end ? juce::jmax (end - 0.01f, 0.0f) : start);
    };
    startMinInput.textFromValue = wholePercentText;
    startMinInput.valueFromText = [] (const juce::String& text) { return juce::jlimit (0.0f, 0.99f, text.getFloatValue() / 100.0f); };

    configureInput (startMaxInput, 0.01f, 1.0f, 1.0f, 100.0f);
    startMaxInput.getValue = [this, &routes] { return startOffsetSpan (routes.getDestination (boundIndex)).getEnd(); };
    startMaxInput.setValue = [this, &routes] (float end)
    {
        if (! writesToBoundRoute())
            return;
        const float start = routes.getRangeMin (boundIndex);
        // With the stored start at 0.5, an end of 0.3 becomes 0.51; the result is capped at 1.
        routes.setRangeMax (boundIndex, end <= start ? juce::jmin (start + 0.01f, 1.0f) : end);
    };
    startMaxInput.textFromValue = wholePercentText;
    startMaxInput.valueFromText = [] (const juce::String& text) { return juce::jlimit (0.01f, 1.0f, text.getFloatValue() / 100.0f); };
    for (auto* shownOnly : { &startMinInput, &startMaxInput })
    {
        shownOnly->setEnabled (false);
        // A disabled box still takes the wheel; this one must not change anything.
        shownOnly->setInterceptsMouseClicks (false, false);
    }

    destinationChoice.onClick = [this, &routes] { showDestinationChoiceMenu (routes.getDestination (boundIndex)); };
    stepChoice.onClick = [this]
    {
        // The menu ticks by position while the route stores a row id, so the id is looked up at
        // the click. listState is null until a per-step destination has been bound or chosen.
        if (stepChoice.listState != nullptr)
            showStepChoiceMenu (stepChoice.listState->getIndexForRowId (stepChoice.step), stepChoice.listState);
    };
}

// Undo is switched back on only if this row's own drag switched it off; otherwise a suspension
// begun elsewhere would be lifted.
ModMatrixRow::~ModMatrixRow()
{
    // A table that drops this row mid-drag never lets the input see its mouse-up.
    if (isGestureUnderWay())
        controller->getUndo().suspended = false;
}

void ModMatrixRow::configureInput (qlw::ScrubbableInput& input, float minimum, float maximum, float defaultValue,
                                   float dragSensitivity)
{
    input.setRange (minimum, maximum);
    input.setDefaultValue (defaultValue);
    input.setInterval (0.01f);
    input.setDragSensitivity (dragSensitivity);
    // No undo snapshot may catch a half-finished gesture.
    input.onDragStart = [this]
    {
        // A juce::ValueTree is a handle to a shared node, so this keeps naming the same route when
        // its index changes.
        gestureRoute = controller->getModulationState().getState().getChild (boundIndex);
        controller->getUndo().suspended = true;
    };
    // gestureRoute may stay set: it is only compared while an input is held, and the next drag
    // overwrites it.
    input.onDragEnd = [this] { controller->getUndo().suspended = false; };
}

// Without a drag every write passes. During one, say on index 2, removing route 0 brings the old
// route 3 to index 2; ValueTree's == compares node identity, not contents, so the write is dropped
// even if both routes hold equal values.
bool ModMatrixRow::writesToBoundRoute() const
{
    // Routes have no ids: when one above is removed mid-drag, the table binds
    // this row to the route that moved up into its place, which the drag must
    // leave alone. Only the route's own node tells them apart.
    return ! isGestureUnderWay() || gestureRoute == controller->getModulationState().getState().getChild (boundIndex);
}

bool ModMatrixRow::isGestureUnderWay() const
{
    for (const auto* input : { &pitchMinInput, &pitchMaxInput, &depthInput, &startMinInput, &startMaxInput })
        if (input->isMouseHeld())
            return true;

    return false;
}

void ModMatrixRow::setColours (juce::Colour normal, juce::Colour highlighted, juce::Colour disabled)
{
    for (auto* input : { &pitchMinInput, &pitchMaxInput, &depthInput, &startMinInput, &startMaxInput })
        input->setColours (normal, highlighted, disabled);
}

//==============================================================================
void ModMatrixRow::setRowIndex (int index)
{
    auto& routes = controller->getModulationState();
    // Set before the inputs are refreshed, since their getValue callbacks read the route through
    // it.
    boundIndex = index;
    const int type = routes.getSourceType (boundIndex);

    // An input being dragged is taken out and put back like the rest: it is the
    // same component, so the mouse keeps dragging it and its mouse-up still ends
    // the gesture.
    removeAllChildren();
    // Removing a child leaves its visible flag on, and resized hands out width by that flag, so a
    // control left visible would keep its gap in the row. The destination and depth are missing
    // here because resized places them unconditionally.
    for (juce::Component* hidden : { (juce::Component*) &stepChoice, (juce::Component*) &pitchMinInput,
                                     (juce::Component*) &pitchMaxInput, (juce::Component*) &startMinInput,
                                     (juce::Component*) &startMaxInput })
        hidden->setVisible (false);

    // The source label is painted by the row itself, so it must be redrawn even when the next test
    // returns early.
    repaint();

    if (! isKnownSourceType (type))
        return;

    const int destination = routes.getDestination (boundIndex);
    addAndMakeVisible (destinationChoice);
    destinationChoice.destination = destination;
    destinationChoice.repaint();
    stepChoice.step = routes.getDestinationStep (boundIndex);

    const auto controls = DestinationCatalogue::getControls (destination);

    if (controls.pitchRange)
    {
        addAndMakeVisible (pitchMinInput);
        addAndMakeVisible (pitchMaxInput);
    }

    if (controls.hasStep())
    {
        stepChoice.listState = DestinationCatalogue::getListState (*controller, controls.stepList);
        addAndMakeVisible (stepChoice);
        stepChoice.repaint();
    }

    if (controls.startOffsetRange)
    {
        addAndMakeVisible (startMinInput);
        addAndMakeVisible (startMaxInput);
    }

    if (controls.depth)
        addAndMakeVisible (depthInput);

    for (auto* input : { &pitchMinInput, &pitchMaxInput, &depthInput, &startMinInput, &startMaxInput })
        if (input->getParentComponent() == this)
            input->refresh();

    // Called by hand: JUCE calls resized when the size changes, while here it is the set of
    // visible controls that has changed.
    resized();
}

//==============================================================================
juce::String ModMatrixRow::depthToText (float depth)
{
    // Adding 0.0f turns a negative zero into plain zero, so it cannot print as "-0.0%". Examples:
    // 0.5 gives "+50.0%", -0.25 gives "-25.0%", 0 gives "0.0%".
    const auto percent = juce::String (depth * 100.0f + 0.0f, 1) + "%";
    return depth > 0.0f ? "+" + percent : percent;
}

juce::String ModMatrixRow::wholePercentText (float fraction)
{
    // Formats one decimal, then cuts off the point and the digit: 0.256 becomes "25.6" and then
    // "25%", while 0.9996 is first rounded to "100.0" and gives "100%".
    return juce::String (fraction * 100.0f, 1).dropLastCharacters (2) + "%";
}

juce::String ModMatrixRow::getSourceText() const
{
    const auto& routes = controller->getModulationState();

    // These are source types, not the source numbers of the menu: Macro 2 is type 2 here but
    // source 7 there.
    switch (routes.getSourceType (boundIndex))
    {
        case 0:  return "<choose source>";
        case 1:  return "LFO " + juce::String (routes.getLfoNumber (boundIndex));
        case 2:  return "Macro " + juce::String (routes.getMacroNumber (boundIndex));
        case 3:  return "Velocity";
        case 4:  return "Mod. Wheel";
        case 5:  return "Pitch Bend";
        default: return {};
    }
}

void ModMatrixRow::paint (juce::Graphics& g)
{
    const float scale = controller->getUIScale();
    g.setColour (layout->getColour ("ColourWhite"));
    g.setFont (qlw::Fonts::regular (16.0f, scale));
    g.drawText (getSourceText(), getLocalBounds().withTrimmedLeft ((int) (10.0f * scale)),
                juce::Justification::centredLeft, true);
}

void ModMatrixRow::resized()
{
    const float scale = controller->getUIScale();
    const auto scaled = [scale] (float units) { return (int) (units * scale); };
    auto area = getLocalBounds();
    // Room for the painted source label. In unscaled units the destination then takes 90 to 190; a
    // step chooser takes 200 to 280 and pushes what follows to 290.
    area.removeFromLeft (scaled (90.0f));

    destinationChoice.setBounds (area.removeFromLeft (scaled (100.0f)));
    area.removeFromLeft (scaled (10.0f));

    if (stepChoice.isVisible())
    {
        stepChoice.setBounds (area.removeFromLeft (scaled (80.0f)));
        area.removeFromLeft (scaled (10.0f));
    }

    // The inputs sit a little low and are drawn larger, so their text lines up
    // with the choosers' taller type.
    const auto placeInput = [&] (qlw::ScrubbableInput& input)
    {
        input.setBounds (area.removeFromLeft (scaled (80.0f)).translated (0, scaled (6.0f)));
        const float zoom = scale + 0.333f;
        // Scaling about the input's own top-left corner keeps that corner where setBounds put it;
        // about the origin, the input would shift away. At scale 1 the zoom is 1.333.
        input.setTransform (juce::AffineTransform::scale (zoom, zoom, (float) input.getX(), (float) input.getY()));
    };

    for (auto pair : { std::make_pair (&pitchMinInput, &pitchMaxInput), std::make_pair (&startMinInput, &startMaxInput) })
    {
        // setRowIndex shows both of a pair or neither, so the first answers for the two.
        if (pair.first->isVisible())
        {
            placeInput (*pair.first);
            placeInput (*pair.second);
            area.removeFromLeft (scaled (10.0f));
        }
    }

    placeInput (depthInput);
}

//==============================================================================
bool ModMatrixRow::opensSourceMenuAt (int x) const
{
    // A row without a source opens the menu anywhere; one with a known source only over its label,
    // which at a UI scale of 2 means x below 150; an unknown type nowhere. Click and cursor both
    // ask here and so agree.
    const int type = controller->getModulationState().getSourceType (boundIndex);
    return type == 0 || (isKnownSourceType (type) && x < (int) (75.0f * controller->getUIScale()));
}

void ModMatrixRow::mouseUp (const juce::MouseEvent& e)
{
    // JUCE still reports the released button as down in a mouse-up's modifiers, so this tests for
    // a left click.
    if (e.mods.isLeftButtonDown() && opensSourceMenuAt (e.x))
        showSourceChoiceMenu (controller->getModulationState().getSource (boundIndex));
}

void ModMatrixRow::mouseMove (const juce::MouseEvent& e)
{
    const int type = controller->getModulationState().getSourceType (boundIndex);

    if (type == 0 || isKnownSourceType (type))
        setMouseCursor (opensSourceMenuAt (e.x) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

//==============================================================================
juce::PopupMenu ModMatrixRow::buildSourceMenu (int currentSource)
{
    // Ids are 100 plus the source number: LFOs 1 to 5, macros 6 to 9, velocity 10, wheel 11, pitch
    // bend 12. applySourceChoice takes the offset off again, so the two must change together.
    juce::PopupMenu menu;

    for (int lfo = 1; lfo <= 5; ++lfo)
        menu.addItem (sourceItemOffset + lfo, "LFO " + juce::String (lfo), true, currentSource == lfo);
    menu.addSeparator();

    for (int macro = 1; macro <= 4; ++macro)
        menu.addItem (sourceItemOffset + 5 + macro, "Macro " + juce::String (macro), true, currentSource == 5 + macro);
    menu.addSeparator();

    menu.addItem (sourceItemOffset + 10, "Velocity", true, currentSource == 10);
    menu.addItem (sourceItemOffset + 11, "Mod. Wheel", true, currentSource == 11);
    menu.addItem (sourceItemOffset + 12, "Pitch Bend", true, currentSource == 12);
    menu.addSeparator();

    menu.addItem (removeItem, "Remove");
    return menu;
}

juce::PopupMenu ModMatrixRow::buildStepMenu (int currentIndex, const ListStateBase& list)
{
    juce::PopupMenu menu;

    for (int i = 0; i < list.getNumRows(); ++i)
        menu.addItem (stepItemOffset + i, juce::String (i + 1), true, i == currentIndex);

    return menu;
}

void ModMatrixRow::applySourceChoice (int result)
{
    auto& routes = controller->getModulationState();

    // A result of 107 sets source 7, Macro 2. A dismissed menu gives 0, which matches neither
    // branch and leaves the route alone.
    if (result == removeItem)
        routes.removeDestination (boundIndex);
    else if (result > sourceItemOffset)
        routes.setSource (boundIndex, result - sourceItemOffset);
}

void ModMatrixRow::applyDestinationChoice (int result)
{
    if (result <= 0)
        return;

    const int destination = result - DestinationCatalogue::menuIdOffset;
    controller->getModulationState().setDestination (boundIndex, destination);

    // The chooser gets the new destination's list at once; which controls are shown changes only
    // when setRowIndex runs again.
    const auto controls = DestinationCatalogue::getControls (destination);
    if (controls.hasStep())
        stepChoice.listState = DestinationCatalogue::getListState (*controller, controls.stepList);
}

void ModMatrixRow::applyStepChoice (int result, const ListStateBase& list)
{
    // A dismissed menu gives -100 here, which the test below rejects.
    const int index = result - stepItemOffset;

    // The list may have lost rows while the menu was open.
    if (result > 0 && juce::isPositiveAndBelow (index, list.getNumRows()))
        controller->getModulationState().setDestinationStep (boundIndex, list.getRowId (index));
}

//==============================================================================
void ModMatrixRow::showSourceChoiceMenu (int currentSource)
{
    // The call returns at once and the answer comes later, when the row may have been deleted; the
    // SafePointer is then null.
    buildSourceMenu (currentSource)
        .showMenuAsync (menuOptionsFor (*this, *controller),
                        [safeThis = juce::Component::SafePointer<ModMatrixRow> (this)] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->applySourceChoice (result);
                        });
}

void ModMatrixRow::showDestinationChoiceMenu (int currentDestination)
{
    DestinationCatalogue::buildMenu (currentDestination)
        .showMenuAsync (menuOptionsFor (*this, *controller),
                        [safeThis = juce::Component::SafePointer<ModMatrixRow> (this)] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->applyDestinationChoice (result);
                        });
}

void ModMatrixRow::showStepChoiceMenu (int currentIndex, ListStateBase* list)
{
    if (list == nullptr)
        return;

    // The options are made for the step chooser, while the deletion check watches the whole row.
    // list is held as a plain pointer, so it must outlive the open menu.
    buildStepMenu (currentIndex, *list)
        .showMenuAsync (menuOptionsFor (stepChoice, *controller).withDeletionCheck (*this),
                        [safeThis = juce::Component::SafePointer<ModMatrixRow> (this), list] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->applyStepChoice (result, *list);
                        });
}

} // namespace vxm
