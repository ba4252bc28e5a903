#include "ui/sample/DelayParams.h"

#include "qlw/utility/QlwShared.h"
#include "ui/sample/InsertValueText.h"

#include <cmath>

namespace vxm
{
DelayParams::DelayParams()
{
    const auto fraction = [] (const juce::String& text) { return InsertValueText::leadingNumber (text) / 100.0; };

    configureKnob (timeKnob, 0.1, 150.0, 0.1, 50.0, 23, 2, InsertValueText::milliseconds, InsertValueText::leadingNumber);
    configureKnob (feedbackKnob, 0.0, 1.0, 0.01, 0.6, 23, 2, InsertValueText::percent, fraction);
    configureKnob (mixKnob, 0.0, 1.0, 0.01, 0.5, 23, 2, InsertValueText::percent, fraction);

    for (juce::Component* control : std::initializer_list<juce::Component*> { &timeKnob, &feedbackKnob, &mixKnob,
                                                                              &pingPongSwitch })
        addAndMakeVisible (control);
}

DelayParams::~DelayParams() = default;

void DelayParams::setLightKnobs (bool light)
{
    for (auto* knob : { &timeKnob, &feedbackKnob, &mixKnob })
        knob->setLight (light);
}

void DelayParams::resized()
{
    placeKnobRow ({ &timeKnob, &feedbackKnob, &mixKnob });

    // Where a fourth knob would start, scaled with the strip (150 high at full
    // size), and far enough from the mix knob for "Off" to fit between them.
    const auto s = (float) getHeight() / 150.0f;
    const auto fourthKnobX = knobBounds (3, 9.0f * knobUnit()).getX();
    const auto clearOfMix = (float) mixKnob.getRight() + labelFont().getStringWidthFloat ("Off") + 4.0f;
    pingPongSwitch.setBounds (toWholePixels ({ juce::jmax (fourthKnobX + 10.0f * s, clearOfMix), 40.0f * s, 30.0f * s, 16.0f * s }));
}

void DelayParams::paint (juce::Graphics& g)
{
    paintKnobLabels (g, { { &timeKnob, "Time (ms)" }, { &feedbackKnob, "Feedback" }, { &mixKnob, "Mix" } });

    const auto sw = pingPongSwitch.getBounds();
    g.drawText ("Ping-Pong", labelBoxAbove (sw.toFloat().withX ((float) sw.getX() - 18.0f)),
                juce::Justification::centredTop, true);

    // Each side's word right beside the switch, in a box as wide as the word.
    const auto font = labelFont();
    const auto gap = juce::jmax (1, sw.getHeight() / 8);
    const auto offWidth = (int) std::ceil (font.getStringWidthFloat ("Off")) + 1;
    const auto onWidth = (int) std::ceil (font.getStringWidthFloat ("On")) + 1;
    const auto rowY = sw.getCentreY() - (int) std::ceil (font.getHeight()) / 2;
    const auto rowHeight = (int) std::ceil (font.getHeight());
    // The switch's two positions are what a musician reads to set it: at full
    // strength, as the knobs' names, since at the readable minimum a dimmed
    // word's thin strokes fade into the panel.
    g.setFont (font);
    g.setColour (layout->getColour ("ColourWhite"));
    g.drawText ("Off", juce::Rectangle<int> (sw.getX() - gap - offWidth, rowY, offWidth, rowHeight),
                juce::Justification::centredRight, false);
    g.drawText ("On", juce::Rectangle<int> (sw.getRight() + gap, rowY, onWidth, rowHeight),
                juce::Justification::centredLeft, false);
}
} // namespace vxm
