/*
 * Splits the credits at their first line break into a fixed heading and the text that rolls in the
 * window below.
 */
#include "qlw/uikit/About.h"

#include "qlw/utility/Fonts.h"

#include <cmath>

namespace qlw
{
About::About()
{
    heading.setFont (Fonts::semiBold());
    heading.setColour (juce::Label::textColourId, juce::Colours::white);
    heading.setJustificationType (juce::Justification::centredLeft);
    heading.setBorderSize ({});
    heading.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (heading);
    addAndMakeVisible (window);
}

void About::setText (const juce::String& text)
{
    // Without a line break the whole text becomes the heading and the window gets an empty string.
    // The trims drop blank space around the split.
    heading.setText (text.upToFirstOccurrenceOf ("\n", false, false).trim(), juce::dontSendNotification);
    window.setText (text.fromFirstOccurrenceOf ("\n", false, false).trimStart());
    window.restart();
}

void About::resized()
{
    // The rolling text is kept to the window below the heading's line.
    auto area = getLocalBounds();
    heading.setBounds (area.removeFromTop ((int) std::ceil (heading.getFont().getHeight()) + 8));
    window.setBounds (area);
}
} // namespace qlw
