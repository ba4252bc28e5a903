#pragma once

#include "qlw/uikit/KnobSlider.h"

namespace qlw::UIKit
{

/** The large knob: a dark or light body, its pointer a child component that
    turns over it, so turning repaints the pointer alone. Code that must learn of
    value changes uses a juce::Slider::Listener: the knob keeps onValueChange. */
class BigKnob : public KnobSlider
{
public:
    /** The pointer over the body; clicks fall through to the knob. */
    class Marker : public juce::Component
    {
    public:
        Marker();
        void paint (juce::Graphics& g) override;

    private:
        // The pointer cut to where it shows, and that area's place in its picture.
        juce::Image picture;
        juce::Rectangle<int> area;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Marker)
    };

    explicit BigKnob (bool light);

    void setLight (bool shouldBeLight);
    const Marker& getMarker() const noexcept { return marker; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void enablementChanged() override;

private:
    void turnMarker();

    Marker marker;
    // The body is decoded only when its size is not resized yet: the 800-pixel
    // bodies are the costliest pictures.
    bool light = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BigKnob)
};

} // namespace qlw::UIKit
