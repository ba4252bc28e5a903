#pragma once

#include "qlw/uikit/SmallKnob.h"
#include "qlw/uikit/VerticalMultiSwitch.h"
#include "qlw/uikit/VerticalSwitch.h"
#include "ui/editors/EditorBase.h"
#include "ui/editors/PreviewStep.h"
#include "ui/shell/FollowRuleDropdown.h"
#include "ui/shell/XButton.h"

namespace vxm
{
class Controller;

/** Edits the selected rows of the filter list: the envelope and its timing,
    the envelope amount, cutoff, resonance, filter type, follow rule and the
    preview step. Its knobs never hold back the snapshot undo. Message thread only. */
class FilterEditor : public EditorBase,
                     public juce::ChangeListener
{
public:
    explicit FilterEditor (Controller* controller);
    ~FilterEditor() override;

    void setupSliderPopups() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    static juce::String signedPercentToText (double amount);
    static juce::String cutoffToText (double cutoff);
    static juce::String wholePercentToText (double fraction);

    qlw::UIKit::SmallKnob& getAttack() noexcept { return attack; }
    qlw::UIKit::SmallKnob& getAmount() noexcept { return amount; }
    qlw::UIKit::SmallKnob& getCutoff() noexcept { return cutoff; }
    qlw::UIKit::SmallKnob& getRes() noexcept { return res; }
    qlw::UIKit::VerticalMultiSwitch& getFilterTypeSwitch() noexcept { return filterType; }
    qlw::UIKit::VerticalSwitch& getTypeSwitch() noexcept { return typeSwitch; }
    FollowRuleDropdown& getFollowRuleDropdown() noexcept { return *followRule; }
    PreviewStep& getPreviewStep() noexcept { return previewStep; }

    /** Top to bottom, as the filter-type switch shows them. */
    const juce::StringArray filterTypeNames { "HP", "BP", "LP", "Off" };

private:
    void setControlsVisible (bool shouldBeVisible);
    bool rowIsFixedLength() const;

    Controller* controller;
    int row = -1;
    XButton closeButton;
    qlw::UIKit::SmallKnob attack { false }, hold { false }, decay { false }, sustain { false }, release { false },
        amount { false }, cutoff { false }, res { false };
    EnvelopeKnobs envelope { attack, hold, decay, sustain, release };
    qlw::UIKit::VerticalMultiSwitch filterType;
    qlw::UIKit::VerticalSwitch typeSwitch;
    std::unique_ptr<FollowRuleDropdown> followRule;
    PreviewStep previewStep;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterEditor)
};
} // namespace vxm
