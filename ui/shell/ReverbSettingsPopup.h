#pragma once

#include "ui/shell/SendSettingsPopup.h"

namespace vxm
{

/** "Reverb settings": size, damping and width knobs and a freeze button. */
class ReverbSettingsPopup : public SendSettingsPopup
{
public:
    ReverbSettingsPopup (juce::AudioProcessorValueTreeState&, Controller*);

private:
    juce::Font getTextFont (juce::Graphics&) const override;
};

} // namespace vxm
