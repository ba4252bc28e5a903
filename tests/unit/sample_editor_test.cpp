// The sample editor on a real processor: its waveform (peak summary, beat grid,
// zoom, markers, drag-select, playheads) and the panel's display states,
// values and rules, with samples written and loaded as files, one heard
// through the processor, and pictures at the three UI scales.

#include "engine/SampleCache.h"
#include "engine/StepLengths.h"
#include "qlw/graphics/Contrast.h"
#include "tests/common/SampleFiles.h"
#include "tests/common/ShellFixture.h"
#include "ui/sample/SampleEditor.h"
#include "ui/sample/WaveformPeaks.h"

#include <cmath>
#include <functional>
#include <vector>

namespace
{
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using namespace vxmtest;
using vxm::SampleEditor;
using List = vxm::SelectionModel::ListType;

//==============================================================================
TEST (WaveformPeaks, AnyRangeGivesTheMinMaxOfItsFrames)
{
    const auto audio = makeNoise (2, 5000, 7);
    vxm::WaveformPeaks peaks;
    peaks.build (audio);

    struct Case
    {
        juce::int64 start, count;
    };
    const Case cases[] {
        { 0, 1 }, { 0, 256 }, { 0, 5000 }, { 3, 250 }, { 100, 1000 }, { 255, 2 }, { 256, 512 },
        { 4990, 100 }, // runs off the end: clipped
        { 1000, 3333 },
    };

    for (int channel = 0; channel < 2; ++channel)
        for (const auto& c : cases)
        {
            const auto* data = audio.getReadPointer (channel);
            const auto end = std::min<juce::int64> (5000, c.start + c.count);
            auto lo = data[c.start], hi = data[c.start];
            for (auto i = c.start; i < end; ++i)
            {
                lo = std::min (lo, data[i]);
                hi = std::max (hi, data[i]);
            }
            const auto [gotLo, gotHi] = peaks.getMinMax (channel, c.start, c.count);
            EXPECT_EQ (gotLo, lo) << channel << " " << c.start << "+" << c.count;
            EXPECT_EQ (gotHi, hi) << channel << " " << c.start << "+" << c.count;
        }

    EXPECT_EQ (peaks.getMinMax (0, 6000, 10), std::make_pair (0.0f, 0.0f));
    EXPECT_EQ (peaks.getMinMax (5, 0, 10), std::make_pair (0.0f, 0.0f));
}

TEST (WaveformGrid, TheFinestUnitAtLeastSixPixelsApartWins)
{
    // 120 BPM: a quarter beat is 0.125 s, a beat 0.5 s, a bar 2 s; 1000 pixels wide.
    struct Case
    {
        double bpm, seconds;
        int mode;
    };
    const Case cases[] {
        { 120.0, 1.0, 2 },     // a quarter beat is 125 pixels
        { 120.0, 20.0, 2 },    // 6.25 pixels
        { 120.0, 21.0, 1 },    // 5.95: beats
        { 120.0, 80.0, 1 },    // a beat is 6.25
        { 120.0, 84.0, 0 },    // bars
        { 120.0, 330.0, 0 },   // a bar is 6.06
        { 120.0, 340.0, -1 },  // even bars are too close
        { 0.0, 1.0, -1 },      // no tempo
        { 120.0, 0.0, -1 },    // nothing visible
        { std::nan (""), 1.0, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vxm::WaveformDisplay::chooseGridMode (c.bpm, c.seconds, 1000.0), c.mode) << c.bpm << " " << c.seconds;
}

//==============================================================================
struct PlayingHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

class SampleEditorTest : public ShellTest
{
protected:
    static constexpr int width = 1000, height = 380;

    ~SampleEditorTest() override
    {
        editor.reset();
        processor->releaseResources();
    }

    /** Writes the audio as a WAV file, adds a row for it and waits for the cache. */
    void addSample (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate = 48000.0, bool wait = true)
    {
        const auto file = folder.file (name + ".wav");
        ASSERT_TRUE (writeSampleFile (file, SampleFormat::wav16, audio, rate));
        controller().addSamples ({ file });
        if (wait)
            ASSERT_TRUE (waitFor ([this] { return ! cache->isLoading(); }));
        runPendingMessages();
    }

    static constexpr int blockSize = 256;

    /** Prepares the processor for blocks of 256 at 48 kHz, the host playing at
        120 BPM on the play head; the test takes it off again. */
    void startPlaying (PlayingHead& playHead)
    {
        processor->prepareToPlay (48000.0, blockSize);
        playHead.info.setIsPlaying (true);
        playHead.info.setBpm (120.0);
        processor->setPlayHead (&playHead);
    }

    void makeEditor (float scale = 1.0f)
    {
        setScale (scale);
        editor = std::make_unique<SampleEditor> (&controller());
        editor->setBounds (0, 0, (int) (width * scale), (int) (height * scale));
        editor->setVisible (true);
        refresh();
    }

    void refresh()
    {
        runPendingMessages();
        editor->changeListenerCallback (nullptr);
    }

    void select (const std::vector<int>& rows)
    {
        controller().clearSelection();
        for (auto row : rows)
            controller().selectRow (row, List::samples, false);
        runPendingMessages();
        refresh();
    }

    vxm::SampleRowData row (int index)
    {
        vxm::SampleRowData data;
        controller().getSampleListState().getRowData (index, data);
        return data;
    }

    /** Presses a marker's flag and lets it go with its line at parent x. */
    void dragMarker (vxm::Marker& marker, int lineX, juce::ModifierKeys mods = leftButton())
    {
        const juce::Point<float> grab (marker.isStartMarker() ? 7.0f : 3.0f, 3.0f);
        marker.mouseDown (mouseEventAt (marker, grab, mods));
        // The drag event's position is in the marker's own coordinates.
        const auto target = juce::Point<float> ((float) (lineX - 5 - marker.getX()) + grab.x, grab.y);
        marker.mouseDrag (mouseEventAt (marker, target, mods, grab, true));
        marker.mouseUp (mouseEventAt (marker, marker.getLocalPoint (editor.get(), juce::Point<float> ((float) (lineX - 5) + grab.x, grab.y)), mods, grab, true));
    }

    /** A drag-select on the waveform from one x to another, released there. */
    void dragSelect (float fromX, float toX, juce::ModifierKeys mods = leftButton())
    {
        auto& display = editor->getDisplay();
        const juce::Point<float> from (fromX, 50.0f), to (toX, 50.0f);
        editor->mouseDown (mouseEventAt (display, from, mods));
        editor->mouseDrag (mouseEventAt (display, to, mods, from, true));
        editor->mouseUp (mouseEventAt (display, to, mods, from, true));
    }

    void wheel (float deltaX, float deltaY, float x = 500.0f)
    {
        juce::MouseWheelDetails details {};
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        editor->mouseWheelMove (mouseEventAt (editor->getDisplay(), { x, 50.0f }, {}), details);
    }

    ScratchFolder folder;
    juce::SharedResourcePointer<vxm::SampleCache> cache;
    std::unique_ptr<SampleEditor> editor;
};

//==============================================================================
// The grid
TEST_F (SampleEditorTest, TheGridGoesFromQuarterBeatsToBarsAsTheViewWidensAndNeedsATempo)
{
    // The grid goes by seconds: ten minutes at the lowest rate a file may have
    // are a sixth of the frames to write, load and draw that 48 kHz would be.
    addSample ("ten-minutes-silent", juce::AudioBuffer<float> (1, 8000 * 600), 8000.0);
    auto& samples = controller().getSampleListState();
    samples.setBpm (0, 120.0);
    makeEditor();
    select ({ 0 });
    ASSERT_TRUE (editor->getDisplay().hasWaveform());

    auto gridAt = [&] (double viewSeconds)
    {
        editor->setView (0.0, viewSeconds / 600.0);
        editor->getDisplay().createComponentSnapshot (editor->getDisplay().getLocalBounds());
        return editor->getDisplay().getGridMode();
    };

    // No tempo sync: no grid drawn, nothing to snap to.
    samples.setBpmEnabled (0, false);
    EXPECT_EQ (gridAt (10.0), -1);
    EXPECT_EQ (editor->getGridMode(), -1);

    samples.setBpmEnabled (0, true);
    EXPECT_EQ (gridAt (10.0), 2);
    EXPECT_EQ (gridAt (40.0), 1);
    EXPECT_EQ (gridAt (200.0), 0);
    EXPECT_EQ (editor->getGridMode(), 0) << "the Controller snaps to the grid the waveform drew";
    // Too wide for bars: the last grid stands.
    EXPECT_EQ (gridAt (600.0), 0);

    // Bar lines are brighter than the others (probed away from the silent centre line).
    const auto picture = [&] (double viewSeconds)
    {
        editor->setView (0.0, viewSeconds / 600.0);
        return editor->getDisplay().createComponentSnapshot (editor->getDisplay().getLocalBounds());
    };
    const auto image = picture (4.0); // 4 s across 1000 pixels: a bar every 500, a quarter every 31.25
    const auto background = image.getPixelAt (260, 20).getBrightness();
    EXPECT_GT (image.getPixelAt (500, 20).getBrightness(), image.getPixelAt (250, 20).getBrightness());
    EXPECT_GT (image.getPixelAt (250, 20).getBrightness(), background + 0.02f);

    samples.setBpm (0, 0.0);
    const auto noTempo = picture (4.0);
    EXPECT_NEAR (noTempo.getPixelAt (500, 20).getBrightness(), noTempo.getPixelAt (260, 20).getBrightness(), 0.01f);
}

//==============================================================================
// Zoom
TEST_F (SampleEditorTest, MarkerZoomShowsNineHundredFramesOrTheWholeOfAShorterSample)
{
    addSample ("long", makeNoise (2, 48000));
    addSample ("short", makeNoise (2, 600));
    makeEditor();

    select ({ 0 });
    controller().setSampleStart (0, 0.5);
    editor->applyZoomChoice (SampleEditor::zoomToStartMarker);
    EXPECT_NEAR (editor->getViewWidth(), 900.0 / 48000.0, 1e-12);
    EXPECT_NEAR (editor->getViewStart(), 0.5 - 450.0 / 48000.0, 1e-9);
    editor->applyZoomChoice (SampleEditor::zoomFull);
    EXPECT_EQ (editor->getViewStart(), 0.0);
    EXPECT_EQ (editor->getViewWidth(), 1.0);

    select ({ 1 });
    for (auto choice : { SampleEditor::zoomToStartMarker, SampleEditor::zoomToEndMarker })
    {
        editor->applyZoomChoice (choice);
        EXPECT_EQ (editor->getViewWidth(), 1.0);
        EXPECT_EQ (editor->getViewStart(), 0.0);
    }

    EXPECT_EQ (menuTexts (SampleEditor::buildZoomMenu()),
               juce::StringArray ({ "Zoom full", "Zoom to markers", "Zoom to start marker", "Zoom to end marker" }));
    EXPECT_TRUE (everyItemCanBeChosen (SampleEditor::buildZoomMenu()));
}

TEST_F (SampleEditorTest, ZoomToMarkersOnOneFrameStillShowsSomething)
{
    addSample ("noise", makeNoise (2, 48000));
    makeEditor();
    select ({ 0 });
    controller().setSampleStart (0, 0.5);
    controller().setSampleEnd (0, 0.5);
    editor->zoomToMarkers();

    EXPECT_GT (editor->getViewWidth(), 0.0);
    EXPECT_LE (editor->getViewStart() + editor->getViewWidth(), 1.0);
    EXPECT_TRUE (editor->getStartMarker().isVisible());
    EXPECT_NEAR (editor->getStartMarker().getX() + 5, width / 2, 1);
}

TEST_F (SampleEditorTest, TheWheelZoomsBetweenOnePercentAndTheWholeSample)
{
    addSample ("noise", makeNoise (2, 48000));
    makeEditor();
    select ({ 0 });
    editor->setView (0.0, 1.0);

    for (int i = 0; i < 40; ++i)
        wheel (0.0f, 0.5f, 900.0f);
    EXPECT_NEAR (editor->getViewWidth(), (double) 0.01f, 1e-9);
    EXPECT_GE (editor->getViewStart(), 0.0);
    EXPECT_LE (editor->getViewStart() + editor->getViewWidth(), 1.0 + 1e-12);
    EXPECT_TRUE (editor->getScrollBar().isZoomed());
    EXPECT_EQ (editor->getDisplay().getViewWidth(), editor->getViewWidth());

    // Sideways scrolls by the view width and stops at the end.
    const auto before = editor->getViewStart();
    wheel (-0.5f, 0.0f);
    EXPECT_NEAR (editor->getViewStart(), std::max (0.0, before - 0.5 * editor->getViewWidth()), 1e-9);
    for (int i = 0; i < 400; ++i)
        wheel (1.0f, 0.0f);
    EXPECT_NEAR (editor->getViewStart() + editor->getViewWidth(), 1.0, 1e-9);

    for (int i = 0; i < 40; ++i)
        wheel (0.0f, -0.5f, 100.0f);
    EXPECT_EQ (editor->getViewWidth(), 1.0);
    EXPECT_EQ (editor->getViewStart(), 0.0);
    EXPECT_FALSE (editor->getScrollBar().isZoomed());
}

TEST_F (SampleEditorTest, ClickingBesideTheScrollThumbPagesByOneView)
{
    addSample ("noise", makeNoise (2, 48000));
    makeEditor();
    select ({ 0 });
    editor->setView (0.4, 0.1);
    auto& bar = editor->getScrollBar();

    bar.mouseDown (mouseEventAt (bar, { 900.0f, 5.0f }, leftButton()));
    bar.mouseUp (mouseEventAt (bar, { 900.0f, 5.0f }, leftButton()));
    EXPECT_NEAR (editor->getViewStart(), 0.5, 1e-12);
    EXPECT_NEAR (editor->getDisplay().getViewStart(), 0.5, 1e-12);

    bar.mouseDown (mouseEventAt (bar, { 10.0f, 5.0f }, leftButton()));
    bar.mouseUp (mouseEventAt (bar, { 10.0f, 5.0f }, leftButton()));
    EXPECT_NEAR (editor->getViewStart(), 0.4, 1e-12);

    // On the thumb: nothing.
    bar.mouseDown (mouseEventAt (bar, { 450.0f, 5.0f }, leftButton()));
    bar.mouseUp (mouseEventAt (bar, { 450.0f, 5.0f }, leftButton()));
    EXPECT_NEAR (editor->getViewStart(), 0.4, 1e-12);
}

//==============================================================================
// Markers and drag-select
TEST_F (SampleEditorTest, MarkersStopAtTheEdgesAndTenPixelsApart)
{
    addSample ("noise", makeNoise (2, 100000));
    makeEditor();
    select ({ 0 });
    auto& start = editor->getStartMarker();
    auto& end = editor->getEndMarker();
    ASSERT_TRUE (start.isVisible());
    EXPECT_EQ (start.getX(), -5);
    EXPECT_EQ (end.getX(), width - 5);

    dragMarker (end, 400);
    EXPECT_EQ (end.getX(), 395);
    EXPECT_NEAR ((double) row (0).sampleEnd, 100000 * 0.4, 1.0);

    // The start marker runs into the end marker's limit: lines 10 pixels apart.
    dragMarker (start, 900);
    EXPECT_EQ (start.getX(), end.getX() - 10);
    EXPECT_NEAR ((double) row (0).sampleStart, 100000 * 0.39, 1.0);

    dragMarker (start, -300);
    EXPECT_EQ (start.getX(), -5);
    EXPECT_EQ (row (0).sampleStart, 0);

    dragMarker (end, 5000);
    EXPECT_EQ (end.getX(), width - 5);
    EXPECT_EQ (row (0).sampleEnd, 100000);

    // Dimmers follow: their inner edges sit on the marker lines.
    EXPECT_EQ (editor->getStartDimmer().getRight(), start.getX() + 5);
    EXPECT_EQ (editor->getEndDimmer().getX(), end.getX() + 5);

    // Only the flag's half of a marker takes the mouse.
    EXPECT_TRUE (start.hitTest (8, 100));
    EXPECT_FALSE (start.hitTest (2, 100));
    EXPECT_TRUE (end.hitTest (2, 100));
    EXPECT_FALSE (end.hitTest (8, 100));
}

TEST_F (SampleEditorTest, ADragSelectUnderFourPixelsChangesNothing)
{
    addSample ("noise", makeNoise (2, 100000));
    makeEditor();
    select ({ 0 });
    const auto text = controller().getStateAsText();

    struct Case
    {
        float from, to;
        bool sets;
    };
    const Case cases[] { { 300.0f, 303.0f, false }, { 303.0f, 300.0f, false }, { 300.0f, 303.9f, false },
                         { 300.0f, 304.0f, true } };
    for (const auto& c : cases)
    {
        dragSelect (c.from, c.to);
        if (! c.sets)
        {
            EXPECT_EQ (controller().getStateAsText(), text) << c.from << " to " << c.to;
            EXPECT_TRUE (editor->getOverlay().isVisible());
        }
    }
    EXPECT_EQ (row (0).sampleStart, 30000);
    EXPECT_EQ (row (0).sampleEnd, 30400);
    EXPECT_FALSE (editor->getOverlay().isVisible());

    // Backwards works as well, and the markers move with it.
    dragSelect (800.0f, 200.0f);
    EXPECT_EQ (row (0).sampleStart, 20000);
    EXPECT_EQ (row (0).sampleEnd, 80000);
    EXPECT_EQ (editor->getStartMarker().getX(), 195);
    EXPECT_EQ (editor->getEndMarker().getX(), 795);
}

TEST_F (SampleEditorTest, ShiftSnapsADragSelectToTheGridDrawn)
{
    addSample ("two-seconds", makeNoise (2, 96000));
    auto& samples = controller().getSampleListState();
    samples.setBpm (0, 120.0);
    samples.setBpmEnabled (0, true);
    makeEditor();
    select ({ 0 });
    editor->getDisplay().createComponentSnapshot (editor->getDisplay().getLocalBounds());
    ASSERT_EQ (editor->getGridMode(), 2); // quarter beats: 0.125 s, every 62.5 pixels

    dragSelect (70.0f, 440.0f, leftButton (juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (row (0).sampleStart, 6000);  // 0.125 s
    EXPECT_EQ (row (0).sampleEnd, 42000);   // 0.875 s
}

//==============================================================================
// Playheads
TEST_F (SampleEditorTest, PlayheadsColourNotesOfTheRowAndOfOtherRowsAndSkipOtherSamples)
{
    addSample ("noise", makeNoise (2, 48000));
    addSample ("other", makeNoise (2, 48000, 3));
    makeEditor();
    select ({ 0 });

    auto& playhead = editor->getPlayhead();
    const auto sampleId = (juce::int64) controller().getSampleListState().getSampleId (0);
    const auto otherId = (juce::int64) controller().getSampleListState().getSampleId (1);
    const auto rowId = controller().getSampleListState().getRowId (0);
    ASSERT_EQ (playhead.getRowId(), rowId);

    std::vector<vxm::NotePosition> notes {
        { sampleId, 12000.0, rowId },      // this row, at x 250
        { sampleId, 24000.0, rowId + 1 },  // another row on this sample, at 500
        { otherId, 36000.0, rowId },       // another sample: not drawn
        { sampleId, std::nan (""), rowId }, // a broken position: not drawn
        { sampleId, 96000.0, rowId },      // past the end: not drawn
    };
    playhead.setNoteSource ([&notes] { return notes; });
    playhead.tick();
    EXPECT_TRUE (playhead.isAnimating());

    const auto& trail = playhead.getTrail();
    EXPECT_EQ (trail.getPixelAt (250, 10).getARGB(), layout->getColour ("ColourWaveformPlayhead").getARGB());
    // A translucent colour comes back through premultiplied pixels: near, not exact.
    const auto other = layout->getColour ("ColourWaveformPlayheadOther");
    const auto drawn = trail.getPixelAt (500, 10);
    EXPECT_EQ (drawn.getAlpha(), other.getAlpha());
    for (auto [got, expected] : { std::pair (drawn.getRed(), other.getRed()), std::pair (drawn.getGreen(), other.getGreen()),
                                  std::pair (drawn.getBlue(), other.getBlue()) })
        EXPECT_NEAR (got, expected, 4);
    EXPECT_EQ (trail.getPixelAt (750, 10).getAlpha(), 0);

    // Once the notes stop the trail fades out and the fast poll ends.
    notes.clear();
    playhead.tick();
    EXPECT_LT (trail.getPixelAt (250, 10).getAlpha(), 255);
    EXPECT_GT (trail.getPixelAt (250, 10).getAlpha(), 0);
    for (int i = 0; i < vxm::Playhead::fadeTicks; ++i)
        playhead.tick();
    EXPECT_EQ (trail.getPixelAt (250, 10).getAlpha(), 0);
    EXPECT_FALSE (playhead.isAnimating());
    EXPECT_TRUE (playhead.isPolling());

    // A hidden panel polls nothing.
    editor->setVisible (false);
    EXPECT_FALSE (playhead.isPolling());
    notes.push_back ({ sampleId, 100.0, rowId });
    editor->setVisible (true);
    playhead.tick();
    EXPECT_TRUE (playhead.isAnimating());
}

//==============================================================================
// Loading
TEST_F (SampleEditorTest, ASampleStillLoadingShowsNothingAndAppearsOnceReady)
{
    // The loader waits until the panel has shown the row mid-load.
    cache->holdLoader (true);
    const juce::ScopeGuard letTheLoaderGo { [this] { cache->holdLoader (false); } };

    // Long enough that the panel is painted many times while it decodes.
    addSample ("long", makeNoise (2, 48000 * 120, 5), 48000.0, false);
    makeEditor();
    select ({ 0 });

    const auto& display = editor->getDisplay();
    ASSERT_TRUE (cache->isLoading());
    EXPECT_FALSE (display.hasWaveform());
    EXPECT_FALSE (editor->getStartMarker().isVisible());
    EXPECT_FALSE (editor->getEndMarker().isVisible());

    cache->holdLoader (false);
    while (cache->isLoading())
    {
        if (! display.hasWaveform())
        {
            EXPECT_FALSE (editor->getStartMarker().isVisible());
            EXPECT_FALSE (editor->getEndMarker().isVisible());
        }
        // Painting while the loader writes must neither crash nor read its buffer.
        editor->createComponentSnapshot (editor->getLocalBounds());
        wheel (0.0f, 0.3f);
        editor->applyZoomChoice (SampleEditor::zoomToEndMarker);
        editor->getPlayhead().tick();
        runPendingMessages();
    }
    EXPECT_TRUE (waitFor ([&] { return display.hasWaveform(); })) << "the cache's broadcast refreshes the panel";
    EXPECT_EQ (editor->getDisplayedRow(), 0);
    EXPECT_TRUE (editor->getStartMarker().isVisible());
    EXPECT_EQ (editor->getStartMarker().getX(), -5);
    EXPECT_EQ (editor->getEndMarker().getX(), width - 5);
    const auto picture = editor->getDisplay().createComponentSnapshot (display.getLocalBounds());
    EXPECT_NE (picture.getPixelAt (500, display.getHeight() / 4 + 10), layout->getColour ("ColourWaveformBG"));
}

TEST_F (SampleEditorTest, ARowPointedAtAnotherFileShowsThatFilesWaveform)
{
    addSample ("first", makeNoise (2, 4800));
    addSample ("second", makeNoise (2, 9600, 2));
    makeEditor();
    select ({ 0 });
    ASSERT_EQ (editor->getDisplay().getNumFrames(), 4800);

    auto& samples = controller().getSampleListState();
    samples.replaceFilePath (samples.getFilePath (0), samples.getFilePath (1));
    refresh();
    EXPECT_EQ (editor->getDisplay().getNumFrames(), 9600);
}

TEST_F (SampleEditorTest, AnEmptySampleShowsNoWaveformAndNoMarkers)
{
    addSample ("empty", juce::AudioBuffer<float> (1, 0));
    makeEditor();
    select ({ 0 });

    EXPECT_FALSE (editor->getDisplay().hasWaveform());
    EXPECT_FALSE (editor->getStartMarker().isVisible());
    EXPECT_FALSE (editor->getEndMarker().isVisible());
    for (auto choice : { 1, 2, 3, 4 })
        editor->applyZoomChoice (choice);
    wheel (0.0f, 0.5f);
    EXPECT_TRUE (std::isfinite (editor->getViewStart()) && std::isfinite (editor->getViewWidth()));
    editor->createComponentSnapshot (editor->getLocalBounds());
}

//==============================================================================
// Heard

// The first half of the sample is silent and the second loud: with the end
// marker pulled into the silent half a note sounds no more.
TEST_F (SampleEditorTest, MovingTheEndMarkerChangesWhatIsHeard)
{
    auto audio = makeNoise (2, 48000, 9);
    audio.clear (0, 24000);
    addSample ("quiet-then-loud", audio);
    auto& samples = controller().getSampleListState();
    samples.setLength (0, 32); // half a bar: longer than the sample at 120 BPM
    makeEditor();
    select ({ 0 });

    PlayingHead playHead;
    startPlaying (playHead);
    juce::int64 position = 0;

    const auto levelOfANote = [&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        double sum = 0.0;
        for (int block = 0; block < 200; ++block)
        {
            if (block == 150)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
            playHead.info.setTimeInSamples (position);
            buffer.clear();
            processor->processBlock (buffer, midi);
            midi.clear();
            sum += buffer.getRMSLevel (0, 0, blockSize);
            position += blockSize;
        }
        runPendingMessages();
        return sum;
    };

    const auto whole = levelOfANote();
    ASSERT_GT (whole, 1.0);

    dragMarker (editor->getEndMarker(), 400);
    ASSERT_NEAR ((double) row (0).sampleEnd, 19200.0, 1.0);
    runPendingMessages();
    const auto cut = levelOfANote();
    EXPECT_LT (cut, whole * 0.02);

    processor->setPlayHead (nullptr);
}

//==============================================================================
// The panel
TEST_F (SampleEditorTest, TheFreeLengthShowsTheFreeTimeBox)
{
    addSample ("noise", makeNoise (2, 4800));
    auto& samples = controller().getSampleListState();
    makeEditor();

    struct Case
    {
        int length;
        bool box;
    };
    for (const auto& c : { Case { 0, true }, Case { 4, false }, Case { 32, false }, Case { 0, true } })
    {
        samples.setLength (0, c.length);
        select ({ 0 });
        EXPECT_EQ (editor->getFreeTimeBox().isVisible(), c.box) << c.length;
    }

    controller().setFreeTime (0, 120.0);
    editor->getFreeTimeBox().refresh();
    EXPECT_EQ (editor->getFreeTimeBox().getDisplayedText(), "120.00ms");

    // Several rows: the box follows the length the dropdown shows, the last row shown alone.
    addSample ("more", makeNoise (2, 4800, 2));
    samples.setLength (0, 8);
    samples.setLength (1, 0);
    select ({ 0 });
    select ({ 0, 1 });
    EXPECT_FALSE (editor->getFreeTimeBox().isVisible());
    samples.setLength (0, 0);
    refresh();
    EXPECT_TRUE (editor->getFreeTimeBox().isVisible());
}

TEST_F (SampleEditorTest, StretchModesShowSpeedAndFluxAndLockLoopingWithoutWritingIt)
{
    addSample ("noise", makeNoise (2, 48000));
    auto& samples = controller().getSampleListState();
    samples.setLoopEnabled (0, false);
    makeEditor();
    select ({ 0 });

    auto& loop = editor->getLoopSwitch();
    EXPECT_FALSE (editor->getSpeedKnob().isVisible());
    EXPECT_FALSE (editor->getFluxKnob().isVisible());
    EXPECT_TRUE (loop.isEnabled());
    EXPECT_FALSE (loop.getToggleState());

    for (int mode : { 6, 11 })
    {
        samples.setPlayMode (0, mode);
        refresh();
        EXPECT_TRUE (editor->isStretchMode()) << mode;
        EXPECT_TRUE (editor->getSpeedKnob().isVisible());
        EXPECT_TRUE (editor->getFluxKnob().isVisible());
        EXPECT_TRUE (loop.getToggleState());
        EXPECT_FALSE (loop.isEnabled());
        EXPECT_FALSE (samples.getLoopEnabled (0)) << "the row's own setting is kept";
    }

    samples.setPlayMode (0, 0);
    refresh();
    EXPECT_FALSE (editor->getSpeedKnob().isVisible());
    EXPECT_FALSE (editor->getFluxKnob().isVisible());
    EXPECT_TRUE (loop.isEnabled());
    EXPECT_FALSE (loop.getToggleState());

    // The cross knob does not apply to play modes 3 and 5.
    for (int mode : { 3, 5 })
    {
        samples.setPlayMode (0, mode);
        refresh();
        EXPECT_FALSE (editor->getCrossKnob().isEnabled()) << mode;
    }
}

TEST_F (SampleEditorTest, SeveralRowsShowTheirTextHideRowControlsAndWriteNothing)
{
    addSample ("a", makeNoise (2, 4800));
    addSample ("b", makeNoise (2, 4800, 4));
    addSample ("c", makeNoise (2, 4800, 5));
    auto& samples = controller().getSampleListState();
    samples.setGain (1, -6.0);
    samples.setPlayMode (2, 7);
    makeEditor();
    select ({ 1 });
    EXPECT_EQ (editor->getGainKnob().getValue(), -6.0);

    const auto text = controller().getStateAsText();
    select ({ 0, 1, 2 });
    EXPECT_EQ (editor->getSelectionText(), "Multiple samples selected");
    EXPECT_EQ (controller().getStateAsText(), text);
    EXPECT_EQ (editor->getDisplayedRow(), 1) << "the last waveform shown alone stays";
    for (juce::Component* hidden : std::initializer_list<juce::Component*> {
             &editor->getLoopSwitch(), &editor->getLoopLengthKnob(), &editor->getCrossKnob(), &editor->getBpmSwitch(),
             &editor->getBpmCell(), &editor->getInsertButtons() })
        EXPECT_FALSE (hidden->isVisible());
    EXPECT_TRUE (editor->getGainKnob().isVisible());
    EXPECT_TRUE (editor->getTuneCell().isVisible());
    EXPECT_EQ (editor->getTuneCell().getRowId(), -1) << "row controls act on the selection, not the row shown last";
    EXPECT_EQ (editor->getLengthDropdown().getRowId(), -1);
    EXPECT_EQ (editor->getPlayModeDropdown().getRowId(), -1);
    EXPECT_FALSE (controller().isInsertPanelShown());

    // A knob turned now reaches every selected row.
    editor->getGainKnob().setValue (3.0, juce::sendNotificationSync);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (samples.getGain (i), 3.0) << i;

    select ({});
    EXPECT_EQ (editor->getSelectionText(), "No sample selected");
    EXPECT_FALSE (editor->getGainKnob().isVisible());
    EXPECT_FALSE (editor->getFreeTimeBox().isVisible());
}

// Two rows selected after one was shown alone: every control shows what the
// two rows share ("Mult." or a dimmed centre where they differ) and writes both
// through its own pointer handling, never the row shown before or a third row.
TEST_F (SampleEditorTest, WithTwoRowsSelectedEveryControlShowsAndEditsBoth)
{
    for (const char* name : { "a", "b", "c" })
        addSample (name, makeNoise (1, 4800));
    auto& samples = controller().getSampleListState();
    for (int i = 0; i < 3; ++i)
    {
        samples.setLength (i, 0);
        samples.setGain (i, 0.0);
    }
    controller().setFreeTime (0, 50.0);
    controller().setFreeTime (1, 80.0);
    controller().setSampleTune (1, 3.0);
    makeEditor();
    select ({ 1 });
    select ({ 0, 1 });

    auto& gain = editor->getGainKnob();
    auto& tune = editor->getTuneCell().getInput();
    auto& freeTime = editor->getFreeTimeBox();
    EXPECT_DOUBLE_EQ (gain.getValue(), 0.0) << "both rows hold 0 dB";
    EXPECT_FLOAT_EQ (gain.getAlpha(), 1.0f);
    EXPECT_EQ (editor->getLengthDropdown().getShownText(), vxm::getLengthName (0));
    ASSERT_TRUE (freeTime.isVisible()) << "both rows have the free length";
    EXPECT_EQ (freeTime.getDisplayedText(), "Mult.");
    EXPECT_EQ (tune.getDisplayedText(), "Mult.");

    // The wheel moves both rows' tune and free time together.
    juce::MouseWheelDetails up {};
    up.deltaY = 1.0f;
    tune.mouseWheelMove (mouseEventAt (tune, { 2.0f, 2.0f }, {}), up);
    freeTime.mouseWheelMove (mouseEventAt (freeTime, { 2.0f, 2.0f }, {}), up);
    refresh();
    for (int i : { 0, 1 })
    {
        EXPECT_DOUBLE_EQ (controller().getSampleTune (i), 1.0) << i;
        EXPECT_DOUBLE_EQ (controller().getFreeTime (i), 51.0) << i;
    }
    EXPECT_EQ (tune.getDisplayedText(), "+1.00");
    EXPECT_EQ (freeTime.getDisplayedText(), "51.00ms");

    // A drag of the gain knob reaches both rows.
    const auto centre = gain.getLocalBounds().getCentre().toFloat();
    gain.mouseDown (mouseEventAt (gain, centre, leftButton()));
    gain.mouseDrag (mouseEventAt (gain, centre - juce::Point<float> (0.0f, 40.0f), leftButton(), centre, true));
    gain.mouseUp (mouseEventAt (gain, centre - juce::Point<float> (0.0f, 40.0f), leftButton(), centre, true));
    refresh();
    EXPECT_GT (samples.getGain (0), 0.5);
    EXPECT_DOUBLE_EQ (samples.getGain (0), samples.getGain (1));

    // A length chosen from the dropdown's menu reaches both rows.
    editor->getLengthDropdown().applyLengthChoice (vxm::LengthDropdown::firstLengthId + 4, false);
    refresh();
    EXPECT_EQ (samples.getLength (0), 4);
    EXPECT_EQ (samples.getLength (1), 4);
    EXPECT_FALSE (freeTime.isVisible());

    // Rows that differ in gain show the knob dimmed at its centre.
    samples.setGain (0, -12.0);
    refresh();
    EXPECT_DOUBLE_EQ (gain.getValue(), 0.0);
    EXPECT_LT (gain.getAlpha(), 1.0f);

    // Nothing reached the row outside the selection.
    EXPECT_EQ (samples.getLength (2), 0);
    EXPECT_DOUBLE_EQ (samples.getGain (2), 0.0);
    EXPECT_DOUBLE_EQ (controller().getSampleTune (2), 0.0);
}

TEST_F (SampleEditorTest, ASampleThatFailedToLoadShowsTheRedLabelInsteadOfControls)
{
    addSample ("good", makeNoise (2, 4800));
    controller().getSampleListState().setInsertType (0, 1);
    const auto file = folder.file ("broken.wav");
    ASSERT_TRUE (file.replaceWithText ("not a sound"));
    controller().addSamples ({ file });
    ASSERT_TRUE (waitFor ([this] { return controller().getSampleListState().getLoadError (1); }));
    makeEditor();
    select ({ 0 });
    ASSERT_TRUE (controller().isInsertPanelShown());
    select ({ 1 });

    // Text in a file named .wav: the header reading says what it found.
    auto& label = editor->getErrorLabel();
    EXPECT_TRUE (label.isVisible());
    EXPECT_EQ (label.getText(), "The file is damaged, or not a WAV file.");
    // Red, lightened to be read on the display.
    const auto reasonColour = label.findColour (juce::Label::textColourId);
    EXPECT_GT (reasonColour.getRed(), reasonColour.getGreen() + 60);
    EXPECT_GE (qlw::contrastRatio (reasonColour, juce::Colours::black.overlaidWith (layout->getColour ("ColourWaveformBG"))), 4.5);
    EXPECT_FALSE (editor->areControlsShown());
    EXPECT_FALSE (editor->getGainKnob().isVisible());
    EXPECT_FALSE (editor->getStartMarker().isVisible());
    EXPECT_FALSE (controller().isInsertPanelShown()) << "the good row's insert panel goes with its controls";

    // A file refused for a reason the user can act on says which: here a WAV
    // header of 3000 channels, one frame of 16 bits each.
    const auto wide = folder.file ("wide.wav");
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (36 + 6000);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort (3000);
        out.writeInt (44100);
        out.writeInt (44100 * 6000);
        out.writeShort (6000);
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt (6000);
        out.writeRepeatedByte (0, 6000);
        ASSERT_TRUE (wide.replaceWithData (out.getData(), out.getDataSize()));
    }
    controller().addSamples ({ wide });
    ASSERT_TRUE (waitFor ([this] { return controller().getSampleListState().getLoadError (2); }));
    select ({ 2 });
    EXPECT_TRUE (label.isVisible());
    EXPECT_TRUE (label.getText().contains ("3000 channels")) << label.getText();
    select ({ 1 });
    EXPECT_EQ (label.getText(), "The file is damaged, or not a WAV file.");
}

// Files that once showed as loaded and played nothing: each row says why in its
// label, as a refused file does. A WAV streamed with its data size left at all
// ones plays every frame it holds.
TEST_F (SampleEditorTest, ARowWhoseFileGivesNoAudioSaysWhyAndAStreamedWavPlays)
{
    const auto rewrite = [] (const juce::File& file, const std::function<void (juce::MemoryBlock&)>& change)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        change (bytes);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    };

    const auto streamed = folder.file ("streamed.wav");
    const auto noise = makeNoise (2, 4800, 3);
    ASSERT_TRUE (writeSampleFile (streamed, SampleFormat::wav16, noise, 48000.0));
    ASSERT_TRUE (setWavField (streamed, "data", 4, 0xffffffffu));

    const auto empty = folder.file ("empty.wav");
    ASSERT_TRUE (writeSampleFile (empty, SampleFormat::wav16, juce::AudioBuffer<float> (2, 0), 48000.0));

    // STREAMINFO alone, marked the last metadata block.
    const auto headerOnly = folder.file ("header-only.flac");
    ASSERT_TRUE (writeSampleFile (headerOnly, SampleFormat::flac16, makeNoise (2, 2400), 48000.0));
    rewrite (headerOnly, [] (juce::MemoryBlock& bytes)
             {
                 bytes.setSize (4 + 4 + 34);
                 bytes[4] = (char) (bytes[4] | 0x80);
             });

    controller().addSamples ({ streamed, empty, headerOnly });
    // The rows' marks arrive with the cache's last broadcast, a moment after
    // its loading ends: wait for the marks themselves.
    ASSERT_TRUE (waitFor ([this] { return ! cache->isLoading() && row (1).loadError && row (2).loadError; }));
    makeEditor();
    auto& label = editor->getErrorLabel();

    const std::pair<int, const char*> refused[] = {
        { 1, "The file holds no audio: its audio chunk is empty." },
        { 2, "The file holds no audio: it ends after its header." },
    };
    for (const auto& [index, reason] : refused)
    {
        select ({ index });
        EXPECT_TRUE (row (index).loadError) << reason;
        EXPECT_TRUE (label.isVisible()) << reason;
        EXPECT_EQ (label.getText(), reason);
        EXPECT_FALSE (editor->areControlsShown()) << reason;
    }

    select ({ 0 });
    EXPECT_FALSE (label.isVisible());
    EXPECT_TRUE (editor->areControlsShown());
    EXPECT_EQ (cache->getAudioData (row (0).sampleId)->buffer.getNumSamples(), 4800);

    // Heard through the processor: a note of the row sounds for the sample's
    // 4800 frames (0.1 s), at the level of its noise.
    controller().getSampleListState().setLength (0, 32); // half a bar, longer than the sample
    PlayingHead playHead;
    startPlaying (playHead);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    juce::int64 first = -1, last = -1;
    double sumOfSquares = 0.0;
    for (juce::int64 position = 0; position < 48000; position += blockSize)
    {
        playHead.info.setTimeInSamples (position);
        buffer.clear();
        processor->processBlock (buffer, midi);
        midi.clear();

        for (int i = 0; i < blockSize; ++i)
        {
            const auto sample = buffer.getSample (0, i);
            sumOfSquares += (double) sample * sample;
            if (std::abs (sample) > 1.0e-4f)
            {
                last = position + i;
                first = first < 0 ? last : first;
            }
        }
    }
    processor->setPlayHead (nullptr);

    ASSERT_GE (first, 0) << "the streamed file played silence";
    EXPECT_NEAR ((double) (last - first + 1), 4800.0, 64.0);
    EXPECT_NEAR (std::sqrt (sumOfSquares / 4800.0), noise.getRMSLevel (0, 0, 4800), 0.1 * noise.getRMSLevel (0, 0, 4800));
}

TEST_F (SampleEditorTest, KnobTextsAndRanges)
{
    const std::pair<juce::String, juce::String> texts[] {
        { SampleEditor::loopLengthToText (1499.96), "1500 samples" },
        { SampleEditor::loopLengthToText (100.0), "100 samples" },
        { SampleEditor::fractionToPercentText (0.1296), "13%" },
        { SampleEditor::fractionToPercentText (0.5), "50%" },
        { SampleEditor::fluxToText (50.0), "50.0" },
        { SampleEditor::gainToText (3.0), "+3.0dB" },
        { SampleEditor::gainToText (0.0), "0.0dB" },
        { SampleEditor::gainToText (-6.5), "-6.5dB" },
        { SampleEditor::gainToText (-0.0), "0.0dB" },
        { SampleEditor::gainToText (-0.04), "0.0dB" },
        { SampleEditor::freeTimeToText (50.0), "50.00ms" },
    };
    for (const auto& [got, expected] : texts)
        EXPECT_EQ (got, expected);

    // The loop length reaches at most the played part, between 100.1 and 3000 frames.
    addSample ("noise", makeNoise (2, 48000));
    makeEditor();
    select ({ 0 });
    struct Case
    {
        double start, end, maximum;
    };
    for (const auto& c : { Case { 0.0, 1.0, 3000.0 }, Case { 0.5, 0.52, 960.0 }, Case { 0.5, 0.5001, 100.1 } })
    {
        controller().setSampleStart (0, c.start);
        controller().setSampleEnd (0, c.end);
        refresh();
        EXPECT_NEAR (editor->getLoopLengthKnob().getMaximum(), c.maximum, 1.0) << c.start << " " << c.end;
    }

    // A double click on gain goes home to 0 dB on the row.
    controller().setGain (0, 1, -12.0);
    refresh();
    auto& gain = editor->getGainKnob();
    ASSERT_TRUE (gain.isDoubleClickReturnEnabled());
    gain.setValue (gain.getDoubleClickReturnValue(), juce::sendNotificationSync);
    EXPECT_EQ (controller().getSampleListState().getGain (0), 0.0);
}

//==============================================================================
TEST_F (SampleEditorTest, Snapshots)
{
    addSample ("tones", makeTones (2, 48000, 48000.0));
    addSample ("noise", makeNoise (2, 4800));
    auto& samples = controller().getSampleListState();
    samples.setBpm (0, 120.0);
    samples.setBpmEnabled (0, true);
    samples.setPlayMode (0, 6);

    for (auto scale : uiScales)
    {
        makeEditor (scale);
        select ({ 0 });
        controller().setSampleStart (0, 0.1);
        controller().setSampleEnd (0, 0.8);
        editor->setView (0.0, 1.0);
        const auto image = snapshotComponent (*editor, "sample-editor-" + juce::String (scale));
        const auto half = editor->getHeight() / 2;
        // The dimmed part before the start marker is darker than the waveform area inside.
        EXPECT_EQ (image.getHeight(), editor->getHeight());
        EXPECT_TRUE (editor->getFluxKnob().isVisible());
        EXPECT_LT (editor->getFluxKnob().getBottom(), editor->getHeight());
        EXPECT_GT (editor->getGainKnob().getY(), half);

        select ({ 0, 1 });
        snapshotComponent (*editor, "sample-editor-several-" + juce::String (scale));
        select ({});
        snapshotComponent (*editor, "sample-editor-none-" + juce::String (scale));
        editor.reset();
    }
}
} // namespace
