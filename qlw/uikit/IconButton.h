#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace qlw::UIKit
{

/** A round button with a green light that shows whether it is on. With `toggles`
    a left click flips it; without, it only shows its parameter's state. */
class IconButton : public juce::Button
{
public:
    explicit IconButton (bool toggles);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    const juce::Image& picture (bool lit, bool pressed);

    // Off, off pressed, on, on pressed; each decoded when first drawn, as most of
    // these buttons sit in settings popups that may never open.
    std::array<juce::Image, 4> pictures;
    bool toggles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};

} // namespace qlw::UIKit
