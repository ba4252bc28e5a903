#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qlw
{
/** A three-bar menu button that calls onClick on any release. */
class BurgerMenu : public juce::Component
{
public:
    BurgerMenu (juce::Colour normalColour, juce::Colour overColour, float cornerFactor);

    std::function<void()> onClick = [] {};
    juce::Colour normalColour;
    juce::Colour overColour;
    float cornerFactor; // bar corner radius, in bar heights

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BurgerMenu)
};
} // namespace qlw
