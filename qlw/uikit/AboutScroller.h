#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qlw
{
/** The credits text, drawn once into its own buffer and slid upwards by its
    window. Presses go through it to the window, which slows or speeds it. */
class AboutScroller : public juce::Component
{
public:
    AboutScroller();

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    /** The credits as laid out at the given width: white, in the kit's regular face. */
    static juce::TextLayout layoutText (const juce::String& text, float width);

    void paint (juce::Graphics& g) override;

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutScroller)
};
} // namespace qlw
