#pragma once

#include "ui/sample/ParamsBase.h"

namespace vxm
{
/** The insert phaser of a sample row: poles, depth, feedback, the sweep's
    lowest and highest frequency (on the cutoff scale, the lowest never above
    the highest) and the sweep position. */
class PhaserParams : public ParamsBase
{
public:
    PhaserParams();
    ~PhaserParams() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void setLightKnobs (bool light);

    qlw::UIKit::SmallKnob polesKnob { false }, depthKnob { false }, feedbackKnob { false }, minFreqKnob { false },
        maxFreqKnob { false }, positionKnob { false };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhaserParams)
};
} // namespace vxm
