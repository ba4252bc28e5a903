#pragma once

#include "engine/SampleCache.h"
#include "model/SampleEditorServices.h"
#include "qlw/uikit/HorizontalSwitch.h"
#include "qlw/uikit/ScrubbableInput.h"
#include "qlw/uikit/SmallKnob.h"
#include "ui/editors/EditorBase.h"
#include "ui/editors/PreviewStep.h"
#include "ui/sample/BPMCell.h"
#include "ui/sample/Dimmer.h"
#include "ui/sample/InsertEffectButtonContainer.h"
#include "ui/sample/LengthDropdown.h"
#include "ui/sample/Marker.h"
#include "ui/sample/Overlay.h"
#include "ui/sample/PlayModeDropdown.h"
#include "ui/sample/Playhead.h"
#include "ui/sample/TuneCell.h"
#include "ui/sample/WaveScrollBar.h"
#include "ui/sample/WaveformDisplay.h"
#include "ui/shell/FollowRuleDropdown.h"
#include "ui/shell/XButton.h"

#include <memory>

namespace vxm
{
class Controller;

/** Edits the selected rows of the sample list. The upper half shows the
    displayed row's waveform with its start and end markers, zoom and playheads;
    the lower half holds the step's length and play mode, tuning and tempo,
    looping, time-stretch speed and grain, gain, follow rule and preview step.

    Every control writes through the Controller; the panel refreshes from the
    Controller's and the sample list's broadcasts, and from the sample cache's,
    so a sample that finishes loading appears without another click. Showing a
    row (or several) never writes into the document. Message thread only. */
class SampleEditor : public EditorBase,
                     public SampleEditorServices,
                     public juce::ChangeListener
{
public:
    using InsertEffectButtonContainer = vxm::InsertEffectButtonContainer;

    explicit SampleEditor (Controller* controller);
    ~SampleEditor() override;

    void setupSliderPopups() override;
    /** Light or dark knob pictures. */
    void setLightKnobs (bool light);
    bool hasLightKnobs() const noexcept { return lightKnobs; }

    //==============================================================================
    // The waveform view
    void updateMarkers() override;
    void updateOverlay();
    /** Limits the view to the sample and hands it to the scroll bar, display and playhead. */
    void applyView();
    void zoomToMarkers();
    void setView (double start, double width);
    double getViewStart() const noexcept { return viewStart; }
    double getViewWidth() const noexcept { return viewWidth; }

    enum ZoomChoice
    {
        zoomFull = 1,
        zoomToMarkersChoice,
        zoomToStartMarker,
        zoomToEndMarker
    };
    /** The waveform's right-click menu. */
    static juce::PopupMenu buildZoomMenu();
    void applyZoomChoice (int choice);

    /** The pointer moves less than this far for a click rather than a drag-select. */
    static constexpr float dragSelectThreshold = 4.0f;
    /** Frames shown around a marker by the marker zooms. */
    static constexpr double markerZoomFrames = 900.0;
    static constexpr double minimumViewWidth = 0.01;

    //==============================================================================
    // Value texts, as the knob popups show them
    static juce::String loopLengthToText (double frames);
    static juce::String fractionToPercentText (double fraction);
    static juce::String fluxToText (double division);
    static juce::String gainToText (double decibels);
    static juce::String freeTimeToText (double milliseconds);

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    //==============================================================================
    int getDisplayedRow() const noexcept { return displayedRow; }
    int getControlsRow() const noexcept { return controlsRow; }
    bool areControlsShown() const noexcept { return controlsShown; }
    bool isStretchMode() const noexcept { return stretchMode; }
    bool isSelecting() const noexcept { return selecting; }
    /** The text over the waveform area when no single row is displayed, else empty. */
    juce::String getSelectionText() const;

    WaveformDisplay& getDisplay() noexcept { return display; }
    Marker& getStartMarker() noexcept { return startMarker; }
    Marker& getEndMarker() noexcept { return endMarker; }
    Dimmer& getStartDimmer() noexcept { return startDimmer; }
    Dimmer& getEndDimmer() noexcept { return endDimmer; }
    Overlay& getOverlay() noexcept { return overlay; }
    Playhead& getPlayhead() noexcept { return playhead; }
    WaveScrollBar& getScrollBar() noexcept { return scrollBar; }
    juce::Label& getErrorLabel() noexcept { return errorLabel; }
    XButton& getCloseButton() noexcept { return closeButton; }
    PreviewStep& getPreviewStep() noexcept { return previewStep; }
    FollowRuleDropdown& getFollowRuleDropdown() noexcept { return *followRule; }
    qlw::UIKit::HorizontalSwitch& getLoopSwitch() noexcept { return loopSwitch; }
    qlw::UIKit::HorizontalSwitch& getBpmSwitch() noexcept { return bpmSwitch; }
    qlw::UIKit::SmallKnob& getLoopLengthKnob() noexcept { return loopLength; }
    qlw::UIKit::SmallKnob& getCrossKnob() noexcept { return cross; }
    qlw::UIKit::SmallKnob& getSpeedKnob() noexcept { return speed; }
    qlw::UIKit::SmallKnob& getFluxKnob() noexcept { return flux; }
    qlw::UIKit::SmallKnob& getGainKnob() noexcept { return gain; }
    qlw::ScrubbableInput& getFreeTimeBox() noexcept { return freeTime; }
    PlayModeDropdown& getPlayModeDropdown() noexcept { return *playMode; }
    LengthDropdown& getLengthDropdown() noexcept { return *lengthDropdown; }
    TuneCell& getTuneCell() noexcept { return tuneCell; }
    BPMCell& getBpmCell() noexcept { return bpmCell; }
    InsertEffectButtonContainer& getInsertButtons() noexcept { return insertButtons; }

private:
    bool isWaveformEvent (const juce::MouseEvent& e) const;
    bool isMarkerEvent (const juce::MouseEvent& e) const;
    void showZoomMenu();
    void placeDimmers();
    void updateMarkerLimits();
    void setMarkersShown (bool shouldBeShown);
    void limitView();
    /** The scroll bar, display and playhead take the panel's view as it stands. */
    void handViewToChildren();
    void showDataOf (int row, const SampleRowData& record);
    void showGainOf (SampleListState& samples);
    void hideRowControls();
    void refreshLoopControls (const SampleRowData& record, bool several);
    float getFreeTimeValue() const;

    void placeRowControls();
    void setRowControlColours (juce::Colour normal, juce::Colour highlighted, juce::Colour disabled);
    /** Binds them to the displayed row (-1: the selection) and shows its values. */
    void bindRowControls (SampleListState& samples);
    void setRowControlsVisible (bool tune, bool bpmCell, bool insertButtons);
    void setFreeTimeValue (float milliseconds);

    Controller* controller;

    double viewStart = 0.0;
    double viewWidth = 1.0;
    int dragStartX = 0;
    int dragCurrentX = 0;
    bool selecting = false;
    double selectionStart = 0.0;
    double selectionEnd = 0.0;
    /** The row shown before its sample had loaded: zoom to its markers once it has. */
    bool zoomWhenReady = false;

    int displayedRow = -1;
    int displayedSampleId = 0;
    /** The row the length, play mode, tune, free-time, follow-rule and gain
        controls act on: the one selected row, or -1 while several are selected,
        when each acts on all of them. The waveform may still show another. */
    int controlsRow = -1;

    Marker startMarker;
    Dimmer startDimmer;
    Marker endMarker;
    Dimmer endDimmer;
    Overlay overlay;
    Playhead playhead;
    WaveformDisplay display;
    static constexpr const char* defaultErrorText = "Error loading sample";
    juce::Label errorLabel { "labelError", defaultErrorText };
    WaveScrollBar scrollBar;
    std::shared_ptr<AudioData> sampleData;
    XButton closeButton;
    PreviewStep previewStep;
    std::unique_ptr<FollowRuleDropdown> followRule;
    std::unique_ptr<PlayModeDropdown> playMode;
    std::unique_ptr<LengthDropdown> lengthDropdown;
    qlw::UIKit::HorizontalSwitch loopSwitch;
    qlw::UIKit::SmallKnob loopLength { false }, cross { false }, speed { false }, flux { false };
    qlw::UIKit::HorizontalSwitch bpmSwitch;
    BPMCell bpmCell;
    TuneCell tuneCell;
    qlw::UIKit::SmallKnob gain { false };
    qlw::ScrubbableInput freeTime { false, 0, false };
    InsertEffectButtonContainer insertButtons;

    // Places of the row controls, kept for the labels painted beside them.
    juce::Rectangle<int> lengthArea, playModeArea, tuneArea, bpmCellArea, followRuleArea, insertArea;

    bool stretchMode = false;
    bool controlsShown = false;
    bool lightKnobs = false;
    juce::SharedResourcePointer<SampleCache> sampleCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleEditor)
};
} // namespace vxm
