#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

// How well one colour reads on another, as the usual accessibility ratio of
// relative luminances: 1 for the same colour, 21 for black on white. Labels
// need at least 3:1 to read at a glance.
namespace qlw
{

/** Relative luminance of an opaque colour, 0 (black) .. 1 (white), in linear light. */
inline double relativeLuminance (juce::Colour colour)
{
    const auto linear = [] (juce::uint8 channel)
    {
        const auto c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (colour.getRed()) + 0.7152 * linear (colour.getGreen()) + 0.0722 * linear (colour.getBlue());
}

/** The contrast ratio of two opaque colours, 1..21, whichever is lighter. */
inline double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto la = relativeLuminance (a), lb = relativeLuminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

/** `preferred` when it reads on `background` (3:1 or better once drawn over
    it), else black or white, whichever reads better there. */
inline juce::Colour readableTextColour (juce::Colour preferred, juce::Colour background)
{
    const auto opaqueBackground = juce::Colours::black.overlaidWith (background);
    if (contrastRatio (opaqueBackground.overlaidWith (preferred), opaqueBackground) >= 3.0)
        return preferred;

    return contrastRatio (juce::Colours::white, opaqueBackground) >= contrastRatio (juce::Colours::black, opaqueBackground)
               ? juce::Colours::white
               : juce::Colours::black;
}

/** The contrast a dimmed text keeps on its background (what does not apply
    now, yet must still be read): above the 3:1 it needs, with room for its
    anti-aliased strokes, which never reach the full colour. */
inline constexpr double dimmedTextContrast = 3.5;

/** `text` dimmed toward `background`, as far as it goes while it still reads
    at `ratio` on it: the colour of what does not apply now yet must still be
    read (a disabled menu item). `text` itself where it reads no better. Both opaque. */
inline juce::Colour dimmedTextColour (juce::Colour text, juce::Colour background, double ratio)
{
    constexpr int steps = 64;
    for (int i = steps; i > 0; --i)
    {
        const auto dimmed = text.interpolatedWith (background, (float) i / (float) steps);
        if (contrastRatio (dimmed, background) >= ratio)
            return dimmed;
    }
    return text;
}

/** A coloured text (a warning's red) made to read on `background`: mixed
    toward white on a dark background, toward black on a light one, just far
    enough to reach `ratio`. Where that would wash the colour out (a mix beyond
    `maxMix`), the mix stops there as long as it already reaches `floorRatio`,
    so the text keeps its hue where the background allows. Both opaque. */
inline juce::Colour readableTint (juce::Colour preferred, juce::Colour background, double ratio = 4.5,
                                  double floorRatio = 3.0, float maxMix = 0.8f)
{
    const auto target = contrastRatio (juce::Colours::white, background) >= contrastRatio (juce::Colours::black, background)
                            ? juce::Colours::white
                            : juce::Colours::black;
    constexpr int steps = 64;
    for (int i = 0; i <= steps; ++i)
    {
        const auto mix = (float) i / (float) steps;
        const auto tint = preferred.interpolatedWith (target, mix);
        const auto reached = contrastRatio (tint, background);
        if (reached >= ratio || (mix >= maxMix && reached >= floorRatio))
            return tint;
    }
    return target;
}

} // namespace qlw
