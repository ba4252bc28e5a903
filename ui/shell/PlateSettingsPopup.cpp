#include "ui/shell/PlateSettingsPopup.h"

#include "qlw/utility/Fonts.h"

namespace vxm
{
namespace
{
// Knob lefts in design units: 90, 170, 250, 330, 410, so the row of five
// 100-unit knobs sits in the middle of the 600-unit popup. The step scales
// with the popup, so the row keeps its look and all five knobs stay inside it.
constexpr int firstLeft = 90;
constexpr int leftStep = 80;
} // namespace

PlateSettingsPopup::PlateSettingsPopup (juce::AudioProcessorValueTreeState& state, Controller* controllerToUse)
    : SendSettingsPopup (state, controllerToUse, "Plate settings",
                         { { "plate_size", 0, "Size", 0, 0, 100, 0, 0, 0 },
                           { "plate_decay", 0, "Decay", 0, 0, 100, 0, 0, 0 },
                           { "plate_damping", 0, "Damping", 0, 0, 100, 0, 0, 0 },
                           { "plate_lowpass", 0, "LowPass", 0, 0, 100, 0, 0, 0 },
                           { "plate_predelay", 0, "Pre-Delay", 0, 0, 100, 0, 0, 0 } })
{
    for (auto& control : controls)
        plateControls.push_back (&control);
}

juce::Font PlateSettingsPopup::getTextFont (juce::Graphics&) const
{
    return qlw::Fonts::regular();
}

void PlateSettingsPopup::placeControls()
{
    const auto s = getScale();
    const auto side = (int) (100.0f * s);
    const auto y = (int) (55.0f * s);

    auto x = firstLeft;
    for (auto* control : plateControls)
    {
        (*control)->setBounds ((int) ((float) x * s), y, side, side);
        x += leftStep;
    }
}

void PlateSettingsPopup::drawLabels (juce::Graphics& g)
{
    const auto s = getScale();
    // The frame's margin does not scale: at the small size a label placed by
    // scale alone would sit on the frame's bottom line, so it is lifted clear.
    const auto lowestBottom = getLocalBounds().reduced (10).getBottom() - 3;
    for (size_t i = 0; i < plateControls.size(); ++i)
    {
        const auto knob = (*plateControls[i])->getComponent()->getBounds();
        auto box = knob.withSizeKeepingCentre ((int) (100.0f * s), (int) (20.0f * s)).translated (0, knob.getHeight() - (int) (30.0f * s));
        box = box.withY (juce::jmin (box.getY(), lowestBottom - box.getHeight()));
        g.drawText (plateLabels[(int) i], box, juce::Justification::centred, true);
    }
}

} // namespace vxm
