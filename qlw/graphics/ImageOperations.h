#pragma once

#include <juce_graphics/juce_graphics.h>

// Picture operations the editor's skins need: softening shadows and glows,
// tinting a control to the skin's colour, and drawing large source pictures at
// the small sizes the layout asks for. Each works only on the pictures it is
// given, so a thread of its own may run one on a picture no other thread writes.
namespace qlw
{

/** Blurs the picture in place with a triangular (stack) kernel reaching `radius`
    pixels each way; radius is kept within 1..40. Works on ARGB, RGB and single-
    channel pictures; edges repeat the outermost pixel. */
void stackBlur (juce::Image& image, int radius);

/** Shifts hue (degrees, any value; +360 is no change), scales saturation
    (percent: 100 is unchanged, 0 grey, 200 at most) and moves lightness
    (-100 black .. 0 unchanged .. +100 white) in place. Alpha is kept. A
    single-channel picture has no colour and is left as it is. */
void applyHueSaturationLightness (juce::Image& image, float hueDegrees, float saturation, float lightness);

/** A copy of `source` at width x height, averaging every source pixel a
    destination pixel covers when shrinking (so a fine pattern turns to its mean
    instead of aliasing) and interpolating linearly when enlarging. The copy has
    the source's pixel format; an invalid source or size gives an invalid image. */
juce::Image resizeHighQuality (const juce::Image& source, int width, int height);

} // namespace qlw
