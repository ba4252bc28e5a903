#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace vxm
{
/** A small chevron button that steps the sample selection up or down a row.
    Acts on the release of the left button only. Message thread only. */
class UpDownButton : public juce::Component
{
public:
    explicit UpDownButton (bool up);
    ~UpDownButton() override;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    std::function<void()> onClick;
    const bool up;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpDownButton)
};
} // namespace vxm
