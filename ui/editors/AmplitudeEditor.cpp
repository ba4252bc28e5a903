/*
 * Sets up a step editor for amplitude rows: a description table tells the shared `StepEditor` base
 * which controller calls read and write the envelope, and this class adds pan, gain and a type
 * switch. `showOwnControls` copies the selected row into the two knobs, and their callbacks send
 * edits back to the controller. `paintLabels` places its text from the controls' current bounds,
 * so the labels follow what `layOutControls` has set.
 */
#include "ui/editors/AmplitudeEditor.h"

#include "model/Controller.h"
#include "qlw/utility/Fonts.h"
#include "qlw/utility/SignedText.h"

namespace vxm
{
namespace
{
// The entries are matched to the fields of `Description` by position, so their order has to follow
// that struct.
const StepEditor::Description amplitudeDescription {
    SelectionModel::amplitude,
    "Amplitude",
    "amplitude",
    [] (Controller& c) -> EnvelopeListState& { return c.getAmplitudeListState(); },
    [] (const Controller& c) {
        const auto r = c.getSelectedAmplitudeRow();
        return StepEditor::Envelope { r.fixedLength, r.attack, r.hold, r.decay, r.sustain, r.release };
    },
    &Controller::setSelectedAmplitudeAttack,
    &Controller::setSelectedAmplitudeHold,
    &Controller::setSelectedAmplitudeDecay,
    &Controller::setSelectedAmplitudeSustain,
    &Controller::setSelectedAmplitudeRelease,
    &Controller::setSelectedAmplitudeFixedLength,
    &Controller::getAmplitudePreviewStep,
    &Controller::setAmplitudePreviewStep,
    200,
    true,
    false,
    false,
};

// Callers pass x and y already scaled; they are cut to whole pixels here, and w and h are used as
// given.
juce::Rectangle<int> scaledBox (float x, float y, int w, int h)
{
    return { (int) x, (int) y, w, h };
}
} // namespace

AmplitudeEditor::AmplitudeEditor (Controller* c)
    : StepEditor (c, amplitudeDescription)
{
    configureKnob (pan, -1.0, 1.0, 0.0, 19, 6, panToText);
    configureKnob (gain, -24.0, 6.0, 0.0, 21, 7, gainToText);
    pan.onValueChange = [this] { controller->setSelectedPan (pan.getValue()); };
    gain.onValueChange = [this] { controller->setSelectedGain (2, gain.getValue()); };

    addKnob (pan);
    addKnob (gain);
    addControl (typeSwitch);
    addSharedControls();
}

juce::String AmplitudeEditor::panToText (double value)
{
    // The text gets one decimal, then loses the point and that digit. Rounding first absorbs
    // floating-point noise: 0.29 * 100 lies just below 29, becomes "29.0" and shows as 29, where
    // an int cast would give 28. A value of -0.256 shows as 25L.
    if (value < 0.0)
        return juce::String (-value * 100.0, 1).dropLastCharacters (2) + "L";
    if (value > 0.0)
        return juce::String (value * 100.0, 1).dropLastCharacters (2) + "R";
    return "C";
}

juce::String AmplitudeEditor::gainToText (double decibels)
{
    return qlw::signedWithDecimals (decibels, 1, false) + "dB";
}

void AmplitudeEditor::showOwnControls (Shown shown, int)
{
    if (shown != Shown::oneRow)
        return;
    const auto data = controller->getSelectedAmplitudeRow();
    // No notification, so loading a row does not fire the callbacks and write the same values
    // back.
    pan.setValue (data.pan, juce::dontSendNotification);
    gain.setValue (data.gain, juce::dontSendNotification);
}

void AmplitudeEditor::paintLabels (juce::Graphics& g, double s)
{
    const std::pair<juce::Component*, std::pair<const char*, int>> labels[] {
        { &attack, { "Attack", 19 } }, { &hold, { "Hold", 25 } },     { &decay, { "Decay", 20 } },
        { &sustain, { "Sustain", 18 } }, { &release, { "Release", 18 } }, { &pan, { "Pan", 29 } },
        { &gain, { "Gain", 24 } },
    };
    for (const auto& [control, label] : labels)
        g.drawText (label.first,
                    scaledBox ((float) (control->getX() + label.second * s), (float) (control->getBottom() - 7 * s), 60, 20),
                    juce::Justification::topLeft, true);

    g.drawText ("Type", scaledBox ((float) (typeSwitch.getX() - 7 * s), (float) (typeSwitch.getBottom() - 7 * s + 25 * s), 60, 20),
                juce::Justification::topLeft, true);

    if (followRule->isVisible())
        g.drawText ("Follow Rule",
                    scaledBox ((float) (followRule->getX() + 40 * s), (float) (followRule->getBottom() + 17 * s), 150, 20),
                    juce::Justification::topLeft, true);

    // Set after the labels above, so it changes only the two lines beside the switch.
    g.setFont (qlw::Fonts::regular (15.0f, (float) s));
    const auto fixedY = (float) (typeSwitch.getBottom() - 31 * s);
    g.drawText ("Fixed (%)", scaledBox ((float) (typeSwitch.getX() - 52 * s), fixedY, 100, 20), juce::Justification::topLeft, true);
    g.drawText ("Free (ms)", scaledBox ((float) (typeSwitch.getX() - 52 * s), fixedY + (float) (24 * s), 100, 20),
                juce::Justification::topLeft, true);
}

void AmplitudeEditor::layOutControls (double s)
{
    const auto H = (double) getHeight();
    const auto k = 80 * s, g = 10 * s;

    auto x = 250 * s;
    const auto y = H * 0.5;
    for (auto* knob : { &attack, &hold, &decay, &sustain, &release })
    {
        place (*knob, x, y, k, k);
        x = knob->getRight() + g;
    }

    // The second row starts one knob and one gap below the first. The switch is centred under the
    // first knob's column: with s = 1 that spans 250 to 330, and the switch, 16 wide, starts at
    // 282. Pan, gain and the follow rule each take their x from the control before, so this order
    // has to stay.
    const auto y2 = k + g + H * 0.5;
    const auto sw = (int) (k / 5), sh = (int) (k / 3);
    typeSwitch.setBounds ((int) (250 * s + k / 2) - sw / 2, (int) (y2 + k / 2) - sh / 2, sw, sh);
    place (pan, typeSwitch.getRight() + 2 * g, y2, k, k);
    place (gain, pan.getRight() + g, y2, k, k);
    place (*followRule, gain.getRight() + g, y2 + k / 3, 200 * s, 30 * s);
}
} // namespace vxm
