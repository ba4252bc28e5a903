#pragma once

#include "qlw/layout/LayoutHelper.h"
#include "qlw/utility/SharedTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VexmoreAudioProcessor;

namespace vxm
{

/** A small level bar showing one LFO's current output, -1 to 1: black, with the
    value drawn from the centre line (rightwards or upwards in the positive skin
    colour, leftwards or downwards in the negative one). It polls its source at
    20 Hz, and only while it is visible: the LFO page keeps the bars of the LFOs
    it does not show hidden, and those must cost nothing. A bar whose LFO holds
    still is not repainted, nor one whose LFO is not heard: the LFOs run on
    while the instrument rests, and the bar then holds its last value, looking
    again at the rate of a still window. Message thread. */
class LFOvisualisation : public juce::Component,
                         public qlw::SharedTimer
{
public:
    /** `valueSource` returns the LFO's output, -1 ... 1; `heard`, whether the
        instrument plays, so that the LFO shapes what is heard (always, when
        not given). */
    LFOvisualisation (std::function<float()> valueSource, bool horizontal, std::function<bool()> heard = {});
    ~LFOvisualisation() override;

    bool isHorizontal() const noexcept { return horizontal; }

    void paint (juce::Graphics&) override;
    void visibilityChanged() override;
    void timerCallback() override;

private:
    float readValue() const;

    std::function<float()> valueSource;
    bool horizontal;
    std::function<bool()> heard;
    float lastPolledValue = 0.0f; // what the last tick saw, to skip repaints of a still LFO
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOvisualisation)
};

} // namespace vxm
