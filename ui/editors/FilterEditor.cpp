#include "ui/editors/FilterEditor.h"

#include "model/Controller.h"
#include "qlw/uikit/SliderValuePopup.h"
#include "qlw/utility/Fonts.h"
#include "ui/editors/AmplitudeEditor.h"

namespace vxm
{
namespace
{
constexpr auto filterList = SelectionModel::filter;
} // namespace

FilterEditor::FilterEditor (Controller* c)
    : controller (c),
      previewStep (c)
{
    auto stageText = [this] (double v) {
        return rowIsFixedLength() ? AmplitudeEditor::percentToText (v) : timeToText (v);
    };

    for (auto* knob : { &attack, &hold, &decay, &sustain, &release, &amount })
        addAndMakeVisible (knob);

    envelope.configure (stageText, AmplitudeEditor::percentToText);
    configureKnob (amount, -1.0, 1.0, 0.0, 19, 5, signedPercentToText);
    configureKnob (cutoff, 0.0, 140.0, 70.0, 19, 2, cutoffToText);
    cutoff.setValue (0.0, juce::dontSendNotification);
    configureKnob (res, 0.0, 1.0, 0.0, 19, 2, wholePercentToText);

    envelope.onChange ([this] { return rowIsFixedLength(); },
                       [this] (double v) { controller->setSelectedFilterAttack (v); },
                       [this] (double v) { controller->setSelectedFilterHold (v); },
                       [this] (double v) { controller->setSelectedFilterDecay (v); },
                       [this] (double v) { controller->setSelectedFilterSustain (v); },
                       [this] (double v) { controller->setSelectedFilterRelease (v); });
    amount.onValueChange = [this] { controller->setSelectedFilterEnvAmount (amount.getValue()); };
    cutoff.onValueChange = [this] { controller->setSelectedFilterCutoff (cutoff.getValue()); };
    res.onValueChange = [this] { controller->setSelectedFilterResonance (res.getValue()); };

    addAndMakeVisible (typeSwitch);
    typeSwitch.onClick = [this] { controller->setSelectedFilterFixedLength (typeSwitch.getToggleState()); };
    addAndMakeVisible (cutoff);
    addAndMakeVisible (res);

    addAndMakeVisible (filterType);
    filterType.setRange (0.0, 3.0, 1.0);
    filterType.setValue (0.0, juce::dontSendNotification);
    filterType.onValueChange = [this] { controller->setSelectedFilterType ((int) filterType.getValue()); };

    followRule = std::make_unique<FollowRuleDropdown> (controller, &controller->getFilterListState(), 2);
    addAndMakeVisible (*followRule);
    followRule->bindToSelection();

    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { controller->closeEditor(); };
    addAndMakeVisible (previewStep);
    previewStep.onClick = [this] {
        controller->setFilterPreviewStep (previewStep.isActive() ? controller->getSingleSelected (filterList) : -1);
        previewStep.setActive (controller->getFilterPreviewStep() != -1);
    };

    // A snapshot in the middle of a drag would make undo land on a half-turned knob.
    for (auto* knob : { &attack, &hold, &decay, &sustain, &release, &amount, &cutoff, &res })
    {
        knob->onMouseDown = [this] { controller->getUndo().suspended = true; };
        knob->onMouseUp = [this] { controller->getUndo().suspended = false; };
    }

    controller->addChangeListener (this);
    controller->getFilterListState().addListenerAndNotify (this);
}

FilterEditor::~FilterEditor()
{
    controller->removeChangeListener (this);
    controller->getFilterListState().removeChangeListener (this);
}

void FilterEditor::setupSliderPopups()
{
    for (auto* knob : { &attack, &hold, &decay, &sustain, &release, &amount, &cutoff, &res })
        qlw::UIKit::setPopupDisplayEnabled (*knob, true, true, getParentComponent(), 2000, 0, 0);
}

juce::String FilterEditor::signedPercentToText (double value)
{
    return (value > 0.0 ? "+" : "") + juce::String (value * 100.0, 1) + "%";
}

juce::String FilterEditor::cutoffToText (double value)
{
    const auto hertz = juce::jlimit (20.0, 22000.0, std::exp (3.0 + 0.05 * value));
    return juce::String (hertz, 1).dropLastCharacters (2) + "Hz";
}

juce::String FilterEditor::wholePercentToText (double fraction)
{
    return juce::String (fraction * 100.0, 1).dropLastCharacters (2) + "%";
}

bool FilterEditor::rowIsFixedLength() const
{
    return row < 0 || controller->getFilterListState().getFixedLength (row);
}

void FilterEditor::setControlsVisible (bool shouldBeVisible)
{
    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &attack, &hold, &decay, &sustain, &release, &amount, &typeSwitch, followRule.get(), &cutoff, &res,
             &filterType, &previewStep })
        control->setVisible (shouldBeVisible);
}

void FilterEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (! isVisible())
        return;

    if (controller->hasSingleSelection (filterList))
    {
        const auto data = controller->getSelectedFilterRow();
        row = controller->getSingleSelected (filterList);
        envelope.show (data);
        amount.setValue (data.envAmount, juce::dontSendNotification);
        cutoff.setValue (data.cutoff, juce::dontSendNotification);
        res.setValue (data.res, juce::dontSendNotification);
        typeSwitch.setToggleState (data.fixedLength, juce::dontSendNotification);
        filterType.setValue (data.type, juce::dontSendNotification);

        followRule->bindToRow (row);

        setControlsVisible (true);
    }
    else if (controller->hasMultipleSelection (filterList))
    {
        setControlsVisible (true);
        followRule->setVisible (false);
    }
    else
    {
        setControlsVisible (false);
    }

    // The tick shows whether a row is pinned, whatever is selected now.
    previewStep.setActive (controller->getFilterPreviewStep() != -1);
    previewStep.setCanPin (controller->hasSingleSelection (filterList));
    resized();
    repaint();
}

void FilterEditor::paint (juce::Graphics& g)
{
    const auto s = (double) controller->getUIScale();
    auto at = [] (double x, double y, int w, int h) { return juce::Rectangle<int> ((int) x, (int) y, w, h); };

    const auto single = controller->hasSingleSelection (filterList);
    const auto several = controller->hasMultipleSelection (filterList);
    paintFrame (g, s, controller->getSkinName(), "Filter", "filter", single, several, false);

    if (single)
    {
        const auto data = controller->getSelectedFilterRow();
        drawEnvelopeView (g, s, data.fixedLength, data.attack, data.hold, data.decay, data.sustain, data.release);
    }

    if (! (single || several))
        return;

    g.setColour (layout->getColour ("ColourWhite"));
    g.setFont ((float) (18 * s));
    const auto e1 = layout->getPosition ("filter_attack_hold_decay_offset", { 21, -5, 25, 22 }).toDouble() * s;
    const auto e2 = layout->getPosition ("filter_sus_rel_type_offset", { 17, 16, -2, 54 }).toDouble() * s;
    const auto e3 = layout->getPosition ("filter_amount_cutoff_res_offset", { 17, -7, 23, 31 }).toDouble() * s;
    const auto e4 = layout->getPosition ("filter_type_follow_offset", { -75, 15, 34, 46 }).toDouble() * s;
    auto label = [&] (const char* text, juce::Component& c, double dx, double dy) {
        g.drawText (text, at (c.getX() + dx, c.getBottom() + dy, 100, 24), juce::Justification::topLeft, true);
    };
    label ("Attack", attack, e1.getX(), e1.getY());
    label ("Hold", hold, e1.getWidth(), e1.getY());
    label ("Decay", decay, e1.getHeight(), e1.getY());
    label ("Sustain", sustain, e2.getX(), e1.getY());
    label ("Release", release, e2.getY(), e1.getY());
    g.drawText ("Type", at (typeSwitch.getX() + e2.getWidth(), typeSwitch.getY() + e2.getHeight(), 100, 24),
                juce::Justification::topLeft, true);
    label ("Amount", amount, e3.getX(), e3.getY());
    label ("Cutoff", cutoff, e3.getWidth(), e3.getY());
    label ("Res.", res, e3.getHeight(), e3.getY());
    if (followRule->isVisible())
        g.drawText ("Follow Rule", at (followRule->getX() + e4.getWidth(), followRule->getY() + e4.getHeight(), 150, 20),
                    juce::Justification::topLeft, true);

    g.setColour (layout->getColour ("ColourUILines"));
    g.setFont (qlw::Fonts::readableHeight ((float) (15 * s)));
    const auto X = (int) (660 * s), Y = (int) (300 * s);
    const auto t = 14.125 * s;
    for (int i = 0; i < filterTypeNames.size(); ++i)
    {
        const auto lineY = (float) (Y + i * t);
        g.drawLine ((float) X, lineY, (float) (X + (int) (20 * s)), lineY, 1.0f);
        g.drawText (filterTypeNames[i], X + (int) (25 * s), (int) (Y + i * t - 10), 90, 20,
                    juce::Justification::centredLeft, true);
    }

    g.setColour (layout->getColour ("ColourWhite"));
    const auto f = layout->getPosition ("filter_fixed_free_label_offset", { 233, 296, 328, 25 }).toDouble() * s;
    g.drawText ("Fixed (%)", at (f.getX(), f.getY(), 100, 20), juce::Justification::topLeft, true);
    g.drawText ("Free (ms)", at (f.getX(), f.getWidth(), 100, 20), juce::Justification::topLeft, true);
}

void FilterEditor::resized()
{
    const auto s = (double) controller->getUIScale();
    const auto W = (double) getWidth(), H = (double) getHeight();
    const auto k = 80 * s, g = 20 * s;
    auto place = [] (juce::Component& c, double x, double y, double w, double h) {
        c.setBounds ((int) x, (int) y, (int) w, (int) h);
    };

    place (closeButton, W - 20 * s, 172 * s, 15 * s, 15 * s);

    auto x = 230 * s;
    const auto y = H * 0.5 + 5 * s;
    for (auto* knob : { &attack, &hold, &decay, &sustain, &release })
    {
        place (*knob, x, y, k, k);
        x = knob->getRight() + g;
    }

    const auto y2 = H * 0.5 + 92 * s;
    const auto sw = (int) (25 * s), sh = (int) (45 * s);
    typeSwitch.setBounds ((int) (253 * s + 45 * s) - sw / 2, (int) (y2 + 38 * s) - sh / 2, sw, sh);
    place (amount, typeSwitch.getRight() + g, y2, k, k);
    place (cutoff, amount.getRight() + g, y2, k, k);
    place (res, cutoff.getRight() + g, y2, k, k);
    place (filterType, res.getX() + 118 * s, y2 + 10 * s, 20 * s, 60 * s);
    place (*followRule, filterType.getRight() + 65 * s, y2 + 22 * s, 200 * s, 30 * s);

    const auto p = layout->getPosition ("preview_step_position", { 10, 195, -30, 10 });
    place (previewStep, p.getX() * s, p.getY() * s, 120 * s, 25 * s);
}
} // namespace vxm
