#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qlw::UIKit
{

/** A switch of several positions along a horizontal track, the range's start on
    the left; a slider underneath, so it snaps to its parameter's steps. */
class HorizontalMultiSwitch : public juce::Slider
{
public:
    HorizontalMultiSwitch();

    /** Called on every press and release before the slider handles it. */
    std::function<void()> onMouseDown, onMouseUp;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;

private:
    juce::Image left, middle, right, thumb;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizontalMultiSwitch)
};

} // namespace qlw::UIKit
