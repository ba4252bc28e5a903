#pragma once

#include "qlw/layout/LayoutHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VexmoreAudioProcessor;

namespace vxm
{
class Controller;

/** The start or end marker over the waveform: a line with a flag that the user
    drags to set where the row's sample starts or ends. Its line sits 5 pixels
    into its 10-pixel width. Message thread only. */
class Marker : public juce::Component
{
public:
    Marker (bool isStart, Controller* controller);

    /** How far the marker may travel towards the other one (its x). */
    int limit = 0;
    double viewStart = 0.0;
    double viewWidth = 1.0;
    /** Called after every move and after the position is stored. */
    std::function<void()> onMove;

    bool isStartMarker() const noexcept { return isStart; }
    bool isDragging() const noexcept { return dragging; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

private:
    Controller* controller;
    const bool isStart;
    int grabOffset = 0;
    bool dragging = false;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Marker)
};
} // namespace vxm
