#pragma once

#include "qlw/uikit/VerticalMultiSwitch.h"
#include "ui/editors/StepEditor.h"

namespace vxm
{
class Controller;

/** Edits the selected rows of the filter list: the envelope and its timing,
    the envelope amount, cutoff, resonance, filter type, follow rule and the
    preview step. Message thread only. */
class FilterEditor : public StepEditor
{
public:
    explicit FilterEditor (Controller* controller);

    static juce::String signedPercentToText (double amount);
    static juce::String cutoffToText (double cutoff);
    static juce::String wholePercentToText (double fraction);

    qlw::UIKit::SmallKnob& getAmount() noexcept { return amount; }
    qlw::UIKit::SmallKnob& getCutoff() noexcept { return cutoff; }
    qlw::UIKit::SmallKnob& getRes() noexcept { return res; }
    qlw::UIKit::VerticalMultiSwitch& getFilterTypeSwitch() noexcept { return filterType; }

    /** Top to bottom, as the filter-type switch shows them. */
    const juce::StringArray filterTypeNames { "HP", "BP", "LP", "Off" };

    /** Where the name at `index` of filterTypeNames is written beside the
        switch, at UI scale `scale`: as wide as the text, as tall as its line. */
    juce::Rectangle<int> getTypeNameArea (int index, double scale) const;

private:
    void showOwnControls (Shown shown, int row) override;
    void paintLabels (juce::Graphics& g, double scale) override;
    void layOutControls (double scale) override;

    qlw::UIKit::SmallKnob amount { false }, cutoff { false }, res { false };
    qlw::UIKit::VerticalMultiSwitch filterType;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterEditor)
};
} // namespace vxm
