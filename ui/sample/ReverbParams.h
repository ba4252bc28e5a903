#pragma once

#include "ui/sample/ParamsBase.h"

namespace vxm
{
/** The insert reverb of a sample row: room size, stereo width, damping and mix. */
class ReverbParams : public ParamsBase
{
public:
    ReverbParams();
    ~ReverbParams() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void setLightKnobs (bool light);

    qlw::UIKit::SmallKnob sizeKnob { false }, widthKnob { false }, dampKnob { false }, mixKnob { false };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbParams)
};
} // namespace vxm
