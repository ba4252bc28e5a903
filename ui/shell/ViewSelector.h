#pragma once

#include "model/Controller.h"
#include "qlw/layout/LayoutHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VexmoreAudioProcessor;

namespace vxm
{

/** Chooses which of the five step lists the editor shows: the current list's
    name with a chevron and a marker line, a menu of the lists on a click, and
    one list further for every run of more than 10 pixels of a sideways drag.

    The view itself lives in the processor (through the Controller), so it
    survives the editor window; the selector only writes it and repaints on
    the Controller's broadcasts. Views are numbered 0 Samples, 1 Amplitude,
    2 Pitch, 3 Filter, 4 Effects. Message thread only.
*/
class ViewSelector : public juce::Component,
                     public juce::ChangeListener
{
public:
    explicit ViewSelector (Controller& controller);
    ~ViewSelector() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** The five lists in view order, each item setting its view. */
    juce::PopupMenu buildViewMenu() const;

    /** The name of a view, empty outside 0 to 4. */
    static juce::String getViewName (int view);
    /** Where the marker drops, in unscaled units right of the marker strip's left edge. */
    static float getMarkerOffset (int view);

    bool isDragging() const noexcept { return dragging; }

private:
    Controller& controller;
    bool dragging = false;
    float lastDragX = 0.0f;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewSelector)
};

} // namespace vxm
