#include "ui/modulation/LFOControls.h"

namespace vxm
{
LFOControls::LFOControls (juce::AudioProcessorValueTreeState& s, Controller& c) : state (s), controller (c) {}

void LFOControls::setLightKnobs() {}

void LFOControls::updateSliderPopups() {}
} // namespace vxm
