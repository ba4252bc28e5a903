#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qlw
{
/** The presets bar's dice: a white die that brightens under the pointer and
    calls onClick on a left-button release. */
class DiceButton : public juce::Component,
                   public juce::SettableTooltipClient
{
public:
    DiceButton();

    std::function<void()> onClick;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    std::unique_ptr<juce::Drawable> icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiceButton)
};
} // namespace qlw
