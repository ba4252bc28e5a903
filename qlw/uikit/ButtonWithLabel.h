#pragma once

#include "qlw/uikit/LeftClickOnly.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qlw
{
/** A small dialog button: a coloured icon with a bold label beside it, on the
    dialog's body. It sizes itself to its label and answers the left mouse
    button only. */
class ButtonWithLabel : public UIKit::LeftClickOnly<juce::Button>
{
public:
    ButtonWithLabel();

    /** The icon's opaque white becomes the normal and the hover colour. */
    void setIconAndLabel (const juce::Drawable& icon, juce::String label, juce::Colour normal, juce::Colour over);

    const juce::String& getLabel() const noexcept { return label; }
    juce::Colour getNormalColour() const noexcept { return normalColour; }
    juce::Colour getOverColour() const noexcept { return overColour; }

    void enablementChanged() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    std::unique_ptr<juce::Drawable> normalImage;
    std::unique_ptr<juce::Drawable> overImage;
    std::unique_ptr<juce::Drawable> dimmedImage;
    juce::String label;
    juce::Colour normalColour;
    juce::Colour overColour;
    juce::Colour dimmedColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonWithLabel)
};
} // namespace qlw
