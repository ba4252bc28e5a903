#pragma once

#include "ui/shell/SendSettingsPopup.h"

namespace vxm
{

/** "Plate settings": five knobs in a row, size, decay, damping, low-pass and
    pre-delay, each labelled under its knob. */
class PlateSettingsPopup : public SendSettingsPopup
{
public:
    PlateSettingsPopup (juce::AudioProcessorValueTreeState&, Controller*);

    std::vector<std::unique_ptr<qlw::UIKit::ControlParameterAttachment>*> plateControls;
    juce::StringArray plateLabels { "Size", "Decay", "Damping", "LowPass", "Pre-Delay" };

private:
    juce::Font getTextFont (juce::Graphics&) const override;
    void placeControls() override;
    void drawLabels (juce::Graphics&) override;
};

} // namespace vxm
