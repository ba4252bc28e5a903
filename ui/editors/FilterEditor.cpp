/*
 * Connects the filter list's selected rows to knobs and a type switch. Edits go from a control's
 * callback straight to the controller, and showOwnControls brings the row's values back without
 * notifying, so the two directions do not feed each other. The envelope, timing, follow rule and
 * preview step are handled by StepEditor, which reaches the filter list through filterDescription.
 * layOutControls places the controls and paintLabels writes most captions relative to their
 * bounds, so layout has to come before painting.
 */
#include "ui/editors/FilterEditor.h"

#include "model/Controller.h"
#include "qlw/utility/Fonts.h"
#include "qlw/utility/QlwShared.h"

namespace vxm
{
namespace
{
// The names beside the filter-type switch, in the editor's own typeface.
juce::Font typeNameFont (double s)
{
    // Used both to measure the type names and to draw them; with two different fonts the text
    // could be cut off.
    return qlw::Fonts::regular (15.0f, (float) s);
}

// The entries are matched by position, so their order must follow StepEditor::Description. The
// getters return the row's six envelope values as one copy, while each value has its own setter on
// the controller.
const StepEditor::Description filterDescription {
    SelectionModel::filter,
    "Filter",
    "filter",
    [] (Controller& c) -> EnvelopeListState& { return c.getFilterListState(); },
    [] (const Controller& c) {
        const auto r = c.getSelectedFilterRow();
        return StepEditor::Envelope { r.fixedLength, r.attack, r.hold, r.decay, r.sustain, r.release };
    },
    &Controller::setSelectedFilterAttack,
    &Controller::setSelectedFilterHold,
    &Controller::setSelectedFilterDecay,
    &Controller::setSelectedFilterSustain,
    &Controller::setSelectedFilterRelease,
    &Controller::setSelectedFilterFixedLength,
    &Controller::getFilterPreviewStep,
    &Controller::setFilterPreviewStep,
    172,
    false,
    false,
    false,
};
} // namespace

FilterEditor::FilterEditor (Controller* c)
    : StepEditor (c, filterDescription)
{
    configureKnob (amount, -1.0, 1.0, 0.0, 19, 5, signedPercentToText);
    configureKnob (cutoff, 0.0, 140.0, 70.0, 19, 2, cutoffToText);
    // The default stays 70 for a double click or Alt-click, but the knob starts at 0 until a row
    // is shown.
    cutoff.setValue (0.0, juce::dontSendNotification);
    configureKnob (res, 0.0, 1.0, 0.0, 19, 2, wholePercentToText);

    amount.onValueChange = [this] { controller->setSelectedFilterEnvAmount (amount.getValue()); };
    cutoff.onValueChange = [this] { controller->setSelectedFilterCutoff (cutoff.getValue()); };
    res.onValueChange = [this] { controller->setSelectedFilterResonance (res.getValue()); };

    // Four whole-number positions, one for each entry of filterTypeNames, so the cast to int below
    // loses nothing. Adding a type means changing both.
    filterType.setRange (0.0, 3.0, 1.0);
    filterType.setValue (0.0, juce::dontSendNotification);
    filterType.onValueChange = [this] { controller->setSelectedFilterType ((int) filterType.getValue()); };

    addKnob (amount);
    addControl (typeSwitch);
    addKnob (cutoff);
    addKnob (res);
    addControl (filterType);
    addSharedControls();
}

juce::String FilterEditor::signedPercentToText (double value)
{
    return (value > 0.0 ? "+" : "") + juce::String (value * 100.0, 1) + "%";
}

// The knob is exponential in frequency: 0 gives e^3, shown as "20Hz", and 70 gives e^6.5, shown as
// "665Hz". At 140 the result is about 22026 and the upper limit makes it "22000Hz".
juce::String FilterEditor::cutoffToText (double value)
{
    const auto hertz = juce::jlimit (20.0, 22000.0, std::exp (3.0 + 0.05 * value));
    // One decimal is printed and then cut off with its point, so the text drops the fraction:
    // 665.9 still reads 665.
    return juce::String (hertz, 1).dropLastCharacters (2) + "Hz";
}

juce::String FilterEditor::wholePercentToText (double fraction)
{
    return juce::String (fraction * 100.0, 1).dropLastCharacters (2) + "%";
}

// With no row or several rows there is no single value to show, so the controls keep what they
// had.
void FilterEditor::showOwnControls (Shown shown, int)
{
    if (shown != Shown::oneRow)
        return;
    // Silent updates are essential here: a notification would run the callbacks above and write
    // the values back to the selection.
    const auto data = controller->getSelectedFilterRow();
    amount.setValue (data.envAmount, juce::dontSendNotification);
    cutoff.setValue (data.cutoff, juce::dontSendNotification);
    res.setValue (data.res, juce::dontSendNotification);
    filterType.setValue (data.type, juce::dontSendNotification);
}

// The origin and the line spacing are the same numbers as in paintLabels and must change together
// with them. The index has to be a valid one of filterTypeNames.
juce::Rectangle<int> FilterEditor::getTypeNameArea (int index, double s) const
{
    const auto X = (int) (660 * s), Y = (int) (300 * s);
    const auto t = 14.125 * s;
    const auto font = typeNameFont (s);
    const auto width = (int) std::ceil (qlw::Utils::getTextWidth (filterTypeNames[index], font)) + 4;
    // An even height about the line, so the text sits where it always did.
    const auto height = 2 * (int) std::ceil (font.getHeight() / 2.0f + 1.0f);
    // At scale 1, index 2 lies at 300 + 28.25, cut to 328. A font height of 15 makes the box 18
    // high, so it runs from 319 to 337 with the line in its middle.
    return { X + (int) (25 * s), (int) (Y + index * t - 10) + 10 - height / 2, width, height };
}

// The layout entries are not rectangles but four separate offsets each. In the first, x, width and
// height are the horizontal offsets of Attack, Hold and Decay, and y is the vertical one shared by
// all five envelope labels. A negative y moves a label up over the bottom edge of its knob.
void FilterEditor::paintLabels (juce::Graphics& g, double s)
{
    auto at = [] (double x, double y, int w, int h) { return juce::Rectangle<int> ((int) x, (int) y, w, h); };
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
    // The caption is painted and not a child of the control, so it has to be left out by hand when
    // the rule is hidden.
    if (followRule->isVisible())
        g.drawText ("Follow Rule", at (followRule->getX() + e4.getWidth(), followRule->getY() + e4.getHeight(), 150, 20),
                    juce::Justification::topLeft, true);

    // The switch's marks in the lines' grey; its names in the labels' white,
    // since a musician reads them to know which filter a step plays.
    g.setFont (typeNameFont (s));
    const auto X = (int) (660 * s), Y = (int) (300 * s);
    const auto t = 14.125 * s;
    for (int i = 0; i < filterTypeNames.size(); ++i)
    {
        const auto lineY = (float) (Y + i * t);
        g.setColour (layout->getColour ("ColourUILines"));
        g.drawLine ((float) X, lineY, (float) (X + (int) (20 * s)), lineY, 1.0f);
        g.setColour (layout->getColour ("ColourWhite"));
        g.drawText (filterTypeNames[i], getTypeNameArea (i, s), juce::Justification::centredLeft, true);
    }

    g.setColour (layout->getColour ("ColourWhite"));
    // These offsets count from the editor's corner, not from the switch: x serves both words, y is
    // the height of the first and width the height of the second.
    const auto f = layout->getPosition ("filter_fixed_free_label_offset", { 233, 296, 328, 25 }).toDouble() * s;
    g.drawText ("Fixed (%)", at (f.getX(), f.getY(), 100, 20), juce::Justification::topLeft, true);
    g.drawText ("Free (ms)", at (f.getX(), f.getWidth(), 100, 20), juce::Justification::topLeft, true);
}

// Each control starts from the right edge of the one before it, so the order of the calls matters
// and moving one shifts all that follow in its row.
void FilterEditor::layOutControls (double s)
{
    const auto H = (double) getHeight();
    const auto k = 80 * s, g = 20 * s;

    auto x = 230 * s;
    const auto y = H * 0.5 + 5 * s;
    for (auto* knob : { &attack, &hold, &decay, &sustain, &release })
    {
        place (*knob, x, y, k, k);
        x = knob->getRight() + g;
    }

    const auto y2 = H * 0.5 + 92 * s;
    const auto sw = (int) (25 * s), sh = (int) (45 * s);
    // Centred on a point by taking off half the size. At scale 1 the centre is x 298 and the width
    // 25, so the left edge is 286 and the amount knob starts at 331.
    typeSwitch.setBounds ((int) (253 * s + 45 * s) - sw / 2, (int) (y2 + 38 * s) - sh / 2, sw, sh);
    place (amount, typeSwitch.getRight() + g, y2, k, k);
    place (cutoff, amount.getRight() + g, y2, k, k);
    place (res, cutoff.getRight() + g, y2, k, k);
    // The switch follows the resonance knob, but paintLabels draws its marks and names from a
    // fixed origin, so moving it means adjusting that origin too.
    place (filterType, res.getX() + 118 * s, y2 + 10 * s, 20 * s, 60 * s);
    place (*followRule, filterType.getRight() + 65 * s, y2 + 22 * s, 200 * s, 30 * s);
}
} // namespace vxm
