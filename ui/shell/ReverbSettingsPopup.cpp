/*
 * Hands the shared popup a table of four controls and a semi-bold font; the base class builds,
 * places and labels the controls from it.
 */
#include "ui/shell/ReverbSettingsPopup.h"

#include "qlw/utility/Fonts.h"

namespace vxm
{

// Freeze's two boxes, 80 wide from 255 and 100 wide from 245, share the centre 295.
ReverbSettingsPopup::ReverbSettingsPopup (juce::AudioProcessorValueTreeState& state, Controller* controllerToUse)
    : SendSettingsPopup (state, controllerToUse, "Reverb settings",
                         { { "reverb_size", 0, "Size", 60, 70, 100, 60, 60, 100 },
                           { "reverb_damping", 0, "Damping", 245, 70, 100, 245, 60, 100 },
                           { "reverb_width", 0, "Width", 60, 180, 100, 60, 170, 100 },
                           { "reverb_freeze", 13, "Freeze", 255, 190, 80, 245, 170, 100 } })
{
}

juce::Font ReverbSettingsPopup::getTextFont (juce::Graphics&) const
{
    return qlw::Fonts::semiBold();
}

} // namespace vxm
