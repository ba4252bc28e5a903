#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qlw::UIKit
{

/** A horizontal fader drawn from its track pieces and thumb; the thumb's height
    is the component's height. */
class HorizontalSlider : public juce::Slider
{
public:
    HorizontalSlider();

    void paint (juce::Graphics& g) override;

private:
    juce::Image trackLeft, trackMiddle, trackRight, thumb;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizontalSlider)
};

} // namespace qlw::UIKit
