/*
 * Shows the arpeggiator's mode as a label and one of six texts; TextSelector gets the texts and
 * the parameter.
 */
#include "ui/shell/ArpMode.h"

namespace vxm
{
namespace
{
const juce::StringArray arpModeTexts { "Off", "Up", "Down", "Up/Down", "Up/Down2", "Random" };
} // namespace

ArpMode::ArpMode (juce::AudioProcessorValueTreeState& s, const juce::String& id, Controller* c)
    : TextSelector (s, id, c, arpModeTexts, arpModeTexts)
{
    startFollowing();
}

ArpMode::~ArpMode()
{
    // Done before the base destructors run, while the object is still whole.
    stopTimer();
    detach();
}

void ArpMode::paint (juce::Graphics& g)
{
    drawLabelThenValue (g, "Arp. Mode:", 15.0f * getScale());
}

} // namespace vxm
