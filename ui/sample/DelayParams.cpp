#include "ui/sample/DelayParams.h"

#include "qlw/utility/QlwShared.h"
#include "ui/sample/InsertValueText.h"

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

    // The switch keeps its size at every scale, where a fourth knob would start.
    const auto fourthKnobX = knobBounds (3, 9.0f * knobUnit()).getX();
    pingPongSwitch.setBounds ((int) (fourthKnobX + 10.0f), 40, 30, 16);
}

void DelayParams::paint (juce::Graphics& g)
{
    paintKnobLabels (g, { { &timeKnob, "Time (Ms)" }, { &feedbackKnob, "Feedback" }, { &mixKnob, "Mix" } });

    const auto sw = pingPongSwitch.getBounds();
    g.drawText ("Ping-Pong", labelBoxAbove (sw.toFloat().withX ((float) sw.getX() - 18.0f)),
                juce::Justification::centredTop, true);

    const auto t = (float) getHeight() / 10.0f;
    g.setFont (qlw::Fonts::regular().withHeight (0.5f * t));
    g.setColour (layout->getColour ("ColourWhite").withAlpha (0.6f));
    g.drawText ("Off", juce::Rectangle<int> (sw.getX() - 20, sw.getY(), 20, sw.getHeight()),
                juce::Justification::centred, true);
    g.drawText ("On", juce::Rectangle<int> (sw.getRight(), sw.getY(), 20, sw.getHeight()),
                juce::Justification::centred, true);
}
} // namespace vxm
