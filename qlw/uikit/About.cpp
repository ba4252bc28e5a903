#include "qlw/uikit/About.h"

namespace qlw
{
About::About()
{
    addAndMakeVisible (window);
}

void About::setText (const juce::String& text)
{
    window.setText (text);
    window.restart();
}

void About::resized()
{
    window.setBounds (getLocalBounds());
}
} // namespace qlw
