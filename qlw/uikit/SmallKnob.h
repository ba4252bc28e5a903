#pragma once

#include "qlw/uikit/KnobSlider.h"

namespace qlw::UIKit
{

/** The kit's everyday knob: a dark or light body with an amber pointer line. */
class SmallKnob : public KnobSlider
{
public:
    explicit SmallKnob (bool light);

    void setLight (bool shouldBeLight);
    /** Recolours this knob's pointer and lit ring dots together (degrees, adds up). */
    void setHueShift (float degrees);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    // The pointer cut to where it shows, and that area's place in its picture.
    // The body is decoded only when its size is not resized yet.
    juce::Image pointer;
    juce::Rectangle<int> pointerArea;
    bool light = false;
    bool ownsPointer = false, pointerShifted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmallKnob)
};

} // namespace qlw::UIKit
