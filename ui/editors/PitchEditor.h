#pragma once

#include "qlw/uikit/SmallKnob.h"
#include "qlw/uikit/VerticalSwitch.h"
#include "ui/editors/EditorBase.h"
#include "ui/editors/PitchCell.h"
#include "ui/editors/PreviewStep.h"
#include "ui/shell/FollowRuleDropdown.h"
#include "ui/shell/XButton.h"

namespace vxm
{
class Controller;

/** Edits the selected rows of the pitch list: the pitch, its envelope and
    timing, the envelope amount, the follow rule and the preview step. With
    several rows selected the pitch and the follow rule still act on all of
    them. Its knobs never hold back the snapshot undo. Message thread only. */
class PitchEditor : public EditorBase,
                    public juce::ChangeListener
{
public:
    explicit PitchEditor (Controller* controller);
    ~PitchEditor() override;

    void setupSliderPopups() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    qlw::UIKit::SmallKnob& getAttack() noexcept { return attack; }
    qlw::UIKit::SmallKnob& getAmount() noexcept { return amount; }
    qlw::UIKit::VerticalSwitch& getTypeSwitch() noexcept { return typeSwitch; }
    FollowRuleDropdown& getFollowRuleDropdown() noexcept { return *followRule; }
    PitchCell& getPitchCell() noexcept { return pitchCell; }
    PreviewStep& getPreviewStep() noexcept { return previewStep; }

private:
    void setControlsVisible (bool shouldBeVisible);
    bool rowIsFixedLength() const;

    Controller* controller;
    int row = -1;
    XButton closeButton;
    qlw::UIKit::SmallKnob attack { false }, hold { false }, decay { false }, sustain { false }, release { false },
        amount { false };
    EnvelopeKnobs envelope { attack, hold, decay, sustain, release };
    qlw::UIKit::VerticalSwitch typeSwitch;
    std::unique_ptr<FollowRuleDropdown> followRule;
    PitchCell pitchCell;
    PreviewStep previewStep;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchEditor)
};
} // namespace vxm
