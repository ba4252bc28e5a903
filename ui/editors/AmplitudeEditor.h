#pragma once

#include "qlw/uikit/SmallKnob.h"
#include "qlw/uikit/VerticalSwitch.h"
#include "ui/editors/EditorBase.h"
#include "ui/editors/PreviewStep.h"
#include "ui/shell/FollowRuleDropdown.h"
#include "ui/shell/XButton.h"

namespace vxm
{
class Controller;

/** Edits the selected rows of the amplitude list: the envelope stages, fixed
    or free timing, pan, gain, the follow rule and the preview step. Its upper
    half shows the envelope of the single selected row. Message thread only. */
class AmplitudeEditor : public EditorBase,
                        public juce::ChangeListener
{
public:
    explicit AmplitudeEditor (Controller* controller);
    ~AmplitudeEditor() override;

    void setupSliderPopups() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The value texts of the knobs, as their popups show them. */
    static juce::String panToText (double pan);
    static juce::String gainToText (double decibels);
    static juce::String percentToText (double fraction);

    qlw::UIKit::SmallKnob& getAttack() noexcept { return attack; }
    qlw::UIKit::SmallKnob& getHold() noexcept { return hold; }
    qlw::UIKit::SmallKnob& getDecay() noexcept { return decay; }
    qlw::UIKit::SmallKnob& getSustain() noexcept { return sustain; }
    qlw::UIKit::SmallKnob& getRelease() noexcept { return release; }
    qlw::UIKit::SmallKnob& getPan() noexcept { return pan; }
    qlw::UIKit::SmallKnob& getGain() noexcept { return gain; }
    qlw::UIKit::VerticalSwitch& getTypeSwitch() noexcept { return typeSwitch; }
    FollowRuleDropdown& getFollowRuleDropdown() noexcept { return *followRule; }
    PreviewStep& getPreviewStep() noexcept { return previewStep; }
    XButton& getCloseButton() noexcept { return closeButton; }

private:
    void setControlsVisible (bool shouldBeVisible);
    bool rowIsFixedLength() const;
    juce::String stageText (double value) const;

    Controller* controller;
    int row = -1;
    XButton closeButton;
    qlw::UIKit::SmallKnob attack { false }, hold { false }, decay { false }, sustain { false },
        release { false }, pan { false }, gain { false };
    EnvelopeKnobs envelope { attack, hold, decay, sustain, release };
    qlw::UIKit::VerticalSwitch typeSwitch;
    std::unique_ptr<FollowRuleDropdown> followRule;
    PreviewStep previewStep;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmplitudeEditor)
};
} // namespace vxm
