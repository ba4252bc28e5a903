/*
 * Tints its whole area while letting mouse clicks pass through it.
 */
#include "ui/sample/Overlay.h"

namespace vxm
{
Overlay::Overlay()
{
    setInterceptsMouseClicks (false, false);
}

void Overlay::paint (juce::Graphics& g)
{
    g.fillAll (layout->getColour ("ColourWaveformOverlay"));
}
} // namespace vxm
