#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qlw::UIKit
{

/** The geometry the switches share: a track of two end pieces and a stretched
    middle, scaled from the artwork's 95-pixel track height, and where the thumb
    sits along it. `length` is the component's extent along the track. */
struct SwitchTrack
{
    static constexpr float trackHeight = 95.0f;

    float s;
    float length;

    float cap() const noexcept { return 7.0f * s; }
    float end() const noexcept { return 39.0f * s - 0.5f; }
    /** How far the thumb moves between the two ends. */
    float travel() const noexcept { return 80.0f * s + cap(); }
    juce::AffineTransform scale() const noexcept { return juce::AffineTransform::scale (s); }

    /** The thumb's offset along the track of a two-position switch (before the
        cross-axis offset): the far end when `farEnd`, else the near end. */
    float switchThumbOffset (bool farEnd) const noexcept { return (farEnd ? length - travel() : 0.0f) - 3.0f * s; }

    void drawHorizontal (juce::Graphics& g, const juce::Image& left, const juce::Image& middle, const juce::Image& right) const
    {
        const auto run = length - 2.0f * end() - cap();
        g.drawImageTransformed (left, scale());
        g.drawImageTransformed (middle, scale().scaled (run / (76.0f * s), 1.0f).translated (end(), 0.0f));
        g.drawImageTransformed (right, scale().translated (length - end() - cap() - 0.25f, 0.0f));
    }

    void drawVertical (juce::Graphics& g, const juce::Image& top, const juce::Image& middle, const juce::Image& bottom) const
    {
        const auto run = length - 2.0f * end() - cap();
        g.drawImageTransformed (top, scale());
        g.drawImageTransformed (middle, scale().scaled (1.0f, run / (76.0f * s)).translated (0.0f, end()));
        g.drawImageTransformed (bottom, scale().translated (0.0f, length - end() - cap() - 0.25f));
    }
};

} // namespace qlw::UIKit
