#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qlw::UIKit
{

/** Turns a slider's value popup on or off, as juce::Slider::setPopupDisplayEnabled
    does, with one addition: a non-zero offset makes the bubble point at the
    slider's top-left corner moved by (offsetX, offsetY) pixels instead of at the
    slider as a whole, so a knob's value can show beside it in a fixed spot. The
    corner is taken in screen space for a bubble on the desktop (no parent) and in
    the slider's own parent otherwise; a caller whose slider does not sit directly
    in `parentComponentToUse` adds the distance between the two to the offset.
    Offsets (0, 0) give JUCE's own popup. A bubble already showing keeps the
    settings it opened with; new ones apply from the next popup. Message thread only. */
void setPopupDisplayEnabled (juce::Slider& slider, bool showOnDrag, bool showOnHover,
                             juce::Component* parentComponentToUse, int hoverTimeout, int offsetX, int offsetY);

/** The value bubble the slider shows now, JUCE's or the offset one; null when none shows. */
juce::Component* getCurrentPopupDisplay (juce::Slider& slider);

/** What shows an offset bubble for one slider: follows the slider's mouse events
    and value the way JUCE's popup does, and goes when the slider goes. Made and
    kept by setPopupDisplayEnabled. */
class SliderValuePopup : private juce::MouseListener,
                         private juce::Slider::Listener,
                         private juce::ComponentListener
{
public:
    struct Settings
    {
        bool showOnDrag = false, showOnHover = false;
        juce::Component::SafePointer<juce::Component> parent;
        int hoverTimeout = 2000;
        juce::Point<int> offset;
    };

    SliderValuePopup (juce::Slider&, std::function<void()> onSliderDeleted);
    ~SliderValuePopup() override;

    void setSettings (const Settings&);
    juce::Component* getBubble() const noexcept;

private:
    class Bubble;

    void show();
    void hide();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void sliderValueChanged (juce::Slider*) override;
    void componentBeingDeleted (juce::Component&) override;

    juce::Slider& slider;
    std::function<void()> onSliderDeleted;
    bool sliderAlive = true;
    Settings settings;
    std::unique_ptr<Bubble> bubble;
    bool dragging = false;
    double lastDismissal = 0.0;

    JUCE_DECLARE_NON_COPYABLE (SliderValuePopup)
};

} // namespace qlw::UIKit
