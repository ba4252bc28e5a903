#pragma once

#include "ui/sample/ParamsBase.h"

namespace vxm
{
/** The insert bit crusher of a sample row: its sample rate, on the cutoff
    scale stretched to reach 44.1 kHz. */
class CrushParams : public ParamsBase
{
public:
    CrushParams();
    ~CrushParams() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void setLightKnobs (bool light);

    qlw::UIKit::SmallKnob rateKnob { false };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrushParams)
};
} // namespace vxm
