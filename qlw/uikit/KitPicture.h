#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qlw::UIKit
{

/** One of the kit's embedded control pictures, decoded. Decoding happens once per
    picture while any control holds it: every control of a kind shares the same
    pixels, so a control that recolours a picture must take a copy first
    (juce::Image::createCopy). The 8-bit RGBA PNGs the kit ships are decoded
    straight into the picture's pixels, to the bytes JUCE's loader gives; a
    damaged one gives an invalid picture. Message thread only. */
juce::Image kitPicture (const char* data, int size);

/** A picture of its own, for a control that changes its pixels (a hue shift). */
juce::Image ownKitPicture (const char* data, int size);

/** Where a kit picture shows: the smallest rectangle holding every pixel that
    is not wholly transparent, with a transparent border inside the picture,
    worked out once per picture. Drawn cut to this area, with a transform that
    first moves it to the area's place, a picture gives the pixels the whole
    one gives down to a twentieth of its size (a pixel at the area's edge still
    smooths only transparent pixels), while the renderer works through the area
    alone: a knob's pointer is a thirtieth of its picture. The whole picture for
    one that is all transparent. */
juce::Rectangle<int> kitPictureVisibleArea (const char* data, int size);

/** The picture (or its `area`, when one is given) shifted in hue by `degrees`,
    made once and shared like kitPicture: the green and red marker dots of every
    knob, the recoloured pointers. Never change its pixels. */
juce::Image hueShiftedKitPicture (const char* data, int size, float degrees, juce::Rectangle<int> area = {});

} // namespace qlw::UIKit
