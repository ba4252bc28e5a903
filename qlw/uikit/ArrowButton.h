#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qlw
{
/** A presets-bar step button: a triangle pointing `turns` of a full turn
    clockwise from the right (0 right, 0.5 left) inside an outlined box. */
class ArrowButton : public juce::Component,
                    public juce::SettableTooltipClient
{
public:
    explicit ArrowButton (float turns);

    std::function<void()> onClick;
    bool openLeft = false; // no left edge, for a button that sits against its neighbour
    juce::Colour backgroundColour { 0x00000000 };
    juce::Colour outlineColour { 0x00000000 };
    juce::Colour arrowColour { 0x00000000 };

    const juce::Path& getArrowPath() const noexcept { return arrowPath; }
    float getAngle() const noexcept { return angle; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    juce::Path arrowPath;
    float angle; // radians, clockwise on screen from the positive x axis

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrowButton)
};
} // namespace qlw
