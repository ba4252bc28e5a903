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

} // namespace qlw::UIKit
