#pragma once

#include "qlw/uikit/HorizontalSwitch.h"
#include "ui/sample/ParamsBase.h"

namespace vxm
{
/** The insert delay of a sample row: time in milliseconds, feedback, mix and
    the ping-pong switch. */
class DelayParams : public ParamsBase
{
public:
    DelayParams();
    ~DelayParams() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void setLightKnobs (bool light);

    qlw::UIKit::SmallKnob timeKnob { false }, feedbackKnob { false }, mixKnob { false };
    qlw::UIKit::HorizontalSwitch pingPongSwitch;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayParams)
};
} // namespace vxm
