#pragma once

#include "qlw/uikit/KnobSlider.h"

namespace qlw::UIKit
{

/** A grey metal knob whose lighter cap turns with the value, with a small amber
    pointer on the cap. */
class MetalKnob : public KnobSlider
{
public:
    MetalKnob();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    // The pointer and the cap's light cut to where they show, and those areas'
    // places in their pictures. The body is decoded only when its size is not
    // resized yet.
    juce::Image pointer, overlay;
    juce::Rectangle<int> pointerArea, overlayArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetalKnob)
};

} // namespace qlw::UIKit
