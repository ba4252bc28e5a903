#pragma once

#include <juce_graphics/juce_graphics.h>

// The UI kit's typeface: four weights of one family, embedded in the module as
// qlw::FontData (generated from resources/FontData). Each font is made from its
// file the first time it is asked for, at JUCE's default height of 14; callers
// take withHeight of it.
namespace qlw::Fonts
{

const juce::Font& regular();   // weight 400
const juce::Font& semiBold();  // weight 600
const juce::Font& bold();      // weight 700
const juce::Font& extraBold(); // weight 800

/** No text is drawn smaller than this many pixels, at any UI scale. */
inline constexpr float minimumHeight = 8.0f;

/** A text height worked out from the UI scale, kept at the readable minimum. */
inline float readableHeight (float height) { return juce::jmax (minimumHeight, height); }

} // namespace qlw::Fonts
