/*
 * Hands the SendSettingsPopup base a table of four delay parameters with their captions, and
 * overrides the font its text is drawn in.
 */
#include "ui/shell/DelaySettingsPopup.h"

namespace vxm
{

DelaySettingsPopup::DelaySettingsPopup (juce::AudioProcessorValueTreeState& state, Controller* controllerToUse)
    : SendSettingsPopup (state, controllerToUse, "Delay settings",
                         { { "delay_time", 0, "Time", 60, 70, 100, 60, 60, 100 },
                           { "delay_feedback", 0, "Feedback", 245, 70, 100, 245, 60, 100 },
                           { "delay_sync", 13, "Sync", 70, 190, 80, 60, 170, 100 },
                           { "delay_pingpong", 13, "Ping-pong", 255, 190, 80, 245, 170, 100 } })
{
}

juce::Font DelaySettingsPopup::getTextFont (juce::Graphics& g) const
{
    // Picks no font of its own: whatever was last set on the graphics context stays in use.
    return g.getCurrentFont();
}

} // namespace vxm
