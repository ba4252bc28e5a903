#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vxm
{

/** The square "+" under the modulation matrix that appends a row. Grey while
    disabled (the matrix is full as far as this button goes). Message thread. */
class AddButton : public juce::Button
{
public:
    AddButton();

    /** The UI scale, for the thickness of the plus; the page sets it at every layout. */
    void setScale (float newScale) noexcept { scale = newScale; }
    float getScale() const noexcept { return scale; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    float scale = 0.666f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddButton)
};

} // namespace vxm
