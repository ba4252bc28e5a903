#pragma once

#include "qlw/layout/LayoutHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VexmoreAudioProcessor;

namespace vxm
{
/** The thumb along the bottom of a zoomed waveform: drag it to scroll, click
    beside it to page by one view width. Invisible at the full view. */
class WaveScrollBar : public juce::Component
{
public:
    WaveScrollBar();

    /** The new view start, a fraction of the sample. */
    std::function<void (double)> onScroll;

    void setViewStart (double start);
    void setViewWidth (double width);
    double getViewStart() const noexcept { return viewStart; }
    double getViewWidth() const noexcept { return viewWidth; }
    bool isZoomed() const noexcept { return viewWidth < 1.0; }
    bool isHovered() const noexcept { return hovered; }
    juce::Rectangle<float> getThumb() const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    bool dragging = false;
    bool dragged = false;
    int grabOffset = 0;
    bool hovered = false;
    double viewStart = 0.0;
    double viewWidth = 1.0;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveScrollBar)
};
} // namespace vxm
