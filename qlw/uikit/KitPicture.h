#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qlw::UIKit
{

/** One of the kit's embedded control pictures, decoded. Decoding happens once per
    picture while any control holds it: every control of a kind shares the same
    pixels, so a control that recolours a picture must take a copy first
    (juce::Image::createCopy). Message thread only. */
juce::Image kitPicture (const char* data, int size);

/** A picture of its own, for a control that changes its pixels (a hue shift). */
juce::Image ownKitPicture (const char* data, int size);

/** The picture shifted in hue by `degrees`, made once and shared like kitPicture:
    the green and red marker dots of every knob. Never change its pixels. */
juce::Image hueShiftedKitPicture (const char* data, int size, float degrees);

} // namespace qlw::UIKit
