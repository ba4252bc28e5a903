/*
 * Connects the pitch list's selected rows to an envelope amount knob and a scrubbable pitch cell.
 * StepEditor handles the envelope and the other shared controls through pitchDescription. The
 * amount knob writes to the controller from its callback, while the pitch cell reads and writes by
 * itself once it has been told which row it stands for. Captions are painted relative to the
 * bounds that layOutControls has set.
 */
#include "ui/editors/PitchEditor.h"

#include "model/Controller.h"
#include "qlw/utility/Fonts.h"
#include "ui/editors/FilterEditor.h"

namespace vxm
{
namespace
{
// Matched by position like the filter editor's description, but bound to the pitch list's state,
// getters and setters. An entry taken from the wrong list could still compile and would then edit
// other rows.
const StepEditor::Description pitchDescription {
    SelectionModel::pitch,
    "Pitch",
    "pitch",
    [] (Controller& c) -> EnvelopeListState& { return c.getPitchListState(); },
    [] (const Controller& c) {
        const auto r = c.getSelectedPitchRow();
        return StepEditor::Envelope { r.fixedLength, r.attack, r.hold, r.decay, r.sustain, r.release };
    },
    &Controller::setSelectedPitchAttack,
    &Controller::setSelectedPitchHold,
    &Controller::setSelectedPitchDecay,
    &Controller::setSelectedPitchSustain,
    &Controller::setSelectedPitchRelease,
    &Controller::setSelectedPitchFixedLength,
    &Controller::getPitchPreviewStep,
    &Controller::setPitchPreviewStep,
    172,
    false,
    true,
    true,
};
} // namespace

PitchEditor::PitchEditor (Controller* c)
    : StepEditor (c, pitchDescription),
      pitchCell (c)
{
    configureKnob (amount, -1.0, 1.0, 0.0, 19, 5, FilterEditor::signedPercentToText);
    amount.onValueChange = [this] { controller->setSelectedPitchEnvAmount (amount.getValue()); };

    addKnob (amount);
    addControl (typeSwitch);
    addSharedControls();
    addControl (pitchCell);
}

// For a single row the cell is bound to that row. The amount is set silently, as a notification
// would write it straight back.
void PitchEditor::showOwnControls (Shown shown, int shownRow)
{
    if (shown == Shown::oneRow)
    {
        amount.setValue (controller->getSelectedPitchRow().envAmount, juce::dontSendNotification);
        pitchCell.setRowId (shownRow);
    }
    else if (shown == Shown::severalRows)
    {
        // Row -1 makes the cell's edits go to the selection as a whole. The amount knob has no
        // common value to show and stays as it was.
        pitchCell.setRowId (-1);
    }

    // Done in every case, because the pitch can have changed while the bound row stayed the same.
    pitchCell.getInput().refresh();
}

// As in the filter editor, each layout entry packs four independent offsets, scaled only after the
// change to double so that fractions survive.
void PitchEditor::paintLabels (juce::Graphics& g, double s)
{
    auto at = [] (double x, double y, int w, int h) { return juce::Rectangle<int> ((int) x, (int) y, w, h); };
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
    // The switch is much shorter than the knobs, so its label gets an extra vertical offset. With
    // the defaults at scale 1 it starts 24 above the switch's bottom edge and 27 from its left
    // edge, which is beside the 16 wide switch.
    label ("Type", typeSwitch, e2.getWidth(), e3.getHeight() + e1.getY());
    label ("Amount", amount, e2.getHeight(), e1.getY());
    g.drawText ("Pitch", at (pitchCell.getX() + e3.getX(), pitchCell.getY() + e3.getY(), 150, 20),
                juce::Justification::topLeft, true);
    // Placed from the pitch cell and not from the rule's own box, so moving the box alone would
    // leave this caption behind.
    g.drawText ("Follow Rule", at (pitchCell.getX() + e3.getWidth(), pitchCell.getY() + e3.getY(), 150, 20),
                juce::Justification::topLeft, true);

    g.setFont (qlw::Fonts::regular (15.0f, (float) s));
    // x is shared by both words, y belongs to the first and height to the second. The width is not
    // used here but in layOutControls.
    const auto f = layout->getPosition ("pitch_fixed_free_label_offset", { -55, -10, 33, 18 }).toDouble() * s;
    g.drawText ("Fixed (%)", at (typeSwitch.getX() + f.getX(), typeSwitch.getY() + f.getY(), 100, 20),
                juce::Justification::topLeft, true);
    g.drawText ("Free (ms)", at (typeSwitch.getX() + f.getX(), typeSwitch.getY() + f.getHeight(), 100, 20),
                juce::Justification::topLeft, true);
}

void PitchEditor::layOutControls (double s)
{
    const auto H = (double) getHeight();
    const auto k = 80 * s, g = 50 * s;

    auto x = 190 * s;
    const auto y = H * 0.5 + 2 * s;
    for (auto* knob : { &attack, &hold, &decay, &sustain, &release })
    {
        place (*knob, x, y, k, k);
        x = knob->getRight() + g;
    }

    const auto y2 = H * 0.5 + 94 * s;
    // The third number of the label entry doubles as the switch's horizontal offset. Changing it
    // moves the switch and, as each control starts from its neighbour's right edge, the amount
    // knob, pitch cell and follow rule as well.
    const auto c = layout->getPosition ("pitch_fixed_free_label_offset", { -55, -10, 33, 18 }).getWidth();
    const auto sw = (int) (k / 5), sh = (int) (k / 3);
    // The switch is centred in a knob-sized cell. With the default 33 at scale 1 the centre is 190
    // + 33 + 40 = 263, and a width of 16 puts the left edge at 255.
    typeSwitch.setBounds ((int) (190 * s + c * s + k / 2) - sw / 2, (int) (y2 + k / 2) - sh / 2, sw, sh);
    place (amount, typeSwitch.getRight() + g, y2, k, k);
    place (pitchCell, amount.getRight() + g, y2 + 30 * s, 65 * s, 25 * s);
    place (*followRule, pitchCell.getRight() + g, y2 + 30 * s, 200 * s, 30 * s);
}
} // namespace vxm
