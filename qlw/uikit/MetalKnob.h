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
    juce::Image pointer, overlay, body;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetalKnob)
};

} // namespace qlw::UIKit
