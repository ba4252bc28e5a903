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

    qlw::UIKit::SmallKnob freqKnob { false }, resKnob { false }, driveKnob { false };
    qlw::UIKit::HorizontalMultiSwitch typeSwitch;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterParams)
};
} // namespace vxm
