#pragma once

#include "qlw/layout/LayoutHelper.h"
#include "qlw/uikit/SmallKnob.h"

#include <functional>
#include <initializer_list>

#include <juce_gui_basics/juce_gui_basics.h>

class VexmoreAudioProcessor;

namespace vxm
{
/** What the five insert-effect panels share: how a knob is set up, and the
    row of labelled knobs most of them lay out across the strip. A panel holds
    no copy of a sample row; its host writes and refreshes the controls.
    Message thread only. */
class ParamsBase : public juce::Component
{
public:
    ParamsBase();
    ~ParamsBase() override;

protected:
    /** Range and step (0 is continuous), the value a double click or Alt-click
        returns to, the ring of dots, the value text and the reading of a typed
        value; the knob starts at its reset value and shows its value in a
        bubble on drag and on hover. */
    void configureKnob (qlw::UIKit::SmallKnob& knob, double minimum, double maximum, double step, double reset,
                        int markers, int markerStyle, std::function<juce::String (double)> valueText,
                        std::function<double (const juce::String&)> reading);

    /** Knob i of a row, from the left: u = h / 8 and k = h / 1.5, all knobs k square, centred on the height. */
    juce::Rectangle<float> knobBounds (int index, float firstX) const;
    float knobUnit() const noexcept { return (float) getHeight() / 8.0f; }
    float knobSize() const noexcept { return (float) getHeight() / 1.5f; }

    /** Places the knobs in a row, the first at 9u. */
    void placeKnobRow (std::initializer_list<juce::Component*> knobs);

    /** Each knob's name in a strip of a tenth of the height directly above it. */
    void paintKnobLabels (juce::Graphics& g, std::initializer_list<std::pair<juce::Component*, const char*>> labels);

    /** The knobs' names' font: three quarters of the label strip, so it grows with the strip. */
    juce::Font labelFont() const;

    /** The strip above a knob in which its name is drawn. */
    juce::Rectangle<float> labelBoxAbove (juce::Rectangle<float> knob) const;

    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamsBase)
};

/** Truncates a float rectangle to whole pixels, as every panel bound is set. */
inline juce::Rectangle<int> toWholePixels (juce::Rectangle<float> r)
{
    return { (int) r.getX(), (int) r.getY(), (int) r.getWidth(), (int) r.getHeight() };
}
} // namespace vxm
