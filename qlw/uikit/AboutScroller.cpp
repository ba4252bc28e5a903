/*
 * Holds the credits text and paints it from a layout made for the component's current width.
 */
#include "qlw/uikit/AboutScroller.h"

#include "qlw/utility/Fonts.h"

namespace qlw
{
AboutScroller::AboutScroller()
{
    setInterceptsMouseClicks (false, false);
    setBufferedToImage (true);
}

void AboutScroller::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

// AboutWindow::resized measures the scroller's height with this same function, so painting and
// measuring must share it or the end could be cut off.
juce::TextLayout AboutScroller::layoutText (const juce::String& text, float width)
{
    juce::AttributedString attributed;
    attributed.append (text, Fonts::regular(), juce::Colours::white);

    juce::TextLayout layout;
    layout.createLayout (attributed, width);
    return layout;
}

void AboutScroller::paint (juce::Graphics& g)
{
    layoutText (text, (float) getWidth()).draw (g, juce::Rectangle<int> (0, 0, getWidth(), getHeight() + 20).toFloat());
}
} // namespace qlw
