#pragma once

#include "ui/editors/PitchCell.h"
#include "ui/editors/StepEditor.h"

namespace vxm
{
class Controller;

/** Edits the selected rows of the pitch list: the pitch, its envelope and
    timing, the envelope amount, the follow rule and the preview step. With
    several rows selected the pitch and the follow rule still act on all of
    them. Message thread only. */
class PitchEditor : public StepEditor
{
public:
    explicit PitchEditor (Controller* controller);

    qlw::UIKit::SmallKnob& getAmount() noexcept { return amount; }
    PitchCell& getPitchCell() noexcept { return pitchCell; }

private:
    void showOwnControls (Shown shown, int row) override;
    void paintLabels (juce::Graphics& g, double scale) override;
    void layOutControls (double scale) override;

    qlw::UIKit::SmallKnob amount { false };
    PitchCell pitchCell;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchEditor)
};
} // namespace vxm
