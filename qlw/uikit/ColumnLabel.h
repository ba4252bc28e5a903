#pragma once

#include "qlw/uikit/TextEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qlw
{
/**
    A label for a name that must stay within its own column, beside others:
    drawn at the label's font where it fits on one line, else shrunk toward
    the readable minimum, else wrapped at its spaces, else cut short with an
    ellipsis, the whole name then in its tooltip. Never squeezed sideways,
    never broken inside a word unless it is cut. Double click edits it as an
    EntryLabel does.

    Message thread only.
*/
class ColumnLabel : public EntryLabel
{
public:
    using EntryLabel::EntryLabel;

    /** How a text is drawn in a width x height box. */
    struct Fit
    {
        juce::Font font;
        juce::StringArray lines; // top to bottom, each within the width
        bool cut = false;        // the last line ends in an ellipsis
    };

    /** The fit of `text` in the box, starting from `font` (sized by a maker
        from qlw::Fonts) and going no smaller than the readable minimum. */
    static Fit fitText (const juce::String& text, const juce::Font& font, float width, float height);

    /** The fit the label draws, for its text, font and size now. */
    const Fit& getFit() const noexcept { return fit; }

    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    void textWasChanged() override;

private:
    void refit();

    Fit fit;
    juce::Font fittedFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColumnLabel)
};

} // namespace qlw
