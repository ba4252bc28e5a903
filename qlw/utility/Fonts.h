#pragma once

#include <juce_graphics/juce_graphics.h>

// The UI kit's typeface: four weights of one family, embedded in the module as
// qlw::FontData (generated from resources/FontData). Each face is made from its
// file the first time it is asked for.
//
// This is the one place that sizes a text: every text the kit and the editor
// draw takes its font from the sized makers below, which scale it and keep it
// at the readable minimum, so no text can come out smaller at any UI size.
// (fonts_test fails on a source that sizes a font any other way.)
namespace qlw::Fonts
{

/** No text is drawn smaller than this many pixels, at any UI scale. */
inline constexpr float minimumHeight = 8.0f;

/** A text height worked out from the UI scale, kept at the readable minimum.
    For laying out the room a text takes; the font itself comes from a maker. */
inline float readableHeight (float height) { return juce::jmax (minimumHeight, height); }

// The faces at JUCE's default height of 14: for a typeface pointer, or a text
// of the kit's fixed default size.
const juce::Font& regular();   // weight 400
const juce::Font& semiBold();  // weight 600
const juce::Font& bold();      // weight 700
const juce::Font& extraBold(); // weight 800

/** The face for a text `height` pixels tall at full size, drawn at `scale`
    (the UI scale, or the factor a view sizes its texts by): `height` times
    `scale` pixels, never under minimumHeight. */
juce::Font regular (float height, float scale = 1.0f);
juce::Font semiBold (float height, float scale = 1.0f);
juce::Font bold (float height, float scale = 1.0f);
juce::Font extraBold (float height, float scale = 1.0f);
/** The same for a face chosen elsewhere (one of the four above). */
juce::Font sized (const juce::Font& face, float height, float scale = 1.0f);

/** `font`, sized in pixels, for a Graphics that draws each of its units
    `pixelsPerUnit` pixels wide (one under a scaling transform): as tall on
    screen as it would be without the transform. */
juce::Font inUnits (const juce::Font& font, float pixelsPerUnit);

} // namespace qlw::Fonts
