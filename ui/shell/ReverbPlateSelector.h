#pragma once

#include "qlw/layout/LayoutHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VexmoreAudioProcessor;

namespace vxm
{
class EditorHost;

/** The small "Default" / "Plate" switch beside the reverb send: a left click
    flips whether that send, its knob and its settings address the reverb or
    the plate reverb. Message thread. */
class ReverbPlateSelector : public juce::Component
{
public:
    explicit ReverbPlateSelector (EditorHost&);

    /** The text it shows: "Plate" while the plate is edited, else "Default". */
    juce::String getText() const;

    /** Takes its place beside the reverb send: the skin's "plate_select_position"
        times the UI scale, like every other child of the window. */
    void placeForScale (float scale);

    /** The height of its text at the scale it was last placed for. */
    float getTextHeight() const noexcept { return textHeight; }

    /** The sends' "Send" labels, in design units at full size. */
    static constexpr float sendLabelHeight = 15.0f;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    EditorHost* processor;
    float textHeight = sendLabelHeight;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbPlateSelector)
};

} // namespace vxm
