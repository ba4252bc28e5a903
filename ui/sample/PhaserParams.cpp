/*
 * Sets up six knobs for the phaser of a sample row, then lays them out, labels them and switches
 * their look. The constructor gives the knobs their range, reset value and text conversion through
 * configureKnob. The other methods pass the same six knobs to ParamsBase helpers, so a new knob
 * has to be added to each of these lists.
 */
#include "ui/sample/PhaserParams.h"

#include "ui/sample/InsertValueText.h"

namespace vxm
{
PhaserParams::PhaserParams()
{
    // Turns typed text back into the knob's 0 to 1 value: 70 becomes 0.7.
    const auto fraction = [] (const juce::String& text) { return InsertValueText::leadingNumber (text) / 100.0; };

    configureKnob (polesKnob, 4.0, 18.0, 1.0, 10.0, 18, 2, [] (double v) { return juce::String ((int) v); },
                   InsertValueText::leadingNumber);
    configureKnob (depthKnob, 0.0, 1.0, 0.01, 1.0, 23, 2, InsertValueText::percent, fraction);
    configureKnob (feedbackKnob, 0.0, 1.0, 0.01, 0.7, 23, 2, InsertValueText::percent, fraction);
    // The lowest frequency stops where the highest starts, so the sweep never turns over.
    configureKnob (minFreqKnob, 0.0, 80.0, 0.1, 30.0, 31, 4, InsertValueText::frequency, InsertValueText::cutoffFromText);
    configureKnob (maxFreqKnob, 80.0, 140.0, 0.1, 100.0, 31, 4, InsertValueText::frequency,
                   InsertValueText::cutoffFromText);
    configureKnob (positionKnob, -1.0, 1.0, 0.001, 0.0, 23, 5, nullptr, nullptr);
    // The position moves in steps of 0.001 but shows one decimal, so neighbouring values can read
    // the same.
    positionKnob.setNumDecimalPlacesToDisplay (1);

    for (auto* knob : { &polesKnob, &depthKnob, &feedbackKnob, &minFreqKnob, &maxFreqKnob, &positionKnob })
        addAndMakeVisible (knob);
}

PhaserParams::~PhaserParams() = default;

void PhaserParams::setLightKnobs (bool light)
{
    for (auto* knob : { &polesKnob, &depthKnob, &feedbackKnob, &minFreqKnob, &maxFreqKnob, &positionKnob })
        knob->setLight (light);
}

void PhaserParams::resized()
{
    placeKnobRow ({ &polesKnob, &depthKnob, &feedbackKnob, &minFreqKnob, &maxFreqKnob, &positionKnob });
}

void PhaserParams::paint (juce::Graphics& g)
{
    paintKnobLabels (g, { { &polesKnob, "Poles" },
                          { &depthKnob, "Depth" },
                          { &feedbackKnob, "Feedback" },
                          { &minFreqKnob, "Min. Freq" },
                          { &maxFreqKnob, "Max. Freq" },
                          { &positionKnob, "Position" } });
}
} // namespace vxm
