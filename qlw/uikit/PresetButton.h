#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qlw
{
/** A presets-bar button: a recolourable icon on a filled background with a
    full outline or only some of its edges, so neighbours can share a line. */
class PresetButton : public juce::Component,
                     public juce::SettableTooltipClient
{
public:
    // Edges to outline; wholeOutline draws the rectangle whatever else is set.
    enum Edges
    {
        leftEdge = 1,
        topEdge = 2,
        rightEdge = 4,
        bottomEdge = 8,
        wholeOutline = 16
    };

    /** The icon from SVG data whose shapes are black; it shows white until recoloured. */
    PresetButton (const void* svgData, size_t svgSize);

    /** The icon's black becomes the colour; call repaint afterwards. */
    void setIconColour (juce::Colour colour);

    std::function<void()> onClick;
    int edgeMask = wholeOutline;
    bool drawBackground = true;
    juce::Colour backgroundColour { 0x00000000 };
    juce::Colour outlineColour { 0x00000000 };
    bool hover = false; // the presets bar clears it itself when it moves the buttons

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    std::unique_ptr<juce::Drawable> icon;
    std::unique_ptr<juce::Drawable> sourceIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetButton)
};
} // namespace qlw
