/*
 * Turns knob, switch and check box actions into controller calls through the member pointers of
 * the description, and brings model changes back through change messages. Each message handled
 * while the editor is visible sorts the selection into none, one or several rows, sets the
 * registered controls to match, then lets the derived editor adjust its own before layout and
 * repaint. Derived editors register their controls first and call addSharedControls last, because
 * the callback reaches pure virtual methods.
 */
#include "ui/editors/StepEditor.h"

#include "model/Controller.h"
#include "qlw/uikit/SliderValuePopup.h"
#include "qlw/utility/Fonts.h"

namespace vxm
{
StepEditor::StepEditor (Controller* c, const Description& d)
    : controller (c),
      description (d),
      previewStep (c)
{
    for (auto* knob : { &attack, &hold, &decay, &sustain, &release })
        addKnob (*knob);

    // The type is looked up each time text is needed, so the same knob value can read as a
    // percentage on a fixed row and as a time on a free one.
    envelope.configure ([this] (double v) { return rowIsFixedLength() ? percentToText (v) : timeToText (v); },
                        percentToText);
    // Binds a controller setter to this editor, so the five knobs share one way of writing.
    auto write = [this] (void (Controller::*setter) (double)) {
        return [this, setter] (double v) { (controller->*setter) (v); };
    };
    envelope.onChange ([this] { return rowIsFixedLength(); }, write (d.setAttack), write (d.setHold),
                       write (d.setDecay), write (d.setSustain), write (d.setRelease));

    typeSwitch.onClick = [this] { (controller->*description.setFixedLength) (typeSwitch.getToggleState()); };

    followRule = std::make_unique<FollowRuleDropdown> (controller, &d.listState (*controller), d.list);
    followRule->bindToSelection();

    closeButton.onClick = [this] { controller->closeEditor(); };
    // The box has already flipped when this runs, so isActive() is the wanted state. The slot
    // takes the selected row, or -1 to unpin, and the tick is then read back from the slot so that
    // it shows what was stored.
    previewStep.onClick = [this] {
        (controller->*description.setPreviewStep) (previewStep.isActive() ? controller->getSingleSelected (description.list)
                                                                          : -1);
        previewStep.setActive ((controller->*description.getPreviewStep)() != -1);
    };
}

StepEditor::~StepEditor()
{
    // Undoes both registrations made in addSharedControls, so the controller and the list state
    // must still exist here.
    controller->removeChangeListener (this);
    description.listState (*controller).removeChangeListener (this);
}

// Keeps a plain pointer without ownership, so the control has to live as long as the editor, as a
// member does.
void StepEditor::addControl (juce::Component& control)
{
    addAndMakeVisible (control);
    controls.push_back (&control);
}

void StepEditor::addKnob (qlw::UIKit::SmallKnob& knob)
{
    addControl (knob);
    knobs.push_back (&knob);
    // A snapshot in the middle of a drag would make undo land on a half-turned knob.
    knob.onMouseDown = [this] { controller->getUndo().suspended = true; };
    knob.onMouseUp = [this] { controller->getUndo().suspended = false; };
}

void StepEditor::addSharedControls()
{
    addControl (*followRule);
    // Left out of the controls list, so the cross stays usable when nothing is selected.
    addAndMakeVisible (closeButton);
    addControl (previewStep);

    controller->addChangeListener (this);
    description.listState (*controller).addListenerAndNotify (this);
}

// Covers the knobs registered so far. For popups inside the window the parent is read here, so the
// editor must already have been added to it.
void StepEditor::setupSliderPopups()
{
    auto* parent = description.popupsOnDesktop ? nullptr : getParentComponent();
    for (auto* knob : knobs)
        qlw::UIKit::setPopupDisplayEnabled (*knob, true, true, parent, 2000, 0, 0);
}

juce::String StepEditor::percentToText (double fraction)
{
    return juce::String (fraction * 100.0, 1) + "%";
}

// The row member keeps the last row shown alone when the selection grows or empties, so the answer
// may concern a row that is no longer the single selection.
bool StepEditor::rowIsFixedLength() const
{
    // No row shown alone yet: count it as fixed, the stricter of the two.
    return row < 0 || description.listState (*controller).getFixedLength (row);
}

void StepEditor::setControlsVisible (bool shouldBeVisible)
{
    for (auto* control : controls)
        control->setVisible (shouldBeVisible);
}

// Fractions are cut off, not rounded: 15 units at scale 1.25 make 18.75 and become 18 pixels.
void StepEditor::place (juce::Component& c, double x, double y, double w, double h)
{
    c.setBounds ((int) x, (int) y, (int) w, (int) h);
}

void StepEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (! isVisible())
        return;

    const auto list = description.list;
    auto shown = Shown::none;

    if (controller->hasSingleSelection (list))
    {
        shown = Shown::oneRow;
        const auto shape = description.selectedEnvelope (*controller);
        row = controller->getSingleSelected (list);
        envelope.show (shape);
        // Without a notification the switch does not fire onClick, which would write the value
        // just read back to the model.
        typeSwitch.setToggleState (shape.fixedLength, juce::dontSendNotification);
        followRule->bindToRow (row);
        setControlsVisible (true);
    }
    else if (controller->hasMultipleSelection (list))
    {
        shown = Shown::severalRows;
        setControlsVisible (true);
        if (description.followRuleActsOnSelection)
        {
            followRule->bindToSelection();
            followRule->setFollowRule (description.listState (*controller).getFollowRule (row));
        }
        else
        {
            // Has to follow setControlsVisible (true), which would show the rule again.
            followRule->setVisible (false);
        }
    }
    else
    {
        setControlsVisible (false);
    }

    // Comes after the shared visibility changes, so the derived editor has the last word on its
    // own controls.
    showOwnControls (shown, row);

    // The tick shows whether a row is pinned, whatever is selected now.
    previewStep.setActive ((controller->*description.getPreviewStep)() != -1);
    previewStep.setCanPin (controller->hasSingleSelection (list));
    resized();
    repaint();
}

void StepEditor::paint (juce::Graphics& g)
{
    const auto s = (double) controller->getUIScale();

    const auto single = controller->hasSingleSelection (description.list);
    const auto several = controller->hasMultipleSelection (description.list);
    paintFrame (g, s, controller->getSkinName(), description.heading, description.rowNoun, single, several,
                description.stretchPanelToHalf);

    if (single)
    {
        const auto shape = description.selectedEnvelope (*controller);
        drawEnvelopeView (g, s, shape.fixedLength, shape.attack, shape.hold, shape.decay, shape.sustain, shape.release);
    }

    if (! (single || several))
        return;

    g.setColour (layout->getColour ("ColourWhite"));
    g.setFont (qlw::Fonts::regular (18.0f, (float) s));
    paintLabels (g, s);
}

void StepEditor::resized()
{
    const auto s = (double) controller->getUIScale();
    place (closeButton, getWidth() - 20 * s, description.closeButtonTop * s, 15 * s, 15 * s);

    layOutControls (s);

    const auto p = layout->getPosition ("preview_step_position", { 10, 195, -30, 10 });
    // Only x and y come from the layout position; the size is fixed here in unscaled units.
    place (previewStep, p.getX() * s, p.getY() * s, 120 * s, 25 * s);
}
} // namespace vxm
