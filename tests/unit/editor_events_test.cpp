// How the window reacts to what happens around it: the settings popups opened
// and closed through the Controller's events and by a click around them, the
// step editors that follow the Controller, audio files dragged onto it, keys
// handed to the Controller, and the list indicators driven by the Player.

#include "plugin/PluginProcessor.h"
#include "model/DocumentLimits.h"
#include "qlw/utility/Utf8Text.h"
#include "tests/common/FactoryContent.h"
#include "tests/common/HangGuard.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/MouseEvents.h"
#include "tests/common/NamesNotText.h"
#include "engine/SampleCache.h"
#include "tests/common/SampleFiles.h"
#include "tests/common/Snapshots.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using vxmtest::runPendingMessages;
using vxmtest::waitFor;
using ListType = vxm::Controller::ListType;

// Holds a processor and its open editor at scale 1. Tests change things through the Controller, or
// call the editor's own callbacks, then run the pending messages so that the window catches up
// before it is inspected.
class EditorEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no display";

        vxmtest::installFactoryContentMarker();

        // The temporary file supplies a unique path, which is used here as a directory for the
        // samples.
        folder.getFile().createDirectory();
        // Pixel positions expected below, such as the popup bounds, hold at scale 1.
        processor.setUiScale (1.0f);
        editor.reset (dynamic_cast<VexmoreEditor*> (processor.createEditorIfNeeded()));
        runPendingMessages();
    }

    void TearDown() override
    {
        // Null when SetUp skipped the test. Otherwise the processor has to forget its active
        // editor before the editor goes.
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
        runPendingMessages();
    }

    vxm::Controller& controller() { return processor.getController(); }
    juce::Component& overlay() { return editor->getChild ("settingsOverlay"); }

    // Writes 480 samples of noise, 10 ms at 48 kHz, always as 16-bit WAV data whatever extension
    // the name has. A test can thus make a file whose name and content disagree.
    juce::File makeSample (const juce::String& name)
    {
        auto file = folder.getFile().getChildFile (name);
        vxmtest::writeSampleFile (file, vxmtest::SampleFormat::wav16, vxmtest::makeNoise (1, 480), 48000.0);
        return file;
    }

    juce::TemporaryFile folder;
    VexmoreAudioProcessor processor;
    std::unique_ptr<VexmoreEditor> editor;
};

//==============================================================================
TEST_F (EditorEventsTest, SettingsEventsShowTheirPopupCentredAndCloseClearsTheOverlay)
{
    // Holds the Controller method that opens a popup, as a member pointer, so one loop can cover
    // all three popups.
    struct Case
    {
        void (vxm::Controller::*show)();
        int width, height;
    };
    // Popups are centred in the 1000 x 1000 window at UI scale 1.
    const Case cases[] { { &vxm::Controller::showReverbSettings, 400, 300 },
                         { &vxm::Controller::showPlateSettings, 600, 200 },
                         { &vxm::Controller::showDelaySettings, 400, 300 } };

    for (const auto& c : cases)
    {
        (controller().*c.show)();
        // The Controller only posts the event; the window acts on it when the messages run.
        runPendingMessages();
        ASSERT_TRUE (overlay().isVisible());
        // Exactly one child, so a popup left from the case before would be noticed.
        ASSERT_EQ (overlay().getNumChildComponents(), 1);
        auto* popup = overlay().getChildComponent (0);
        EXPECT_TRUE (popup->isVisible());
        // For 400 x 300 the corner is (500 - 200, 500 - 150) = (300, 350).
        EXPECT_EQ (popup->getBounds(), juce::Rectangle<int> (500 - c.width / 2, 500 - c.height / 2, c.width, c.height));
        EXPECT_EQ (controller().getUIEvent(), 0) << "the taker clears the event";

        controller().closeSettings();
        runPendingMessages();
        EXPECT_FALSE (overlay().isVisible());
        EXPECT_EQ (overlay().getNumChildComponents(), 0);
    }
}

TEST_F (EditorEventsTest, AClickOnTheOverlayClosesThePopupButAClickInsideDoesNot)
{
    controller().showDelaySettings();
    runPendingMessages();
    ASSERT_TRUE (overlay().isVisible());
    auto* popup = overlay().getChildComponent (0);

    // Builds a left click whose event component is the target. The editor's mouseUp is called
    // directly with it, so that component is what tells a click on the popup from one on the
    // overlay; the position is zero in both.
    auto release = [] (juce::Component& target)
    {
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier,
                                      0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, juce::Time::getCurrentTime(), {},
                                      juce::Time::getCurrentTime(), 1, false);
        return event;
    };

    // The click inside comes first, as it must leave the popup open for the second click.
    editor->mouseUp (release (*popup));
    EXPECT_TRUE (overlay().isVisible());
    EXPECT_EQ (overlay().getNumChildComponents(), 1);

    editor->mouseUp (release (overlay()));
    EXPECT_FALSE (overlay().isVisible());
    EXPECT_EQ (overlay().getNumChildComponents(), 0);
}

TEST_F (EditorEventsTest, StepEditorsAndTheirShadowFollowTheControllersOpenEditor)
{
    // Both step editors are opened for row 0 below, so the document needs a sample row first.
    controller().addSamples ({ makeSample ("kick.wav") });
    runPendingMessages();

    auto& samples = editor->getChild ("sampleEditor");
    auto& amplitude = editor->getChild ("amplitudeEditor");
    auto& shadow = editor->getChild ("editorShadow");

    controller().editSampleRow (0);
    runPendingMessages();
    EXPECT_TRUE (samples.isVisible());
    EXPECT_FALSE (amplitude.isVisible());
    EXPECT_TRUE (shadow.isVisible());

    // Opening a second editor without closing the first: only one may show at a time, and the
    // shadow stays for whichever is open.
    controller().editAmplitudeRow (0);
    runPendingMessages();
    EXPECT_FALSE (samples.isVisible());
    EXPECT_TRUE (amplitude.isVisible());

    // Closing from the Controller hides the shadow too, which shows that it is tied to an editor
    // being open and not to a particular one.
    controller().closeEditor();
    runPendingMessages();
    EXPECT_FALSE (amplitude.isVisible());
    EXPECT_FALSE (shadow.isVisible());
}

TEST_F (EditorEventsTest, DropsAreTakenWholeAndOnlyForSampleFilesWhateverTheCase)
{
    const auto wav = makeSample ("Drum.wav").getFullPathName();
    const auto inFolder = [this] (const char* name) { return folder.getFile().getChildFile (name).getFullPathName(); };
    const auto aiff = inFolder ("Pad.aiff");
    // A drag is judged by path alone, so most of these files need not exist. One unsuitable path
    // refuses the whole set: a hidden file, a name whose last extension is .txt, or one named wav
    // with no extension. An empty set has nothing to refuse and is accepted.
    const struct
    {
        juce::StringArray paths;
        bool accepted;
    } cases[] {
        { { wav }, true },
        { { inFolder ("Kick.WAV"), inFolder ("Loop.AIFF"), inFolder ("Hit.FLAC"), inFolder ("Pad.Ogg") }, true },
        { { inFolder ("Choir.aifc"), inFolder ("Choir.AIFC") }, true },
        // Listed as the choosers list it; its row says why it does not play.
        { { inFolder ("Song.MP3") }, true },
        { { wav, inFolder ("notes.txt") }, false },
        { { inFolder (".hidden.wav") }, false },
        { { inFolder ("kick.wav.txt") }, false },
        { { inFolder ("wav") }, false },
        { {}, true },
        { { wav, aiff }, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (editor->isInterestedInFileDrag (c.paths), c.accepted) << c.paths.joinIntoString (",");

    auto& dropOverlay = editor->getChild ("fileDropOverlay");
    // The overlay appears only for a drag that would be accepted, so the mixed one must leave it
    // hidden.
    editor->fileDragEnter ({ wav, "notes.txt" }, 0, 0);
    EXPECT_FALSE (dropOverlay.isVisible());
    editor->fileDragEnter ({ inFolder ("Kick.WAV") }, 0, 0);
    EXPECT_TRUE (dropOverlay.isVisible());
    editor->fileDragExit ({ wav });
    EXPECT_FALSE (dropOverlay.isVisible());

    auto& rows = controller().getSampleListState();
    // The drop is checked again by itself: this call must add nothing even though no drag enter
    // came before it.
    editor->filesDropped ({ wav, inFolder ("notes.txt") }, 0, 0);
    EXPECT_EQ (rows.getNumRows(), 0) << "a mixed drop adds nothing";

    // Upper-case names play: the reader takes the extension in any case.
    const auto loud = makeSample ("Loud.WAV").getFullPathName();
    // Has WAV data inside but an .mp3 name. The drop accepts the name, while loading fails, so the
    // list gets a row that carries an error.
    const auto song = makeSample ("Song.mp3").getFullPathName();
    editor->fileDragEnter ({ wav, loud, song }, 0, 0);
    editor->filesDropped ({ wav, loud, song }, 0, 0);
    EXPECT_FALSE (dropOverlay.isVisible());
    ASSERT_EQ (rows.getNumRows(), 3) << "one sample row per accepted file";
    juce::SharedResourcePointer<vxm::SampleCache> cache;
    // Load errors are known only once the background loading has ended, and the row states follow
    // after the messages run.
    ASSERT_TRUE (waitFor ([&cache] { return ! cache->isLoading(); }));
    runPendingMessages();
    EXPECT_FALSE (rows.getLoadError (1)) << "Loud.WAV";
    EXPECT_TRUE (rows.getLoadError (2)) << "Song.mp3";
    // The indicator beside the list has to grow with it, or later playback could not mark the new
    // rows.
    EXPECT_EQ (editor->getIndicator (0).getNumRows(), 3);
}

TEST_F (EditorEventsTest, SamplesTheDocumentCouldNotHoldAreRefusedAndTheDialogSaysWhy)
{
    // Rows whose paths would take the document past what a save can hold:
    // none is added, no undo step is taken, and the editor says why, as it
    // does for a refused preset.
    juce::Array<juce::File> files;
    // Each path is long: 1 + 4080 + 1 characters of folder and 8 for a name such as 1000.wav, 4090
    // in all. The row count stays within maxRows, so it is the amount of text that goes over the
    // limit. The files are never created.
    const auto longFolder = "/" + juce::String::repeatedString ("p", 4080) + "/";
    for (int i = 0; i < vxm::ListStateBase::maxRows; ++i)
        files.add (juce::File (longFolder + juce::String (1000 + i) + ".wav"));

    auto& undo = controller().getUndo();
    // The undo timer is stopped and ticked by hand, so the result does not depend on timing. The
    // first tick settles what is already there before the state is read; the second gives the
    // refused edit its chance to become an undo step.
    undo.stopTimer();
    undo.timerCallback();
    const auto before = processor.getStateAsText();
    controller().addSamples (files);
    undo.timerCallback();

    auto& modal = editor->getModal();
    ASSERT_TRUE (modal.isVisible());
    EXPECT_EQ (modal.getBody().getTitle(), "Not Changed");
    // The dialog must show the same text the budget recorded. Only its beginning and end are
    // compared with fixed words, since the size in between depends on the document.
    const auto& refusal = controller().getDocumentBudget().getLastRefusal();
    EXPECT_EQ (modal.getBody().getMessage(), refusal);
    EXPECT_TRUE (refusal.startsWith ("The project would hold ") && refusal.endsWith (" of text as the instrument saves it; at most 4.0 MB can be loaded."))
        << refusal;
    EXPECT_EQ (processor.getStateAsText(), before) << "a refused edit changes nothing";
    EXPECT_FALSE (undo.canUndo());

    // Ticks the fade by hand up to full opacity, so that the picture shows the finished dialog.
    // The timer is stopped first to keep it from ticking as well.
    modal.stopTimer();
    while (modal.getBackdropAlpha() < 1.0f)
        modal.timerCallback();
    vxmtest::snapshotComponent (*editor, "edit_refused");
}

TEST_F (EditorEventsTest, ADroppedFileNamedInBytesThatAreNotUtf8GetsARowThatSaysWhy)
{
    // A drop hands over the system's bytes as they are: a file manager escapes
    // each byte of the name in the URI it sends, and JUCE undoes that.
    const vxmtest::FolderOfNames named (folder.getFile().getChildFile ("named"));
    juce::StringArray paths;
    for (const auto& [shape, name] : vxmtest::namesNotText())
    {
        // Each pass makes made.wav anew, because the move takes it away under the unreadable name.
        ASSERT_TRUE (vxmtest::moveToName (makeSample ("made.wav"), named.folder, name + ".wav")) << shape;
        paths.add (vxmtest::pathWithName (named.folder, name + ".wav"));
    }
    // juce::File's tidying of such a path looped for good on a doubled slash.
    paths.add (vxmtest::pathWithName (named.folder, "/Caf\xe9.wav"));
    // The one well-named file goes last; the checks below rely on that and treat the paths before
    // it as failures.
    paths.add (makeSample ("text.wav").getFullPathName());
    EXPECT_TRUE (editor->isInterestedInFileDrag (paths));

    juce::SharedResourcePointer<vxm::SampleCache> cache;
    {
        // The guard covers the drop and the loading with a limit of 30 seconds, so an endless loop
        // ends the test instead of stalling the run.
        const vxmtest::HangGuard guard ("dropping the files", std::chrono::seconds (30));
        editor->filesDropped (paths, 0, 0);
        ASSERT_TRUE (waitFor ([&cache] { return ! cache->isLoading(); }));
        runPendingMessages();
    }

    const auto& rows = controller().getSampleListState();
    ASSERT_EQ (rows.getNumRows(), paths.size()) << "one row per file, each where the musician can read why";
    for (int i = 0; i < paths.size() - 1; ++i)
    {
        // The row keeps a well-formed version of the path, not the raw bytes, so that the document
        // can hold it as text. The failure message is then looked up by the sample's id.
        EXPECT_EQ (rows.getFilePath (i), qlw::Utf8Text::wellFormed (paths[i])) << i;
        EXPECT_TRUE (rows.getLoadError (i)) << i;
        EXPECT_EQ (cache->getFailureMessage (rows.getSampleId (i)), "The file's path is not UTF-8 text, so it cannot be opened.") << i;
    }
    EXPECT_FALSE (rows.getLoadError (paths.size() - 1)) << "the file named in text loads";
}

TEST_F (EditorEventsTest, KeysReachTheControllerThroughTheWindow)
{
    controller().addSamples ({ makeSample ("a.wav"), makeSample ("b.wav"), makeSample ("c.wav") });
    runPendingMessages();
    // Keys act on the selected row, so one must be selected before the first key is sent.
    controller().selectRow (0, ListType::samples, true);

    // The return value says whether the key was used. Down moves the selection from row 0 to 1 and
    // Up takes it back.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::downKey), editor.get()));
    EXPECT_EQ (controller().getSingleSelected (ListType::samples), 1);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::upKey), editor.get()));
    EXPECT_EQ (controller().getSingleSelected (ListType::samples), 0);

    // Deletes the selected row, which leaves two of the three.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), editor.get()));
    EXPECT_EQ (controller().getSampleListState().getNumRows(), 2);

    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('q'), editor.get())) << "unused keys go back to the host";
}

namespace
{
/** The brightest pixel of the rows, as a share of white. */
float brightestIn (const juce::Image& picture, juce::Rectangle<int> area)
{
    // Starts at black, so an empty area gives 0.
    float brightest = 0.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            brightest = juce::jmax (brightest, picture.getPixelAt (x, y).getBrightness());
    return brightest;
}
} // namespace

// The credits from the options menu: readable the moment they open, their
// version line held in place above the rest, lines fading as they leave the
// top edge and come in at the bottom instead of being cut through, a scroll
// bar beside them that reads on the dialog, and Escape closes them as a click
// beside them does.
TEST_F (EditorEventsTest, TheCreditsOpenReadableFadeAtTheEdgesAndCloseWithEscape)
{
    for (const auto scale : vxmtest::uiScales)
    {
        SCOPED_TRACE (scale);
        // SetUp already opened an editor at scale 1. It is signed off and destroyed before the
        // scale changes, so that createEditorIfNeeded builds a new one instead of returning the
        // old.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        processor.setUiScale (scale);
        editor.reset (dynamic_cast<VexmoreEditor*> (processor.createEditorIfNeeded()));
        runPendingMessages();

        auto& modal = editor->getModal();
        auto& credits = editor->getAbout().getWindow();
        editor->showAbout();
        ASSERT_TRUE (modal.isVisible());
        // With the fade finished by hand, contrast is measured on the final picture and not on a
        // half-faded one.
        modal.stopTimer();
        while (modal.getBackdropAlpha() < 1.0f)
            modal.timerCallback();
        ASSERT_FALSE (credits.isScrolling()) << "the ticks below are the test's own"; // the window is off screen

        const auto window = editor->getLocalArea (&credits, credits.getLocalBounds());
        // The top strip is left out because text there is dimmed on purpose and says nothing about
        // what can be read.
        const auto text = window.withTrimmedTop (qlw::AboutWindow::topFadeHeight);
        const auto opened = vxmtest::snapshotComponent (*editor, "credits_opened_" + juce::String (scale));
        EXPECT_GT (brightestIn (opened, text), 0.8f) << "no credits in view when they open";

        // Their first line, the product and its version, reads from the start.
        const auto& heading = editor->getAbout().getHeading();
        EXPECT_EQ (heading.getText(), juce::String ("vexmore v1.4.1"));
        // Converted to editor coordinates once and reused after scrolling, so both pictures are
        // measured over the same pixels.
        const auto versionArea = editor->getLocalArea (&heading, heading.getLocalBounds());
        EXPECT_GE (vxmtest::textContrastIn (opened, versionArea), 4.5) << "the version as the credits open";

        // The bar in the margin: as strong against the dialog as a control needs.
        auto& bar = credits.getScrollBar();
        ASSERT_TRUE (bar.isVisible()) << "credits longer than the dialog, yet no scroll bar";
        const auto thumb = editor->getLocalArea (&bar, bar.getLocalBounds());
        // Four pixels wider than the bar, so that the area takes in some of the dialog beside the
        // thumb; contrast needs both colours.
        EXPECT_GE (vxmtest::textContrastIn (opened, thumb.withWidth (thumb.getWidth() + 4)), 3.0) << "the scroll bar's thumb";

        // Over two lines' travel, whatever crosses the top or the bottom edge
        // stays faded out; the bar follows the text.
        const auto textColumn = window.withWidth (credits.getScroller().getWidth());
        const auto topEdge = textColumn.withHeight (3);
        const auto bottomEdge = textColumn.withTop (textColumn.getBottom() - 3);
        float brightestAtTheTop = 0.0f, brightestAtTheBottom = 0.0f;
        const auto barStart = bar.getCurrentRangeStart();
        // The test drives 120 ticks itself and looks at both edges after each one, keeping the
        // brightest value seen. A line that is cut for only a tick or two is therefore still
        // caught.
        for (int tick = 0; tick < 120; ++tick)
        {
            credits.timerCallback();
            // A snapshot of an area has its own origin, so the strip is read from (0, 0) and not
            // from its place in the window.
            brightestAtTheTop = juce::jmax (brightestAtTheTop, brightestIn (editor->createComponentSnapshot (topEdge), { 0, 0, topEdge.getWidth(), 3 }));
            brightestAtTheBottom = juce::jmax (brightestAtTheBottom, brightestIn (editor->createComponentSnapshot (bottomEdge), { 0, 0, bottomEdge.getWidth(), 3 }));
        }
        const auto scrolled = vxmtest::snapshotComponent (*editor, "credits_scrolled_" + juce::String (scale));
        EXPECT_LT (brightestAtTheTop, 0.45f) << "a line is cut at the top edge";
        // The version stays where it was, as it was, while the rest rolls on.
        int versionPixelsChanged = 0;
        // Counts differing pixels between the picture at opening and the one after scrolling. Even
        // one means that the rolling text shows through or that the heading moved.
        for (int y = versionArea.getY(); y < versionArea.getBottom(); ++y)
            for (int x = versionArea.getX(); x < versionArea.getRight(); ++x)
                versionPixelsChanged += opened.getPixelAt (x, y) != scrolled.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (versionPixelsChanged, 0) << "the version line moved with the credits";
        EXPECT_GE (vxmtest::textContrastIn (scrolled, versionArea), 4.5) << "the version after four seconds of rolling";
        EXPECT_LT (brightestAtTheBottom, 0.45f) << "a line is cut at the bottom edge";
        // Measured against the start recorded before the ticks; a bar that moves 30 units or less
        // fails.
        EXPECT_GT (bar.getCurrentRangeStart(), barStart + 30.0) << "the bar stood still while the text rolled";

        // The first Escape closes the credits and is used up; the second finds nothing open and is
        // handed back.
        EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), editor.get()));
        EXPECT_FALSE (modal.isVisible()) << "Escape left the credits open";
        EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), editor.get()))
            << "with nothing open, Escape is the host's";
    }
}

TEST_F (EditorEventsTest, IndicatorsShowNoRowWhileNothingPlays)
{
    controller().addSamples ({ makeSample ("a.wav") });
    // The sample has finished loading, so the missing row comes from nothing playing and not from
    // a sample that is not ready.
    ASSERT_TRUE (waitFor ([] { return ! juce::SharedResourcePointer<vxm::SampleCache>()->isLoading(); }));
    runPendingMessages();
    // Called directly in place of waiting for the timer; this tick is where the editor reads the
    // Player.
    editor->timerCallback();
    // Covers the five views, 0 to 4; -1 stands for no current row.
    for (int view = 0; view < 5; ++view)
        EXPECT_EQ (editor->getIndicator (view).getCurrentRow(), -1) << view;
}

TEST_F (EditorEventsTest, IndicatorsFollowThePlayerAndARepeatedRowFlashesAgain)
{
    constexpr int blockSize = 256;
    auto file = folder.getFile().getChildFile ("long.wav");
    // Two seconds long, while the four blocks below cover 4 * 256 = 1024 samples, about 21 ms, so
    // the sample does not run out during the test.
    ASSERT_TRUE (vxmtest::writeSampleFile (file, vxmtest::SampleFormat::wav16, vxmtest::makeNoise (1, 96000), 48000.0));
    controller().addSamples ({ file });
    juce::SharedResourcePointer<vxm::SampleCache> cache;
    ASSERT_TRUE (vxmtest::waitFor ([&cache] { return ! cache->isLoading(); }));
    runPendingMessages();

    // A minimal host transport: it returns whatever info holds, so the test can move the time on
    // between blocks.
    struct HostPosition : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return info; }
        PositionInfo info;
    } playHead;
    playHead.info.setIsPlaying (true);
    playHead.info.setBpm (120.0);
    // Has to come before processBlock, as it sets the sample rate and block size the engine works
    // with.
    processor.prepareToPlay (48000.0, blockSize);
    processor.setPlayHead (&playHead);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    for (int block = 0; block < 4; ++block)
    {
        // Each block starts where the last one ended, at 0, 256, 512 and 768 samples, as a running
        // host would report it.
        playHead.info.setTimeInSamples (block * blockSize);
        processor.processBlock (buffer, midi);
        // The note is sent in the first block only; without the clear it could be started again in
        // each one.
        midi.clear();
    }
    auto& player = processor.getPlayer();
    ASSERT_TRUE (player.isPlaying());
    // The play head is a local object and the processor is a fixture member that outlives it, so
    // the pointer is withdrawn here.
    processor.setPlayHead (nullptr);

    editor->timerCallback();
    auto& samples = editor->getIndicator (0);
    EXPECT_EQ (samples.getCurrentRow(), 0);
    // The flag passes from the Player to the editor and is cleared when read, so one step causes
    // one flash.
    EXPECT_FALSE (player.stepTriggered.load()) << "the tick takes the step flag";

    // Let the flash fade, then play the same row again: it flashes at full strength.
    ASSERT_TRUE (waitFor ([&samples] { return samples.getLevel (0) < 1.0f; }));
    const auto faded = samples.getLevel (0);
    EXPECT_LT (faded, 1.0f);
    // Raises the flag by hand in place of playing on: the row number stays 0, so only the flag can
    // tell the editor that the row was played again.
    player.stepTriggered = true;
    editor->timerCallback();
    EXPECT_EQ (samples.getCurrentRow(), 0);
    EXPECT_GT (samples.getLevel (0), faded);
}

} // namespace
