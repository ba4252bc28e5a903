/*
 * A four-way text selector with its own label; after each repaint for a changed value it reports
 * whether any entry but the first is chosen.
 */
#include "ui/shell/LadderEnvSource.h"

namespace vxm
{
LadderEnvSource::LadderEnvSource (juce::AudioProcessorValueTreeState& s, const juce::String& id, Controller* c)
    : TextSelector (s, id, c, { "Off", "Amp.", "Pitch", "Filter" }, { "Off", "Amplitude", "Pitch", "Filter" })
{
    startFollowing();
}

LadderEnvSource::~LadderEnvSource()
{
    stopTimer();
    detach();
}

void LadderEnvSource::paint (juce::Graphics& g)
{
    drawLabelThenValue (g, "Env. Src.:", 11.0f * getScale());
}

void LadderEnvSource::timerCallback()
{
    // Reading and clearing in one step means a value that arrives during this tick is kept for the
    // next.
    if (! dirty.exchange (false))
        return;

    repaint();

    if (onSourceActive != nullptr)
        onSourceActive (getIndex() != 0);
}

} // namespace vxm
