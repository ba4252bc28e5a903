#pragma once

#include "ui/editors/StepEditor.h"

namespace vxm
{
class Controller;

/** Edits the selected rows of the amplitude list: the envelope stages, fixed
    or free timing, pan, gain, the follow rule and the preview step. Its upper
    half shows the envelope of the single selected row. Message thread only. */
class AmplitudeEditor : public StepEditor
{
public:
    explicit AmplitudeEditor (Controller* controller);

    /** The value texts of the knobs, as their popups show them. */
    static juce::String panToText (double pan);
    static juce::String gainToText (double decibels);

    qlw::UIKit::SmallKnob& getPan() noexcept { return pan; }
    qlw::UIKit::SmallKnob& getGain() noexcept { return gain; }

private:
    void showOwnControls (Shown shown, int row) override;
    void paintLabels (juce::Graphics& g, double scale) override;
    void layOutControls (double scale) override;

    qlw::UIKit::SmallKnob pan { false }, gain { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmplitudeEditor)
};
} // namespace vxm
