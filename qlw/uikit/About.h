#pragma once

#include "qlw/uikit/AboutWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qlw
{
/** The credits, as the editor hands them to its dialog: their first line (the
    product and its version) stays at the top, where it can be read for as
    long as the dialog is open; the rest rolls beneath it. */
class About : public juce::Component
{
public:
    About();

    /** New credits, scrolling in again from the bottom edge; they are laid out
        anew at the next resize. */
    void setText (const juce::String& text);

    AboutWindow& getWindow() noexcept { return window; }
    const juce::Label& getHeading() const noexcept { return heading; }

    void resized() override;

private:
    juce::Label heading;
    AboutWindow window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (About)
};
} // namespace qlw
