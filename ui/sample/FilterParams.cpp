/*
 * Lays out and draws the filter insert's type switch and its three knobs. resized sizes the
 * switch, widens it if the type names need more room, and hangs the knobs off its right edge.
 * paint works from the resulting bounds, and getTypeNameBox derives the same scale geometry from
 * them, so a change to one must be made in the other.
 */
#include "ui/sample/FilterParams.h"

#include "model/InsertKinds.h"
#include "qlw/utility/QlwShared.h"
#include "ui/sample/InsertValueText.h"

namespace vxm
{
namespace
{
juce::Font textFont (float b)
{
    return qlw::Fonts::regular (FilterParams::textHeight (b));
}
} // namespace

float FilterParams::textHeight (float b)
{
    return qlw::Fonts::readableHeight (1.2f * b);
}

juce::Rectangle<float> FilterParams::getTypeNameBox (int index) const
{
    // Positions start b, half the switch's height, inside its ends. For a 140 by 20 switch at the
    // origin, b is 10 and the step 20, so index 1 centres on x 30 with its box from y -18 to -10,
    // and index 2 on x 50 with its box from 30 to 38.
    const auto sw = typeSwitch.getBounds().toFloat();
    const auto b = sw.getHeight() / 2.0f;
    const auto x0 = sw.getX() + b, y0 = sw.getY() + b;
    const auto step = (sw.getWidth() - 2.0f * b) / 6.0f;
    const auto x = x0 + (float) index * step;
    const auto boxWidth = 0.4f * sw.getWidth(), boxHeight = 0.8f * b;
    const auto top = index % 2 == 0 ? y0 + 2.0f * b : y0 - 2.0f * b - boxHeight;
    return { x - boxWidth / 2.0f, top, boxWidth, boxHeight };
}

FilterParams::FilterParams()
{
    configureKnob (freqKnob, 0.0, 140.0, 0.1, InsertKind<InsertType::filter>::defaults().freq, 23, 2,
                   InsertValueText::frequency, InsertValueText::cutoffFromText);
    configureKnob (resKnob, 0.0, 1.0, 0.0, 0.0, 19, 2, InsertValueText::percent,
                   [] (const juce::String& text) { return InsertValueText::leadingNumber (text) / 100.0; });
    // Typed drive runs from 1 to 11 over the knob's 0 to 1: "1" gives 0, "6" gives 0.5, "11" gives
    // 1.
    configureKnob (driveKnob, 0.0, 1.0, 0.0, 0.0, 11, 2, InsertValueText::drive,
                   [] (const juce::String& text) { return (InsertValueText::leadingNumber (text) - 1.0) / 10.0; });

    typeSwitch.setRange (0.0, 6.0, 1.0);
    typeSwitch.setValue (0.0, juce::dontSendNotification);
    typeSwitch.setSliderStyle (juce::Slider::LinearHorizontal);

    for (juce::Component* control : std::initializer_list<juce::Component*> { &freqKnob, &resKnob, &driveKnob, &typeSwitch })
        addAndMakeVisible (control);
}

FilterParams::~FilterParams() = default;

void FilterParams::setLightKnobs (bool light)
{
    for (auto* knob : { &freqKnob, &resKnob, &driveKnob })
        knob->setLight (light);
}

void FilterParams::resized()
{
    const auto h = (float) getHeight(), u = knobUnit();
    juce::Rectangle<float> switchArea { 9.0f * u, h / 2.0f - u / 2.0f, 6.0f * u, u };
    typeSwitch.setBounds (toWholePixels (switchArea));

    // The names of one side stand two positions apart. At the small sizes
    // their text stops shrinking at the readable minimum, so the switch
    // widens until neighbours on a side keep a clear gap.
    const auto b = (float) typeSwitch.getHeight() / 2.0f;
    const auto font = textFont (b);
    auto widest = 0.0f;
    for (const auto& name : typeNames)
        widest = juce::jmax (widest, qlw::Utils::getTextWidth (name, font));
    // Names on one side are two of the six steps apart, (width - 2b) / 3, which must hold the
    // widest name plus half a text height; this is solved for the width. With b 10, widest 30 and
    // text height 12 it gives 3 * 36 + 20 = 128.
    const auto neededWidth = 3.0f * (widest + 0.5f * font.getHeight()) + 2.0f * b;
    if (neededWidth > switchArea.getWidth())
        typeSwitch.setBounds (toWholePixels (switchArea.withWidth (neededWidth)));

    // Taken from the switch's final right edge, so a widened switch pushes the knobs along instead
    // of covering them.
    const auto firstKnobX = (float) typeSwitch.getRight() + 3.0f * u;
    int i = 0;
    for (auto* knob : { &freqKnob, &resKnob, &driveKnob })
        knob->setBounds (toWholePixels (knobBounds (i++, firstKnobX)));
}

void FilterParams::paint (juce::Graphics& g)
{
    const auto white = layout->getColour ("ColourWhite");
    const auto sw = typeSwitch.getBounds().toFloat();
    const auto b = sw.getHeight() / 2.0f;
    const auto x0 = sw.getX() + b, y0 = sw.getY() + b;
    const auto step = (sw.getWidth() - 2.0f * b) / 6.0f;

    // The switch's scale: even positions labelled below it, odd ones above, so neighbours never touch.
    g.setFont (textFont (b));
    for (int i = 0; i < typeNames.size(); ++i)
    {
        const auto x = x0 + (float) i * step;
        const auto even = i % 2 == 0;

        g.setColour (white.withAlpha (0.7f));
        // The tick ends 0.5b short of the name's box, which begins 2b from the centre line.
        g.drawLine (x, y0, x, even ? y0 + 1.5f * b : y0 - 1.5f * b, 1.0f);

        g.setColour (white);
        g.drawText (typeNames[i], getTypeNameBox (i), juce::Justification::centred, true);
    }

    g.setFont (textFont (b));
    g.setColour (white);
    auto titleBox = [] (float x, float width, juce::Rectangle<float> knob) {
        return juce::Rectangle<float> (x, knob.getY() - knob.getHeight() / 15.0f, width, knob.getHeight() / 5.0f);
    };
    const auto freq = freqKnob.getBounds().toFloat();
    // Uses the Freq knob's bounds, so "Type" stands level with that knob's title.
    g.drawText ("Type", titleBox (sw.getX(), sw.getWidth(), freq), juce::Justification::centredTop, true);
    for (const auto& [knob, title] : { std::pair<juce::Component*, const char*> { &freqKnob, "Freq" },
                                       { &resKnob, "Res" },
                                       { &driveKnob, "Drive" } })
    {
        const auto r = knob->getBounds().toFloat();
        g.drawText (title, titleBox (r.getX(), r.getWidth(), r), juce::Justification::centredTop, true);
    }
}
} // namespace vxm
