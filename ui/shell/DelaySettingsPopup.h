#pragma once

#include "ui/shell/SendSettingsPopup.h"

namespace vxm
{

/** "Delay settings": time and feedback knobs, sync and ping-pong buttons. */
class DelaySettingsPopup : public SendSettingsPopup
{
public:
    DelaySettingsPopup (juce::AudioProcessorValueTreeState&, Controller*);

private:
    juce::Font getTextFont (juce::Graphics&) const override;
};

} // namespace vxm
