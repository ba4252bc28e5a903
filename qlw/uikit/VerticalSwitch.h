#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qlw::UIKit
{

/** A two-position switch whose thumb slides along a vertical track: up is on.
    A release of the left button flips it; it never sends an ordinary click. */
class VerticalSwitch : public juce::Button
{
public:
    VerticalSwitch();

    void mouseUp (const juce::MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Image top, middle, bottom, thumb;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VerticalSwitch)
};

} // namespace qlw::UIKit
