/*
 * Shows the selected sample's waveform and markers above its playback controls, and writes edits
 * back through the Controller. Notifications from the model and the sample cache lead to
 * changeListenerCallback, which loads the waveform, binds the controls and decides what is
 * visible. viewStart and viewWidth, as fractions of the sample's length, are the shared view;
 * zooming and scrolling change them, pass them to the children and then move the markers.
 * controlsRow is the one row being edited, or -1 for the selection. stretchMode must be current
 * before resized and paint, which both lay out by it.
 */
#include "ui/sample/SampleEditor.h"

#include "model/Controller.h"
#include "qlw/graphics/Contrast.h"
#include "qlw/laf/QLWLaF.h"
#include "qlw/uikit/SliderValuePopup.h"
#include "qlw/utility/Fonts.h"
#include "qlw/utility/QlwShared.h"
#include "qlw/utility/SignedText.h"
#include "ui/sample/LowestSelectedValue.h"
#include "ui/shell/EditorWindow.h"

#include <cmath>

namespace vxm
{
namespace
{
constexpr auto samplesList = SelectionModel::samples;

/** Stretching play modes: they loop grains, so the row's own looping is off the table. */
bool isStretchPlayMode (int mode) { return mode > 5; }

/** A pixel position from a fraction that may be far outside the view, kept in int range. */
int toPixel (double x)
{
    // Casting a double outside the int range is undefined, so it is limited first. With 1000
    // pixels showing 0.00001 of a sample, its far end lies at 100000000 and becomes 1000000.
    // Infinity and values that are not numbers become 0.
    return (int) juce::jlimit (-1.0e6, 1.0e6, std::isfinite (x) ? x : 0.0);
}
} // namespace

SampleEditor::SampleEditor (Controller* c)
    : controller (c),
      startMarker (true, c),
      endMarker (false, c),
      playhead (c),
      display (c),
      previewStep (c),
      bpmCell (c),
      tuneCell (c),
      insertButtons (c)
{
    errorLabel.setJustificationType (juce::Justification::centred);
    errorLabel.setInterceptsMouseClicks (false, false);

    closeButton.onClick = [this] { controller->closeEditor(); };
    // Passes the selected row if the button is active at the click, otherwise -1. The button then
    // takes its state back from the controller, so it shows what was really stored.
    previewStep.onClick = [this] {
        controller->setSamplePreviewStep (previewStep.isActive() ? controller->getSingleSelected (samplesList) : -1);
        previewStep.setActive (controller->getSamplePreviewStep() != -1);
    };

    followRule = std::make_unique<FollowRuleDropdown> (controller, &controller->getSampleListState(), 0);
    // Starts bound to the selection. Row and mode flags belong together, and
    // changeListenerCallback later switches them together.
    followRule->setRowId (-1);
    followRule->rowMode = false;
    followRule->listMode = false;
    followRule->selectionMode = true;
    playMode = std::make_unique<PlayModeDropdown> (controller);
    lengthDropdown = std::make_unique<LengthDropdown> (controller);

    loopSwitch.onClick = [this] { controller->setSelectedLoopEnabled (loopSwitch.getToggleState()); };

    configureKnob (loopLength, 100.0, 3000.0, 100.0, 27, 2, loopLengthToText);
    // Cross and speed hold fractions but show percentages: the speed range of 0.01 to 2.0 reads as
    // 1% to 200%.
    configureKnob (cross, 0.0, 0.5, 0.0, 19, 2, fractionToPercentText);
    configureKnob (speed, 0.01, 2.0, 1.0, 19, 2, fractionToPercentText);
    configureKnob (flux, 2.0, 200.0, 50.0, 31, 2, fluxToText);
    configureKnob (gain, -24.0, 6.0, 0.0, 21, 7, gainToText);
    // Only the gain knob has a home value to return to.
    for (auto* knob : { &loopLength, &cross, &speed, &flux })
        knob->setDoubleClickReturnValue (false, 0.0);

    // These callbacks write to the model at each change of value. Code that merely shows a row's
    // values on the knobs must therefore pass dontSendNotification, or displaying a row would also
    // edit it.
    loopLength.onValueChange = [this] { controller->setSelectedLoopLength ((int) loopLength.getValue()); };
    cross.onValueChange = [this] { controller->setSelectedLoopFade (cross.getValue()); };
    speed.onValueChange = [this] { controller->setSelectedSpeed (speed.getValue()); };
    flux.onValueChange = [this] { controller->setSelectedStretchDiv (flux.getValue()); };
    gain.onValueChange = [this] { controller->setSelectedGain (1, gain.getValue()); };

    // A snapshot in the middle of a drag would make undo land on a half-turned knob.
    for (auto* knob : { &loopLength, &cross, &speed, &flux, &gain })
    {
        knob->onMouseDown = [this] { controller->getUndo().suspended = true; };
        // Each suspension needs its release: a knob that sets the flag on press without clearing
        // it here would leave undo suspended after the drag. freeTime pairs its drag callbacks in
        // the same way.
        knob->onMouseUp = [this] { controller->getUndo().suspended = false; };
    }

    bpmSwitch.onClick = [this]
    {
        controller->setSelectedBpmEnabled (bpmSwitch.getToggleState());
        // The cell follows the switch at once, without waiting for bindRowControls to read the
        // flag back from the model.
        bpmCell.setEnabled (bpmSwitch.getToggleState());
    };
    insertButtons.assignClickHandlers();

    freeTime.setRange (5.0f, 2500.0f);
    freeTime.setDefaultValue (50.0f);
    freeTime.setInterval (1.0f);
    freeTime.setDragSensitivity (10.0f);
    // This callback and the next read controlsRow when called, so the box follows a new selection
    // without being set up again.
    freeTime.getValue = [this] { return getFreeTimeValue(); };
    freeTime.setValue = [this] (float ms) { setFreeTimeValue (ms); };
    // The number alone cannot show that rows differ, because getFreeTimeValue returns the
    // shortest: rows at 50 and 80 would read 50.00ms. The text therefore compares the selected
    // rows and shows Mult. when they disagree.
    freeTime.textFromValue = [this] (float ms)
    {
        const auto shared = controlsRow != -1
                            || selectedRowsShare (*controller, [this] (int row) { return controller->getFreeTime (row); });
        return shared ? freeTimeToText (ms) : juce::String ("Mult.");
    };
    freeTime.valueFromText = [] (const juce::String& text) { return text.getFloatValue(); };
    freeTime.refresh();
    freeTime.onDragStart = [this] { controller->getUndo().suspended = true; };
    freeTime.onDragEnd = [this] { controller->getUndo().suspended = false; };

    // Later children lie on top.
    addAndMakeVisible (display);
    // addChildComponent leaves a child hidden. This label waits for a sample that failed to load,
    // and the overlay below waits for a mouse press on the waveform.
    addChildComponent (errorLabel);
    addAndMakeVisible (startDimmer);
    addAndMakeVisible (startMarker);
    addAndMakeVisible (endDimmer);
    addAndMakeVisible (endMarker);
    addAndMakeVisible (scrollBar);
    addChildComponent (overlay);
    addAndMakeVisible (playhead);
    addAndMakeVisible (*followRule);
    addAndMakeVisible (*playMode);
    addAndMakeVisible (*lengthDropdown);
    addAndMakeVisible (closeButton);
    addAndMakeVisible (loopSwitch);
    for (auto* knob : { &loopLength, &cross, &speed, &flux })
        addAndMakeVisible (knob);
    addAndMakeVisible (tuneCell);
    addAndMakeVisible (insertButtons);
    addAndMakeVisible (bpmSwitch);
    addAndMakeVisible (bpmCell);
    addAndMakeVisible (gain);
    addAndMakeVisible (freeTime);
    addAndMakeVisible (previewStep);

    // The panel listens to the waveform and both markers, so the mouse methods below receive these
    // children's events too. Positions arrive in the child's coordinates, which is why they go
    // through getEventRelativeTo first.
    display.addMouseListener (this, false);
    startMarker.addMouseListener (this, false);
    endMarker.addMouseListener (this, false);
    controller->setSampleEditor (this);

    display.onGridDrawn = [this] (int mode) { setGridMode (mode); };
    // A moved marker takes its dimmer along and changes how far the other marker may go, so both
    // are renewed with each move.
    startMarker.onMove = [this] { placeDimmers(); updateMarkerLimits(); };
    endMarker.onMove = [this] { placeDimmers(); updateMarkerLimits(); };
    // The bar has already moved, so only the display and the playhead need the new start;
    // applyView would hand it back to the bar as well.
    scrollBar.onScroll = [this] (double start)
    {
        viewStart = start;
        display.setViewStart (start);
        playhead.setViewStart (start);
        updateMarkers();
    };

    // Registration comes last because changeListenerCallback uses the dropdowns, knobs and
    // callbacks set up above. A notification any earlier could meet null pointers.
    controller->addChangeListener (this);
    sampleCache->addChangeListener (this);
    controller->getSampleListState().addListenerAndNotify (this);
}

SampleEditor::~SampleEditor()
{
    // A ChangeBroadcaster keeps plain pointers to its listeners, so a notification after
    // destruction would call a dead panel. What the constructor registers as a listener is removed
    // here.
    controller->removeChangeListener (this);
    controller->getSampleListState().removeChangeListener (this);
    sampleCache->removeChangeListener (this);
    display.removeMouseListener (this);
    startMarker.removeMouseListener (this);
    endMarker.removeMouseListener (this);
}

void SampleEditor::setupSliderPopups()
{
    // The popups are given the panel's parent, which is null until the panel has been added to
    // one, so this has to be called after that.
    for (auto* knob : { &loopLength, &cross, &speed, &flux, &gain })
        qlw::UIKit::setPopupDisplayEnabled (*knob, true, true, getParentComponent(), 2000, 0, 0);
}

void SampleEditor::setLightKnobs (bool light)
{
    lightKnobs = light;
    for (auto* knob : { &loopLength, &cross, &speed, &flux, &gain })
    {
        knob->setLight (light);
        knob->repaint();
    }
}

//==============================================================================
juce::String SampleEditor::loopLengthToText (double frames)
{
    // Rounds to one decimal and then cuts that decimal off: 2999.96 reads as 3000 samples, whereas
    // 150.7 reads as 150.
    return juce::String (frames, 1).dropLastCharacters (2) + " samples";
}

juce::String SampleEditor::fractionToPercentText (double fraction)
{
    // Rounding before the cut hides binary error: 0.29 times 100 is just under 29, yet formats as
    // 29.0 and shows 29%. A plain cast to int would give 28.
    return juce::String (fraction * 100.0, 1).dropLastCharacters (2) + "%";
}

juce::String SampleEditor::fluxToText (double division)
{
    return juce::String (division, 1);
}

juce::String SampleEditor::gainToText (double decibels)
{
    return qlw::signedWithDecimals (decibels, 1, false) + "dB";
}

juce::String SampleEditor::freeTimeToText (double milliseconds)
{
    return juce::String (milliseconds, 2) + "ms";
}

float SampleEditor::getFreeTimeValue() const
{
    if (controlsRow != -1)
        return (float) controller->getFreeTime (controlsRow);

    // 10000 only starts the search and lies above the box's upper limit of 2500. Rows at 80, 50
    // and 120 give 50; without a multiple selection nothing lower is found, and row 0 supplies the
    // value.
    double shortest = 10000.0;
    if (controller->hasMultipleSelection (samplesList))
        for (auto row : controller->getSelection())
            shortest = std::min (shortest, controller->getFreeTime (row));

    return (float) (shortest < 10000.0 ? shortest : controller->getFreeTime (0));
}

void SampleEditor::setFreeTimeValue (float milliseconds)
{
    // Mirrors getFreeTimeValue: a bound row is written directly, while -1 goes through the
    // controller's call for the selection.
    if (controlsRow == -1)
        controller->setFreeTimeForSelectedOrAll (milliseconds);
    else
        controller->setFreeTime (controlsRow, milliseconds);
}

//==============================================================================
void SampleEditor::setView (double start, double width)
{
    viewStart = start;
    viewWidth = width;
    applyView();
}

// Keeps the width above 0 and at most 1, and the whole view inside the sample. The width comes
// first because the start's limit depends on it: start 0.9 with width 0.3 becomes 0.7. The negated
// comparisons also catch values that are not numbers, which a plain test for 0 or less would let
// through.
void SampleEditor::limitView()
{
    if (! (viewWidth > 0.0))
        viewWidth = 1.0;
    viewWidth = std::min (viewWidth, 1.0);

    if (! (viewStart >= 0.0))
        viewStart = 0.0;
    else if (viewStart + viewWidth > 1.0)
        viewStart = 1.0 - viewWidth;
}

void SampleEditor::applyView()
{
    // Limiting comes first so that the children and the markers work from the same corrected view.
    limitView();
    handViewToChildren();
    updateMarkers();
}

// Leaves the markers where they are, so callers run updateMarkers afterwards.
void SampleEditor::handViewToChildren()
{
    scrollBar.setViewStart (viewStart);
    scrollBar.setViewWidth (viewWidth);
    display.setViewStart (viewStart);
    display.setViewWidth (viewWidth);
    playhead.setViewStart (viewStart);
    playhead.setViewWidth (viewWidth);
}

void SampleEditor::zoomToMarkers()
{
    const auto record = controller->getSelectedSampleRow();
    const auto length = (double) record.sampleLengthFrames;

    if (length <= 0.0)
    {
        setView (0.0, 1.0);
        return;
    }

    // With 10000 frames and markers at 2000 and 7000, the view starts at 0.2 and is 0.5 wide.
    viewStart = (double) record.sampleStart / length;
    viewWidth = (double) (record.sampleEnd - record.sampleStart) / length;

    // Markers on one frame would leave nothing to show: look at the frames round them.
    if (! (viewWidth > 0.0))
    {
        // Centres a window of markerZoomFrames on the shared position. applyView then pushes it
        // back inside the sample near either end, and caps it at the whole length when the sample
        // is shorter than the window.
        viewWidth = markerZoomFrames / length;
        viewStart -= viewWidth / 2.0;
        applyView();
        return;
    }

    handViewToChildren();
    // The children hold the view limited to the sample; so does the panel.
    viewStart = display.getViewStart();
    viewWidth = display.getViewWidth();
    updateMarkers();
}

juce::PopupMenu SampleEditor::buildZoomMenu()
{
    juce::PopupMenu menu;
    menu.addItem (zoomFull, "Zoom full");
    menu.addItem (zoomToMarkersChoice, "Zoom to markers");
    menu.addItem (zoomToStartMarker, "Zoom to start marker");
    menu.addItem (zoomToEndMarker, "Zoom to end marker");
    return menu;
}

void SampleEditor::applyZoomChoice (int choice)
{
    const auto record = controller->getSelectedSampleRow();
    const auto length = (double) record.sampleLengthFrames;

    switch (choice)
    {
        case zoomFull:
            setView (0.0, 1.0);
            break;
        case zoomToMarkersChoice:
            zoomToMarkers();
            break;
        case zoomToStartMarker:
        case zoomToEndMarker:
        {
            // There is no length to divide by, so the view stays as it is. The full zoom above
            // needs no length and works regardless.
            if (length <= 0.0)
                return;
            const auto marker = (double) (choice == zoomToStartMarker ? record.sampleStart : record.sampleEnd);
            const auto width = markerZoomFrames / length;
            // Puts the marker in the middle: for a window 0.02 wide and a marker at 0.4, the view
            // starts at 0.39. Near the ends of the sample setView shifts the window, and the
            // marker lies off centre.
            setView (marker / length - width / 2.0, width);
            break;
        }
        default:
            break;
    }
}

void SampleEditor::showZoomMenu()
{
    // The choice arrives after this method has returned, possibly after the panel is deleted,
    // hence the SafePointer. A choice of 0 means the menu was dismissed.
    buildZoomMenu().showMenuAsync (qlw::Utils::popupOptionsForComponent (*this, getEditorWindow (*controller)),
                                   [safe = juce::Component::SafePointer<SampleEditor> (this)] (int choice)
                                   {
                                       if (safe != nullptr && choice != 0)
                                           safe->applyZoomChoice (choice);
                                   });
}

//==============================================================================
void SampleEditor::setMarkersShown (bool shouldBeShown)
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { &startMarker, &endMarker, &startDimmer, &endDimmer })
        c->setVisible (shouldBeShown);
}

void SampleEditor::placeDimmers()
{
    // The dimmers meet the marker lines, which lie 5 pixels into the 10 pixel wide markers. With
    // the start marker at x 95 and a dimmer 1000 wide, the dimmer goes to -895 and ends at 100.
    startDimmer.setTopLeftPosition (startMarker.getX() - startDimmer.getWidth() + 5, startMarker.getY());
    endDimmer.setTopLeftPosition (endMarker.getX() + 5, endMarker.getY());
}

void SampleEditor::updateMarkerLimits()
{
    // The marker lines stay at least 10 pixels apart while dragged.
    startMarker.limit = endMarker.getX() - 10;
    // The start marker is 10 pixels wide, so its right edge is its x plus 10, the mirror image of
    // the limit above.
    endMarker.limit = startMarker.getRight();
}

void SampleEditor::updateMarkers()
{
    const auto record = controller->getSelectedSampleRow();
    const auto length = (double) record.sampleLengthFrames;
    const double W = getWidth();

    // Nothing to place them on: a sample still loading, empty, or no single row.
    if (length <= 0.0 || ! display.hasWaveform() || ! (viewWidth > 0.0) || W <= 0.0)
    {
        setMarkersShown (false);
        return;
    }

    // After a failed load controlsShown is false, so placing the markers does not bring them back
    // over the error text.
    setMarkersShown (controlsShown);

    // With 10000 frames, a start at 4000, a view from 0.25 with width 0.5 and a panel of 1000
    // pixels: (4000 - 2500) / 10000 is 0.15, and 0.15 * 1000 / 0.5 puts the line at x 300.
    const double startFraction = ((double) record.sampleStart - viewStart * length) / length;
    const double endFraction = ((double) record.sampleEnd - viewStart * length) / length;
    const double startX = (W / viewWidth) * startFraction;
    const double endX = (W / viewWidth) * endFraction;

    // Half the marker's width is taken off so that its middle lies on the line: 300 gives 295.
    startMarker.setTopLeftPosition (toPixel (startX - 5.0), 0);
    endMarker.setTopLeftPosition (toPixel (endX - 5.0), 0);

    for (auto* marker : { &startMarker, &endMarker })
    {
        marker->viewStart = viewStart;
        marker->viewWidth = viewWidth;
    }

    updateMarkerLimits();
    placeDimmers();

    // A dimmer is only as wide as the panel, so one whose marker is far outside the view would
    // leave a gap. With 1000 pixels and the end marker's line at -300, it would cover up to 700
    // and leave 700 to 1000 bright; moved to the display's edge, it covers the whole view.
    if (scrollBar.isZoomed())
    {
        if (startDimmer.getRight() > display.getRight())
            startDimmer.setTopLeftPosition (display.getRight() - startDimmer.getWidth(), startDimmer.getY());
        if (endDimmer.getX() < display.getX())
            endDimmer.setTopLeftPosition (display.getX(), endDimmer.getY());
    }
}

void SampleEditor::updateOverlay()
{
    if (! (viewWidth > 0.0))
        return;

    // Reverses the mapping in mouseDrag: in a view from 0.25 with width 0.5 on 1000 pixels, a
    // selection from 0.35 to 0.55 covers x 200 to 600.
    const double k = display.getWidth() / viewWidth;
    const auto left = (selectionStart - viewStart) * k;
    const auto right = (selectionEnd - viewStart) * k;
    // While zoomed, the strip of the scroll bar at the bottom is left uncovered.
    const int height = display.getHeight() - (scrollBar.isZoomed() ? scrollBar.getHeight() : 0);
    overlay.setBounds (display.getX() + toPixel (left), display.getY(), toPixel (right - left), height);
}

//==============================================================================
bool SampleEditor::isWaveformEvent (const juce::MouseEvent& e) const
{
    // The panel also gets its own events, with itself as eventComponent. Those come from the
    // control area and must not start a selection.
    return e.eventComponent == &display;
}

bool SampleEditor::isMarkerEvent (const juce::MouseEvent& e) const
{
    return e.eventComponent == &startMarker || e.eventComponent == &endMarker;
}

void SampleEditor::mouseDown (const juce::MouseEvent& e)
{
    if (! isWaveformEvent (e))
        return;

    dragStartX = e.getEventRelativeTo (this).x;
    // Parked just left of the panel, so making it visible shows nothing until mouseDrag gives it
    // real bounds.
    overlay.setBounds (-1, 0, 1, 1);
    overlay.setVisible (true);
}

void SampleEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! isWaveformEvent (e) || ! e.mods.isLeftButtonDown() || getWidth() <= 0)
        return;

    // Stays set until mouseUp finishes the selection. Meanwhile resized uses it to rebuild the
    // overlay and paint to draw the band.
    selecting = true;
    dragCurrentX = e.getEventRelativeTo (this).x;
    // Sorted, so dragging left works like dragging right. With a view from 0.25, width 0.5 and
    // 1000 pixels, a drag from x 600 back to 200 selects 0.35 to 0.55.
    const auto lo = std::min (dragStartX, dragCurrentX), hi = std::max (dragStartX, dragCurrentX);
    selectionStart = viewStart + viewWidth * lo / getWidth();
    selectionEnd = viewStart + viewWidth * hi / getWidth();
    updateOverlay();
    repaint();
}

void SampleEditor::mouseUp (const juce::MouseEvent& e)
{
    if (! isWaveformEvent (e) && ! isMarkerEvent (e))
        return;

    // The zoom menu opens over the markers as well as the waveform; what follows is for the
    // waveform alone.
    if (e.mods.isRightButtonDown())
    {
        showZoomMenu();
        return;
    }

    if (! isWaveformEvent (e) || ! e.mods.isLeftButtonDown() || getWidth() <= 0)
        return;

    // A click, not a drag: the markers stay where they are.
    if (e.getEventRelativeTo (this).position.getDistanceFrom (e.getEventRelativeTo (this).mouseDownPosition) < dragSelectThreshold)
        return;

    const auto x = e.getEventRelativeTo (this).x;
    const auto lo = std::min (dragStartX, x), hi = std::max (dragStartX, x);
    // Both ends get the same snap setting, taken from Shift at the moment of release rather than
    // at the press.
    const bool snap = e.mods.isShiftDown();
    controller->setSelectedSampleStart (snap, viewStart + viewWidth * lo / getWidth());
    controller->setSelectedSampleEnd (snap, viewStart + viewWidth * hi / getWidth());
    updateMarkers();
    overlay.setVisible (false);
    selecting = false;
    repaint();
}

void SampleEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if ((! isWaveformEvent (e) && ! isMarkerEvent (e)) || getWidth() <= 0)
        return;

    // The stronger axis decides, so one wheel event either zooms or scrolls, and a slightly
    // slanted swipe does not do both.
    if (std::abs (wheel.deltaY) > std::abs (wheel.deltaX))
    {
        const float k = wheel.isSmooth ? 1.5f : 0.66f;
        // A delta of 0.2 from a stepped wheel gives 1 - 0.2 * 0.66 = 0.868, a narrower view. A
        // negative delta gives a factor above 1 and zooms out.
        const double factor = 1.0f - wheel.deltaY * k;
        const double oldWidth = viewWidth;
        const double newWidth = factor * oldWidth;
        // The pointer stays over the same part of the sample.
        const double anchor = e.getEventRelativeTo (this).position.x / (double) getWidth();
        viewWidth = juce::jlimit ((double) (float) minimumViewWidth, 1.0, newWidth);
        // With the pointer a quarter of the way across and the width going from 0.8 to 0.6, the
        // start moves by 0.25 * 0.2 = 0.05. The pointer was 0.2 past the old start and is 0.05 +
        // 0.15 past it now, the same place.
        viewStart = viewStart + anchor * (oldWidth - newWidth);
        limitView();
        display.setViewStart (viewStart);
        display.setViewWidth (viewWidth);
        playhead.setViewStart (viewStart);
        playhead.setViewWidth (viewWidth);
        scrollBar.setViewWidth (viewWidth);
    }
    else
    {
        // Scaled by the visible width, so a swipe covers the same share of the screen at each
        // zoom: a delta of 0.1 at width 0.2 moves the start by 0.02.
        viewStart = viewStart + viewWidth * wheel.deltaX;
        limitView();
        display.setViewStart (viewStart);
        playhead.setViewStart (viewStart);
    }

    scrollBar.setViewStart (viewStart);
    updateMarkers();
}

//==============================================================================
void SampleEditor::resized()
{
    const auto s = (double) controller->getUIScale();
    const auto g = 20.0 * s;
    const auto W = getWidth(), H = getHeight();
    const int half = (int) (H * 0.5);
    auto scaled = [s] (double v) { return (int) (v * s); };

    display.setBounds (0, 0, W, half);
    errorLabel.setBounds (0, 0, W, half);
    errorLabel.setFont (qlw::Fonts::regular (44.0f, (float) s));
    playhead.setBounds (0, 0, W, half);
    const int barHeight = (int) (half * 0.075);
    // The bar lies inside the lower edge of the display: a half of 300 pixels gives it a height of
    // 22 at y 278.
    scrollBar.setBounds (0, half - barHeight, W, barHeight);
    startMarker.setSize (10, half);
    endMarker.setSize (10, half);
    startDimmer.setSize (W, half);
    endDimmer.setSize (W, half);

    closeButton.setBounds ((int) (W - 20.0 * s), scaled (200), scaled (15), scaled (15));

    // First row: length, play mode, speed, tempo, tune, follow rule.
    double x = 200.0 * s, y = half + 40.0 * s;
    // The areas are kept in members because paint places the labels by them. x runs along the row:
    // at scale 1 the length covers 200 to 300 and the play mode 320 to 420.
    lengthArea = { (int) x, (int) y, scaled (100), scaled (30) };
    freeTime.setDrawingScale ((float) s);
    // The box stays at the origin and the transform does both scaling and placing. A position set
    // here would be multiplied by the scale as well.
    freeTime.setTopLeftPosition (0, 0);
    freeTime.setTransform (juce::AffineTransform::scale ((float) s).translated ((float) (x + 10.0 * s), (float) (y + 30.0 * s)));
    x += lengthArea.getWidth() + g;
    playModeArea = { (int) x, (int) y, scaled (100), scaled (30) };
    x += playModeArea.getWidth() + g;
    // The speed knob takes a slot only in stretch mode and moves what follows it by 80 pixels at
    // scale 1, a 60 pixel knob plus a 20 pixel gap. With the fallback tune position, the follow
    // rule goes from 565 to 645.
    if (stretchMode)
    {
        speed.setBounds ((int) x, (int) y, (int) (3 * g), (int) (3 * g));
        x += speed.getWidth() + g;
    }
    x += g;

    const auto bpm = layout->getPosition ("bpm_position", { 514, 315, 38, 23 });
    const auto bpmOffset = layout->getPosition ("bpm_control_offset", { -15, 24, 100, 100 });
    bpmSwitch.setBounds (scaled (bpm.getX()), scaled (bpm.getY()), scaled (bpm.getWidth()), scaled (bpm.getHeight()));
    // The cell's place is relative to the switch: with the fallback values, 514 - 15 = 499 and 315
    // + 24 = 339 before scaling.
    bpmCellArea = { scaled (bpm.getX() + bpmOffset.getX()), scaled (bpm.getY() + bpmOffset.getY()),
                    scaled (bpmOffset.getWidth()), scaled (bpmOffset.getHeight()) };

    const auto tune = layout->getPosition ("tune_control_position", { -10, 0, 65, 30 });
    tuneArea = { (int) (x + tune.getX() * s), (int) (y + tune.getY() * s), scaled (tune.getWidth()), scaled (tune.getHeight()) };
    x += tuneArea.getWidth() + g;
    x += g;
    followRuleArea = { (int) x, (int) y, scaled (200), scaled (30) };
    followRule->setBounds (followRuleArea);

    // Second row: looping and grain.
    x = 340.0 * s;
    y = half + 120.0 * s;
    const auto loop = layout->getPosition ("loop_enable_position", { -113, 17, 35, 23 });
    loopSwitch.setBounds ((int) (x + loop.getX() * s), (int) (y + loop.getY() * s), scaled (loop.getWidth()), scaled (loop.getHeight()));
    // The knobs run on from the switch. With the fallback position at scale 1 the switch ends at
    // 262, so the knobs start at 282, 362 and 442. Flux keeps its slot even while hidden, as it is
    // the last.
    x = loopSwitch.getRight() + g;
    for (auto* knob : { &loopLength, &cross, &flux })
    {
        knob->setBounds ((int) x, (int) y, (int) (3 * g), (int) (3 * g));
        x = knob->getRight() + g;
    }

    const auto insert = layout->getPosition ("insert_effect_position", { 629, 316, 350, 44 });
    insertArea = { scaled (insert.getX()), scaled (insert.getY()), scaled (insert.getWidth()), scaled (insert.getHeight()) };
    const auto preview = layout->getPosition ("preview_step_position", { 10, 195, -30, 10 });
    previewStep.setBounds (scaled (preview.getX()), scaled (preview.getY()), scaled (120), scaled (25));
    const auto gainPosition = layout->getPosition ("sample_gain", { 883, 229, 16, -14 });
    gain.setBounds (scaled (gainPosition.getX()), scaled (gainPosition.getY()), (int) (3 * g), (int) (3 * g));

    placeRowControls();
    // Has to follow the sizing above, because the markers are placed by the panel's width and the
    // dimmers by their own.
    updateMarkers();
    if (selecting)
        updateOverlay();
}

void SampleEditor::placeRowControls()
{
    lengthDropdown->setBounds (lengthArea);
    playMode->setBounds (playModeArea);
    tuneCell.setBounds (tuneArea);
    bpmCell.setBounds (bpmCellArea);
    insertButtons.setBounds (insertArea);
}

void SampleEditor::setRowControlColours (juce::Colour normal, juce::Colour highlighted, juce::Colour disabled)
{
    tuneCell.setColours (normal, highlighted, disabled);
    bpmCell.setColours (normal, highlighted, disabled);
}

void SampleEditor::bindRowControls (SampleListState& samples)
{
    // The row is bound before its value is set, because PlayModeDropdown does not repaint on a new
    // row but does on a new mode. The same order is kept for the length.
    lengthDropdown->setRowId (controlsRow);
    lengthDropdown->setLength (samples.getLength (controlsRow));
    lengthDropdown->setVisible (controlsShown);
    lengthDropdown->repaint();
    playMode->setRowId (controlsRow);
    playMode->setPlayMode (samples.getPlayMode (controlsRow));
    playMode->setVisible (controlsShown);
    tuneCell.setRowId (controlsRow);
    bpmCell.setRowId (controlsRow);
    bpmCell.setEnabled (samples.getBpmEnabled (controlsRow));
}

void SampleEditor::setRowControlsVisible (bool tune, bool tempoCell, bool insert)
{
    tuneCell.setVisible (tune);
    bpmCell.setVisible (tempoCell);
    insertButtons.setVisible (insert);
}

//==============================================================================
juce::String SampleEditor::getSelectionText() const
{
    // An empty result means that exactly one sample is selected, and paint relies on that to
    // choose between the drag band and the text.
    if (controller->hasMultipleSelection (samplesList))
        return "Multiple samples selected";
    if (! controller->hasSingleSelection (samplesList))
        return "No sample selected";
    return {};
}

void SampleEditor::paint (juce::Graphics& g)
{
    const auto s = (double) controller->getUIScale();
    const auto W = getWidth(), H = getHeight();
    const int half = (int) (0.5 * H);

    g.fillAll (layout->getColour ("ColourWaveformBG"));

    const auto& panel = getPanelImage (controller->getSkinName(), juce::String (W) + "x" + juce::String (half),
                                       [W, half] (int, int) { return juce::Point<int> (W, half); });
    if (panel.isValid())
        g.drawImageAt (panel, 0, half);
    g.setColour (layout->getColour ("ColourWaveformBG"));
    g.fillRect (0, half - 2, W, 2);

    // The skin's pictures are light under the heading; the plain panel is dark.
    const auto preview = layout->getPosition ("preview_step_position", { 10, 195, -30, 10 });
    const auto headingColour = juce::Colours::black.withAlpha (0.6f);
    g.setColour (panel.isValid() ? headingColour
                                 : qlw::readableTextColour (headingColour, layout->getColour ("ColourWaveformBG"))
                                       .withAlpha (0.6f));
    g.setFont (qlw::Fonts::regular (44.0f, (float) s));
    g.drawText ("Sample",
                juce::Rectangle<int> (0, half, (int) (W * 0.3), H - half)
                    .translated ((int) (preview.getWidth() * s), (int) (preview.getHeight() * s)),
                juce::Justification::centred, true);

    const auto white = layout->getColour ("ColourWhite");
    const auto selectionText = getSelectionText();

    if (selectionText.isEmpty())
    {
        if (selecting)
        {
            const auto lo = std::min (dragStartX, dragCurrentX), hi = std::max (dragStartX, dragCurrentX);
            g.setColour (layout->getColour ("ColourWaveform").darker (0.4f));
            g.fillRect (lo, 0, hi - lo, half);
        }
    }
    else
    {
        g.setColour (white);
        g.setFont (qlw::Fonts::regular (23.0f, (float) s));
        g.drawText (selectionText, juce::Rectangle<int> (0, (int) (1.125 * half), W, half), juce::Justification::centred, true);

        // Compares with the literal from getSelectionText, so the two strings must be changed
        // together. A multiple selection goes on to draw its labels.
        if (selectionText == "No sample selected")
            return;
    }

    if (! controlsShown)
        return;

    const bool several = controller->hasMultipleSelection (samplesList);
    g.setFont (qlw::Fonts::regular (18.0f, (float) s));
    auto label = [&] (const juce::String& text, juce::Point<int> at, float opacity = 1.0f)
    {
        g.setColour (white.withMultipliedAlpha (opacity));
        g.drawText (text, juce::Rectangle<int> (at.x, at.y, 100, 30), juce::Justification::topLeft, false);
    };
    // One layout rectangle carries two offsets: x and y hold the first, width and height the
    // second. sample_gain uses this too, with the knob's position in x and y and its label's
    // offset in the rest.
    auto offset = [&] (const char* key, bool second)
    {
        const auto r = layout->getPosition (key, {});
        return second ? juce::Point<int> ((int) (r.getWidth() * s), (int) (r.getHeight() * s))
                      : juce::Point<int> ((int) (r.getX() * s), (int) (r.getY() * s));
    };
    // Used for the gain and loop labels only; the other labels keep full strength in stretch mode.
    const float dimmed = stretchMode ? 0.6f : 1.0f;

    label ("Length", lengthArea.getPosition() + offset ("length_playmode_label_offset", false));
    label ("Play mode", playModeArea.getPosition() + offset ("length_playmode_label_offset", true));
    if (stretchMode)
        label ("Speed", speed.getPosition() - offset ("speed_follow_rule_label_offset", false));
    // Subtracted, like the speed label's offset above, so a positive skin value moves the label up
    // and left. The other offsets are added.
    label ("Follow rule", followRuleArea.getPosition() - offset ("speed_follow_rule_label_offset", true));
    label ("Tune", tuneArea.getPosition() + offset ("tune_loop_label_offset", false));
    if (! several)
    {
        const auto bpmLabel = layout->getPosition ("bpm_label", { 518, 293, 100, 100 });
        label ("BPM", { (int) (bpmLabel.getX() * s), (int) (bpmLabel.getY() * s) });
    }
    label ("Gain", gain.getPosition() + offset ("sample_gain", true), dimmed);
    // refreshLoopControls shows or hides the switch, loop length and cross together, so the switch
    // can answer for all three labels.
    if (loopSwitch.isVisible())
    {
        label ("Loop", loopSwitch.getPosition() + offset ("tune_loop_label_offset", true), dimmed);
        label ("Length", loopLength.getPosition() + offset ("length_cross_label_offset", false));
        label ("Cross %", cross.getPosition() + offset ("length_cross_label_offset", true));
    }
    if (stretchMode)
        label ("Flux", flux.getPosition() + offset ("flux_label_offset", false));
    if (insertButtons.isVisible())
    {
        const auto insertLabel = layout->getPosition ("insert_label_position", { 574, 329, 100, 100 });
        label ("Insert", { (int) (insertLabel.getX() * s), (int) (insertLabel.getY() * s) });
    }
}

void SampleEditor::visibilityChanged()
{
    // Hidden, the panel skipped its refreshes: catch up when it shows again.
    if (isVisible())
        changeListenerCallback (nullptr);
    // Hiding a parent does not call visibilityChanged on its children, so the playhead has to be
    // told to check its parents again.
    playhead.updateTimer();
}

//==============================================================================
void SampleEditor::showGainOf (SampleListState& samples)
{
    // Several rows that differ show the knob at its centre, dimmed, until a
    // turn gives them all one gain.
    bool shared = true;
    double value = controlsRow != -1 ? samples.getGain (controlsRow) : 0.0;
    if (controlsRow == -1)
    {
        // A copy: reading must not see the selection change under it.
        const auto selected = controller->getSelection();
        // Comparing each row with the first is enough to find a difference: gains of -3, -3 and 0
        // clear shared at the third row, and the knob then shows 0 at half opacity.
        bool first = true;
        for (const int row : selected)
        {
            const auto rowGain = samples.getGain (row);
            if (first)
                value = rowGain;
            else if (! juce::approximatelyEqual (rowGain, value))
                shared = false;
            first = false;
        }
    }

    gain.setValue (shared ? value : 0.0, juce::dontSendNotification);
    gain.setAlpha (shared ? 1.0f : 0.5f);
}

void SampleEditor::hideRowControls()
{
    // The close button is left out of the list, so the panel can still be closed with nothing
    // selected.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &previewStep, &display, &playhead, &startMarker, &endMarker, &startDimmer, &endDimmer, &scrollBar,
             followRule.get(), playMode.get(), lengthDropdown.get(), &speed, &loopSwitch, &loopLength, &cross, &flux, &gain, &bpmSwitch, &freeTime,
             &errorLabel, &overlay })
        c->setVisible (false);
    setRowControlsVisible (false, false, false);
}

void SampleEditor::showDataOf (int row, const SampleRowData& record)
{
    sampleData = sampleCache->getAudioData (record.sampleId);
    display.setAudioData (sampleData);
    playhead.setAudioData (sampleData);
    displayedRow = row;
    displayedSampleId = record.sampleId;
    // The playhead compares this with the row id carried by each note, so it needs the row's id
    // and not its position in the list.
    playhead.setRowId (controller->getSampleListState().getRowId (row));
    viewStart = 0.0;
    viewWidth = 1.0;
    // A sample still loading has no length to zoom by yet.
    zoomWhenReady = ! display.hasWaveform();
    // Without a length this falls back to the full view. zoomWhenReady makes
    // changeListenerCallback repeat the zoom once the waveform is there.
    zoomToMarkers();
}

void SampleEditor::refreshLoopControls (const SampleRowData& record, bool several)
{
    auto& samples = controller->getSampleListState();

    loopSwitch.setVisible (! several && controlsShown);
    loopLength.setVisible (! several && controlsShown);
    cross.setVisible (! several && controlsShown);
    bpmSwitch.setVisible (! several && controlsShown);

    if (stretchMode)
    {
        // Grains loop by themselves: looping shows on and locked, the row's own flag untouched.
        loopSwitch.setEnabled (false);
        loopSwitch.setToggleState (true, juce::dontSendNotification);
        flux.setVisible (controlsShown);
        flux.setValue (record.stretchDiv, juce::dontSendNotification);
    }
    else
    {
        loopSwitch.setEnabled (true);
        loopSwitch.setToggleState (samples.getLoopEnabled (displayedRow), juce::dontSendNotification);
        flux.setVisible (false);
    }

    const auto end = (double) std::min (record.sampleEnd, record.sampleLengthFrames);
    // A loop can be no longer than the marked part: 4000 frames are capped at 3000. For 50 frames
    // the maximum becomes 100.1, because a slider's upper end must stay above its lower end of
    // 100.
    const auto maximum = juce::jlimit (100.1, 3000.0, end - (double) record.sampleStart);
    loopLength.setRange (100.0, maximum, 0.0);
    loopLength.setValue (samples.getLoopLength (displayedRow), juce::dontSendNotification);
    cross.setValue (samples.getLoopFade (displayedRow), juce::dontSendNotification);
    // Modes 3 and 5 are the unstretched ping-pong and ping-pong legato loops; cross cannot be
    // turned for them.
    cross.setEnabled (record.playMode != 3 && record.playMode != 5);
}

void SampleEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (! isVisible())
        return;

    auto& samples = controller->getSampleListState();
    const auto white = layout->getColour ("ColourWhite");
    // A value that does not apply (the tempo under a switched-off BPM) is
    // dimmed, yet still reads: it is the only place it shows.
    const auto dimmed = layout->getColour ("ColourWaveformBG").overlaidWith (white.withAlpha (0.7f));
    setRowControlColours (white, white.brighter (0.4f), dimmed);
    // Why a sample failed is read, not glanced at: its red is lightened to
    // reach 4.5:1 on the display, with room for the strokes' soft edges.
    const auto underReason = juce::Colours::black.overlaidWith (layout->getColour ("ColourWaveformBG"));
    errorLabel.setColour (juce::Label::textColourId, qlw::readableTint (qlw::Colours::red, underReason, 5.0));

    const bool single = controller->hasSingleSelection (samplesList);
    const bool several = controller->hasMultipleSelection (samplesList);

    if (! single && ! several)
    {
        // Forgetting the shown row makes the next single selection count as another sample, so its
        // waveform is loaded again even if it is the same row.
        displayedRow = -1;
        controlsRow = -1;
        controlsShown = false;
        hideRowControls();
        controller->hideInsertPanel();
        resized();
        repaint();
        return;
    }

    const auto record = controller->getSelectedSampleRow();
    errorLabel.setVisible (single && record.loadError);

    // A file refused for a reason the user can act on (too many channels, the
    // memory cap) says so; any other failure keeps the plain message.
    if (single && record.loadError)
    {
        const auto reason = sampleCache->getFailureMessage (record.sampleId);
        errorLabel.setText (reason.isNotEmpty() ? reason : defaultErrorText, juce::dontSendNotification);
    }
    controlsShown = ! (single && record.loadError) || several;

    const int selectedRow = controller->getSingleSelected (samplesList);
    // Another row, or the same row pointed at another file.
    const bool otherSample = displayedRow != selectedRow || displayedSampleId != record.sampleId;
    // A sample the cache does not hold yet leaves displayedRow and displayedSampleId as they were,
    // so a later notification, such as one from the cache, tries again.
    if (single && otherSample && controlsShown && sampleCache->contains (record.sampleId))
        showDataOf (selectedRow, record);
    else if (zoomWhenReady && display.updateReadiness())
    {
        // Cleared so that the delayed zoom happens once; later notifications must not undo a view
        // the user has chosen since.
        zoomWhenReady = false;
        zoomToMarkers();
    }
    display.refreshGrid();
    playhead.updateTimer();
    // Assigned before the controls below are bound, as they take it as their row; -1 makes them
    // work on the whole selection.
    controlsRow = several ? -1 : selectedRow;

    previewStep.setVisible (controlsShown);
    previewStep.setActive (controller->getSamplePreviewStep() != -1);
    previewStep.setCanPin (controller->hasSingleSelection (samplesList));
    for (juce::Component* c : std::initializer_list<juce::Component*> { &display, &playhead })
        c->setVisible (controlsShown);

    followRule->setRowId (controlsRow);
    // The two modes exclude each other, so they are switched together whenever the row changes.
    followRule->selectionMode = controlsRow == -1;
    followRule->rowMode = controlsRow != -1;
    followRule->setFollowRule (samples.getFollowRule (controlsRow));
    followRule->setVisible (controlsShown);

    // The box belongs to the length the length dropdown shows: with several
    // rows, while they all have the free length.
    const bool freeLength = controlsRow != -1 ? samples.getLength (controlsRow) == 0
                                              : controller->selectedShareLength() && controller->getSelectedLength() == 0;
    freeTime.setVisible (controlsShown && freeLength);
    // Follows the assignment of controlsRow, because the box's callbacks read that member to find
    // the value and text.
    freeTime.refresh();

    // Taken before refreshLoopControls and resized run, because the first picks the loop or grain
    // controls by it and the second makes room for the speed knob.
    stretchMode = isStretchPlayMode (record.playMode);
    bindRowControls (samples);
    bpmSwitch.setToggleState (samples.getBpmEnabled (controlsRow), juce::dontSendNotification);

    speed.setVisible (stretchMode && controlsShown);
    speed.setValue (record.speed, juce::dontSendNotification);
    gain.setVisible (controlsShown);
    showGainOf (samples);
    scrollBar.setVisible (controlsShown);

    // One row is selected but no sample has been shown for it, so there is no row to read loop
    // settings from or to fill the insert panel with.
    if (displayedRow == -1 && ! several)
    {
        for (juce::Component* c : std::initializer_list<juce::Component*> { &loopSwitch, &loopLength, &cross, &flux, &bpmSwitch })
            c->setVisible (false);
        setRowControlsVisible (false, false, false);
        controller->hideInsertPanel();
    }
    else
    {
        // Tune also works on several rows at once, whereas tempo and inserts are offered for a
        // single row only.
        setRowControlsVisible (controlsShown, ! several && controlsShown, ! several && controlsShown);
        // A row whose sample failed shows no controls, nor the insert panel of the row shown before it.
        if (several || ! controlsShown)
            controller->hideInsertPanel();
        else
            controller->updateInsertPanel (displayedRow);
        refreshLoopControls (record, several);
    }

    // The layout depends on stretchMode, which may have changed above without any change in size,
    // so it is redone by hand. This places the markers again too.
    resized();
    repaint();
    // updateMarkers, run from resized, returns before setting the limits when it has nothing to
    // place, so they are renewed here in that case as well.
    updateMarkerLimits();
}
} // namespace vxm
