#include "ui/editors/PitchEditor.h"

#include "model/Controller.h"
#include "qlw/uikit/SliderValuePopup.h"
#include "qlw/utility/Fonts.h"
#include "ui/editors/AmplitudeEditor.h"
#include "ui/editors/FilterEditor.h"

namespace vxm
{
namespace
{
constexpr auto pitchList = SelectionModel::pitch;
} // namespace

PitchEditor::PitchEditor (Controller* c)
    : controller (c),
      pitchCell (c),
      previewStep (c)
{
    auto stageText = [this] (double v) {
        return rowIsFixedLength() ? AmplitudeEditor::percentToText (v) : timeToText (v);
    };

    for (auto* knob : { &attack, &hold, &decay, &sustain, &release, &amount })
        addAndMakeVisible (knob);

    envelope.configure (stageText, AmplitudeEditor::percentToText);
    configureKnob (amount, -1.0, 1.0, 0.0, 19, 5, FilterEditor::signedPercentToText);

    envelope.onChange ([this] { return rowIsFixedLength(); },
                       [this] (double v) { controller->setSelectedPitchAttack (v); },
                       [this] (double v) { controller->setSelectedPitchHold (v); },
                       [this] (double v) { controller->setSelectedPitchDecay (v); },
                       [this] (double v) { controller->setSelectedPitchSustain (v); },
                       [this] (double v) { controller->setSelectedPitchRelease (v); });
    amount.onValueChange = [this] { controller->setSelectedPitchEnvAmount (amount.getValue()); };

    addAndMakeVisible (typeSwitch);
    typeSwitch.onClick = [this] { controller->setSelectedPitchFixedLength (typeSwitch.getToggleState()); };

    followRule = std::make_unique<FollowRuleDropdown> (controller, &controller->getPitchListState(), 3);
    addAndMakeVisible (*followRule);
    followRule->bindToSelection();

    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { controller->closeEditor(); };
    addAndMakeVisible (previewStep);
    previewStep.onClick = [this] {
        controller->setPitchPreviewStep (previewStep.isActive() ? controller->getSingleSelected (pitchList) : -1);
        previewStep.setActive (controller->getPitchPreviewStep() != -1);
    };
    addAndMakeVisible (pitchCell);

    // A snapshot in the middle of a drag would make undo land on a half-turned knob.
    for (auto* knob : { &attack, &hold, &decay, &sustain, &release, &amount })
    {
        knob->onMouseDown = [this] { controller->getUndo().suspended = true; };
        knob->onMouseUp = [this] { controller->getUndo().suspended = false; };
    }

    controller->addChangeListener (this);
    controller->getPitchListState().addListenerAndNotify (this);
}

PitchEditor::~PitchEditor()
{
    controller->removeChangeListener (this);
    controller->getPitchListState().removeChangeListener (this);
}

void PitchEditor::setupSliderPopups()
{
    // No parent: these popups are windows of their own on the desktop.
    for (auto* knob : { &attack, &hold, &decay, &sustain, &release, &amount })
        qlw::UIKit::setPopupDisplayEnabled (*knob, true, true, nullptr, 2000, 0, 0);
}

bool PitchEditor::rowIsFixedLength() const
{
    return row < 0 || controller->getPitchListState().getFixedLength (row);
}

void PitchEditor::setControlsVisible (bool shouldBeVisible)
{
    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &attack, &hold, &decay, &sustain, &release, &amount, &typeSwitch, followRule.get(), &previewStep, &pitchCell })
        control->setVisible (shouldBeVisible);
}

void PitchEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (! isVisible())
        return;

    auto& listState = controller->getPitchListState();

    if (controller->hasSingleSelection (pitchList))
    {
        const auto data = controller->getSelectedPitchRow();
        row = controller->getSingleSelected (pitchList);
        envelope.show (data);
        amount.setValue (data.envAmount, juce::dontSendNotification);
        typeSwitch.setToggleState (data.fixedLength, juce::dontSendNotification);

        followRule->bindToRow (row);
        pitchCell.setRowId (row);

        setControlsVisible (true);
    }
    else if (controller->hasMultipleSelection (pitchList))
    {
        setControlsVisible (true);
        followRule->bindToSelection();
        followRule->setFollowRule (listState.getFollowRule (row));
        pitchCell.setRowId (-1);
    }
    else
    {
        setControlsVisible (false);
    }

    pitchCell.getInput().refresh();
    // The tick shows whether a row is pinned, whatever is selected now.
    previewStep.setActive (controller->getPitchPreviewStep() != -1);
    previewStep.setCanPin (controller->hasSingleSelection (pitchList));
    resized();
    repaint();
}

void PitchEditor::paint (juce::Graphics& g)
{
    const auto s = (double) controller->getUIScale();
    auto at = [] (double x, double y, int w, int h) { return juce::Rectangle<int> ((int) x, (int) y, w, h); };

    const auto single = controller->hasSingleSelection (pitchList);
    const auto several = controller->hasMultipleSelection (pitchList);
    paintFrame (g, s, controller->getSkinName(), "Pitch", "pitch", single, several, false);

    if (single)
    {
        const auto data = controller->getSelectedPitchRow();
        drawEnvelopeView (g, s, data.fixedLength, data.attack, data.hold, data.decay, data.sustain, data.release);
    }

    if (! (single || several))
        return;

    g.setColour (layout->getColour ("ColourWhite"));
    g.setFont ((float) (18 * s));
    const auto e1 = layout->getPosition ("pitch_attack_hold_offset", { 23, -5, 27, 22 }).toDouble() * s;
    const auto e2 = layout->getPosition ("pitch_sus_rel_type_amount_offset", { 19, 16, 27, 19 }).toDouble() * s;
    const auto e3 = layout->getPosition ("pitch_pitch_label_offset", { 21, -18, 125, -19 }).toDouble() * s;
    auto label = [&] (const char* text, juce::Component& c, double dx, double dy) {
        g.drawText (text, at (c.getX() + dx, c.getBottom() + dy, 100, 30), juce::Justification::topLeft, true);
    };
    label ("Attack", attack, e1.getX(), e1.getY());
    label ("Hold", hold, e1.getWidth(), e1.getY());
    label ("Decay", decay, e1.getHeight(), e1.getY());
    label ("Sustain", sustain, e2.getX(), e1.getY());
    label ("Release", release, e2.getY(), e1.getY());
    label ("Type", typeSwitch, e2.getWidth(), e3.getHeight() + e1.getY());
    label ("Amount", amount, e2.getHeight(), e1.getY());
    g.drawText ("Pitch", at (pitchCell.getX() + e3.getX(), pitchCell.getY() + e3.getY(), 150, 20),
                juce::Justification::topLeft, true);
    g.drawText ("Follow Rule", at (pitchCell.getX() + e3.getWidth(), pitchCell.getY() + e3.getY(), 150, 20),
                juce::Justification::topLeft, true);

    g.setFont (qlw::Fonts::readableHeight ((float) (15 * s)));
    const auto f = layout->getPosition ("pitch_fixed_free_label_offset", { -55, -10, 33, 18 }).toDouble() * s;
    g.drawText ("Fixed (%)", at (typeSwitch.getX() + f.getX(), typeSwitch.getY() + f.getY(), 100, 20),
                juce::Justification::topLeft, true);
    g.drawText ("Free (ms)", at (typeSwitch.getX() + f.getX(), typeSwitch.getY() + f.getHeight(), 100, 20),
                juce::Justification::topLeft, true);
}

void PitchEditor::resized()
{
    const auto s = (double) controller->getUIScale();
    const auto W = (double) getWidth(), H = (double) getHeight();
    const auto k = 80 * s, g = 50 * s;
    auto place = [] (juce::Component& c, double x, double y, double w, double h) {
        c.setBounds ((int) x, (int) y, (int) w, (int) h);
    };

    place (closeButton, W - 20 * s, 172 * s, 15 * s, 15 * s);

    auto x = 190 * s;
    const auto y = H * 0.5 + 2 * s;
    for (auto* knob : { &attack, &hold, &decay, &sustain, &release })
    {
        place (*knob, x, y, k, k);
        x = knob->getRight() + g;
    }

    const auto y2 = H * 0.5 + 94 * s;
    const auto c = layout->getPosition ("pitch_fixed_free_label_offset", { -55, -10, 33, 18 }).getWidth();
    const auto sw = (int) (k / 5), sh = (int) (k / 3);
    typeSwitch.setBounds ((int) (190 * s + c * s + k / 2) - sw / 2, (int) (y2 + k / 2) - sh / 2, sw, sh);
    place (amount, typeSwitch.getRight() + g, y2, k, k);
    place (pitchCell, amount.getRight() + g, y2 + 30 * s, 65 * s, 25 * s);
    place (*followRule, pitchCell.getRight() + g, y2 + 30 * s, 200 * s, 30 * s);

    const auto p = layout->getPosition ("preview_step_position", { 10, 195, -30, 10 });
    place (previewStep, p.getX() * s, p.getY() * s, 120 * s, 25 * s);
}
} // namespace vxm
