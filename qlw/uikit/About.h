#pragma once

#include "qlw/uikit/AboutWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qlw
{
/** The credits, as the editor hands them to its dialog. */
class About : public juce::Component
{
public:
    About();

    /** New credits, scrolling in again from the bottom edge; they are laid out
        anew at the next resize. */
    void setText (const juce::String& text);

    AboutWindow& getWindow() noexcept { return window; }

    void resized() override;

private:
    AboutWindow window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (About)
};
} // namespace qlw
