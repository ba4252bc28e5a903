#include "ui/editors/AmplitudeEditor.h"

#include "model/Controller.h"
#include "qlw/uikit/SliderValuePopup.h"
#include "qlw/utility/Fonts.h"
#include "qlw/utility/SignedText.h"

namespace vxm
{
namespace
{
constexpr auto amplitudeList = SelectionModel::amplitude;

juce::Rectangle<int> scaledBox (float x, float y, int w, int h)
{
    return { (int) x, (int) y, w, h };
}
} // namespace

AmplitudeEditor::AmplitudeEditor (Controller* c)
    : controller (c),
      previewStep (c)
{
    auto stageText = [this] (double v) { return this->stageText (v); };

    for (auto* knob : { &attack, &hold, &decay, &sustain, &release })
        addAndMakeVisible (knob);

    envelope.configure (stageText, percentToText);
    configureKnob (pan, -1.0, 1.0, 0.0, 19, 6, panToText);
    configureKnob (gain, -24.0, 6.0, 0.0, 21, 7, gainToText);

    envelope.onChange ([this] { return rowIsFixedLength(); },
                       [this] (double v) { controller->setSelectedAmplitudeAttack (v); },
                       [this] (double v) { controller->setSelectedAmplitudeHold (v); },
                       [this] (double v) { controller->setSelectedAmplitudeDecay (v); },
                       [this] (double v) { controller->setSelectedAmplitudeSustain (v); },
                       [this] (double v) { controller->setSelectedAmplitudeRelease (v); });
    pan.onValueChange = [this] { controller->setSelectedPan (pan.getValue()); };
    gain.onValueChange = [this] { controller->setSelectedGain (2, gain.getValue()); };

    addAndMakeVisible (pan);
    addAndMakeVisible (gain);
    addAndMakeVisible (typeSwitch);
    typeSwitch.onClick = [this] { controller->setSelectedAmplitudeFixedLength (typeSwitch.getToggleState()); };

    followRule = std::make_unique<FollowRuleDropdown> (controller, &controller->getAmplitudeListState(), 1);
    addAndMakeVisible (*followRule);
    followRule->bindToSelection();

    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { controller->closeEditor(); };
    addAndMakeVisible (previewStep);
    previewStep.onClick = [this] {
        controller->setAmplitudePreviewStep (previewStep.isActive() ? controller->getSingleSelected (amplitudeList) : -1);
        previewStep.setActive (controller->getAmplitudePreviewStep() != -1);
    };

    controller->addChangeListener (this);
    controller->getAmplitudeListState().addListenerAndNotify (this);

    // A snapshot in the middle of a drag would make undo land on a half-turned knob.
    for (auto* knob : { &attack, &hold, &decay, &sustain, &release, &pan, &gain })
    {
        knob->onMouseDown = [this] { controller->getUndo().suspended = true; };
        knob->onMouseUp = [this] { controller->getUndo().suspended = false; };
    }
}

AmplitudeEditor::~AmplitudeEditor()
{
    controller->removeChangeListener (this);
    controller->getAmplitudeListState().removeChangeListener (this);
}

void AmplitudeEditor::setupSliderPopups()
{
    for (auto* knob : { &attack, &hold, &decay, &sustain, &release, &pan, &gain })
        qlw::UIKit::setPopupDisplayEnabled (*knob, true, true, getParentComponent(), 2000, 0, 0);
}

juce::String AmplitudeEditor::percentToText (double fraction)
{
    return juce::String (fraction * 100.0, 1) + "%";
}

juce::String AmplitudeEditor::panToText (double value)
{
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

bool AmplitudeEditor::rowIsFixedLength() const
{
    // No row shown alone yet: count it as fixed, the stricter of the two.
    return row < 0 || controller->getAmplitudeListState().getFixedLength (row);
}

juce::String AmplitudeEditor::stageText (double value) const
{
    return rowIsFixedLength() ? percentToText (value) : timeToText (value);
}

void AmplitudeEditor::setControlsVisible (bool shouldBeVisible)
{
    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &attack, &hold, &decay, &sustain, &release, &pan, &gain, &typeSwitch, followRule.get(), &previewStep })
        control->setVisible (shouldBeVisible);
}

void AmplitudeEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (! isVisible())
        return;

    if (controller->hasSingleSelection (amplitudeList))
    {
        const auto data = controller->getSelectedAmplitudeRow();
        row = controller->getSingleSelected (amplitudeList);
        envelope.show (data);
        pan.setValue (data.pan, juce::dontSendNotification);
        gain.setValue (data.gain, juce::dontSendNotification);
        typeSwitch.setToggleState (data.fixedLength, juce::dontSendNotification);

        followRule->bindToRow (row);

        setControlsVisible (true);
    }
    else if (controller->hasMultipleSelection (amplitudeList))
    {
        setControlsVisible (true);
        followRule->setVisible (false);
    }
    else
    {
        setControlsVisible (false);
    }

    // The tick shows whether a row is pinned, whatever is selected now.
    previewStep.setActive (controller->getAmplitudePreviewStep() != -1);
    previewStep.setCanPin (controller->hasSingleSelection (amplitudeList));
    resized();
    repaint();
}

void AmplitudeEditor::paint (juce::Graphics& g)
{
    const auto s = (double) controller->getUIScale();

    const auto single = controller->hasSingleSelection (amplitudeList);
    const auto several = controller->hasMultipleSelection (amplitudeList);
    paintFrame (g, s, controller->getSkinName(), "Amplitude", "amplitude", single, several, true);

    if (single)
    {
        const auto data = controller->getSelectedAmplitudeRow();
        drawEnvelopeView (g, s, data.fixedLength, data.attack, data.hold, data.decay, data.sustain, data.release);
    }

    if (! (single || several))
        return;

    g.setColour (layout->getColour ("ColourWhite"));
    g.setFont ((float) (18 * s));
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

    g.setFont (qlw::Fonts::readableHeight ((float) (15 * s)));
    const auto fixedY = (float) (typeSwitch.getBottom() - 31 * s);
    g.drawText ("Fixed (%)", scaledBox ((float) (typeSwitch.getX() - 52 * s), fixedY, 100, 20), juce::Justification::topLeft, true);
    g.drawText ("Free (ms)", scaledBox ((float) (typeSwitch.getX() - 52 * s), fixedY + (float) (24 * s), 100, 20),
                juce::Justification::topLeft, true);
}

void AmplitudeEditor::resized()
{
    const auto s = (double) controller->getUIScale();
    const auto W = (double) getWidth(), H = (double) getHeight();
    const auto k = 80 * s, g = 10 * s;
    auto place = [] (juce::Component& c, double x, double y, double w, double h) {
        c.setBounds ((int) x, (int) y, (int) w, (int) h);
    };

    place (closeButton, W - 20 * s, 200 * s, 15 * s, 15 * s);

    auto x = 250 * s;
    const auto y = H * 0.5;
    for (auto* knob : { &attack, &hold, &decay, &sustain, &release })
    {
        place (*knob, x, y, k, k);
        x = knob->getRight() + g;
    }

    const auto y2 = k + g + H * 0.5;
    const auto sw = (int) (k / 5), sh = (int) (k / 3);
    typeSwitch.setBounds ((int) (250 * s + k / 2) - sw / 2, (int) (y2 + k / 2) - sh / 2, sw, sh);
    place (pan, typeSwitch.getRight() + 2 * g, y2, k, k);
    place (gain, pan.getRight() + g, y2, k, k);
    place (*followRule, gain.getRight() + g, y2 + k / 3, 200 * s, 30 * s);

    const auto p = layout->getPosition ("preview_step_position", { 10, 195, -30, 10 });
    place (previewStep, p.getX() * s, p.getY() * s, 120 * s, 25 * s);
}
} // namespace vxm
