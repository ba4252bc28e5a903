#pragma once

#include "qlw/uikit/HorizontalMultiSwitch.h"
#include "ui/sample/ParamsBase.h"

namespace vxm
{
/** The insert filter of a sample row: its type on a seven-position switch,
    cutoff (on the cutoff scale), resonance and drive. */
class FilterParams : public ParamsBase
{
public:
    FilterParams();
    ~FilterParams() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void setLightKnobs (bool light);

    /** The type names by switch position. */
    static inline const juce::StringArray typeNames { "None", "LP12", "HP12", "BP12", "LP24", "HP24", "BP24" };

    /** The panel's text height, for the knobs' titles and the type names
        alike, for a switch of half-height `b`: it scales with the panel and
        stops at the readable minimum. */
    static float textHeight (float b);

    /** The box the type name at switch position `index` is centred in: even
        positions below the switch, odd ones above. */
    juce::Rectangle<float> getTypeNameBox (int index) const;

    qlw::UIKit::SmallKnob freqKnob { false }, resKnob { false }, driveKnob { false };
    qlw::UIKit::HorizontalMultiSwitch typeSwitch;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterParams)
};
} // namespace vxm
