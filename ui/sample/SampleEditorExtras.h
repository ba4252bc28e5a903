#pragma once

#include "model/InsertKinds.h"
#include "qlw/layout/LayoutHelper.h"
#include "ui/sample/CrushParams.h"
#include "ui/sample/DelayParams.h"
#include "ui/sample/FilterParams.h"
#include "ui/sample/PhaserParams.h"
#include "ui/sample/ReverbParams.h"
#include "ui/sample/UpDownButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VexmoreAudioProcessor;

namespace vxm
{
class Controller;

/** The insert panel: the strip under the sample editor that shows the insert
    effect of the single selected sample row and writes its controls back into
    that row, with two chevrons at its left that step through the sample rows.
    The window shows it while the sample editor is open and the Controller's
    insert-panel flag is set. Message thread only. */
class SampleEditorExtras : public juce::Component,
                           public juce::ChangeListener
{
public:
    explicit SampleEditorExtras (Controller* controller);
    ~SampleEditorExtras() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Light or dark knob pictures on every panel; the window passes the skin's switch. */
    void setLightKnobs (bool light);

    FilterParams& getFilterParams() noexcept { return filterParams; }
    PhaserParams& getPhaserParams() noexcept { return phaserParams; }
    ReverbParams& getReverbParams() noexcept { return reverbParams; }
    DelayParams& getDelayParams() noexcept { return delayParams; }
    CrushParams& getCrushParams() noexcept { return crushParams; }
    UpDownButton& getUpButton() noexcept { return upButton; }
    UpDownButton& getDownButton() noexcept { return downButton; }

private:
    /** Per insert kind, the panel that shows it: the editor's column of the kinds' table. */
    template <typename Kind>
    struct Panel;

    /** Calls visit (kind, panel) for every insert kind, in the table's order. */
    template <typename Visit>
    void forEachPanel (Visit&& visit);

    void showPanelFor (int insertType);
    void connectControls();
    /** The row the panel shows, if it is still in the list and a single sample row is selected; else -1. */
    int rowToWrite() const;
    void readBackground();

    Controller* controller;
    FilterParams filterParams;
    PhaserParams phaserParams;
    ReverbParams reverbParams;
    DelayParams delayParams;
    CrushParams crushParams;
    UpDownButton upButton { true }, downButton { false };
    juce::Image background;
    int sampleListHeight = 0;

    // The row whose values the shown panel holds, kept as the row itself so a
    // change still on its way from the last refresh reaches this row even if
    // the selection or the row order has moved on by the time it arrives.
    juce::ValueTree shownRow;

    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleEditorExtras)
};
} // namespace vxm
