#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vxm
{
/** The shadow band behind the open step editor: darkest next to the editor,
    fading outward above and below it. Clicks pass through. */
class EditorDropShadow : public juce::Component
{
public:
    EditorDropShadow();

    void setShadowSize (int size);
    int getShadowSize() const noexcept { return shadowSize; }

    void paint (juce::Graphics&) override;

private:
    int shadowSize = 5;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorDropShadow)
};
} // namespace vxm
