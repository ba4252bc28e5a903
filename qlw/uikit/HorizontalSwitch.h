#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qlw::UIKit
{

/** A two-position switch whose thumb slides along a horizontal track: right is on.
    A release of the left button flips it; it never sends an ordinary click. */
class HorizontalSwitch : public juce::Button
{
public:
    HorizontalSwitch();

    void mouseUp (const juce::MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Image left, middle, right, thumb;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizontalSwitch)
};

} // namespace qlw::UIKit
