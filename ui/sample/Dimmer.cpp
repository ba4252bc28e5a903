/*
 * Paints a 60% black veil that lets mouse clicks through.
 */
#include "ui/sample/Dimmer.h"

namespace vxm
{
Dimmer::Dimmer()
{
    setInterceptsMouseClicks (false, false);
}

void Dimmer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.6f));
}
} // namespace vxm
