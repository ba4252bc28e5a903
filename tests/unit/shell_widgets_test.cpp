// The editor's small widgets on a real processor: the list indicator's flash
// and fade, the close cross, the file-drop veil, "+ add samples" with its menu
// read from a content folder made here, and the "Edit" and "Undo" buttons.

#include "engine/samplefiles/SampleFileTypes.h"
#include "tests/common/NamesNotText.h"
#include "tests/common/SampleFiles.h"
#include "tests/common/ShellFixture.h"
#include "engine/SampleCache.h"
#include "model/ContentFolder.h"
#include "ui/shell/AddSamplesButton.h"
#include "ui/shell/ContentWindow.h"
#include "ui/shell/EditButton.h"
#include "ui/shell/FileDropOverlay.h"
#include "ui/shell/ListIndicator.h"
#include "ui/shell/UndoButton.h"
#include "ui/shell/XButton.h"

#include <fnmatch.h>
#include <sys/stat.h>

namespace
{
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using namespace vxmtest;

// The fill of an "Undo" button that can undo, compared exactly below, so a change of that colour
// in the editor has to be made here too.
const juce::Colour amber { 0xffefa521 };

class ShellWidgetsTest : public ShellTest
{
};

//==============================================================================
TEST_F (ShellWidgetsTest, AFlashHoldsForTwoTicksThenHalvesToNothingOnTheTwelfth)
{
    // A flash starts at 3 and halves at each tick: 1.5 after the first, 0.75 after the second.
    // Nothing paints brighter than opaque, so levels above 1 look alike and the fade begins to
    // show at the second tick.
    vxm::ListIndicator indicator;
    indicator.setNumRows (4);
    EXPECT_FALSE (indicator.isTimerRunning()) << "a strip that never flashed is never woken";
    indicator.setCurrentRow (1);
    EXPECT_FLOAT_EQ (indicator.getLevel (1), 3.0f);
    EXPECT_TRUE (indicator.isTimerRunning());

    // Eleven halvings of 3 give 3 / 2048 = 0.00146484375. The twelfth would give about 0.00073,
    // which has to become exactly zero, so that the strip can come to rest.
    const float expected[] = { 1.5f, 0.75f, 0.375f, 0.1875f, 0.09375f, 0.046875f,
                               0.0234375f, 0.01171875f, 0.005859375f, 0.0029296875f, 0.00146484375f, 0.0f };

    for (int tick = 0; tick < 12; ++tick)
    {
        SCOPED_TRACE (tick + 1);
        indicator.timerCallback();
        EXPECT_FLOAT_EQ (indicator.getLevel (1), expected[tick]);
    }

    EXPECT_EQ (indicator.getLevel (0), 0.0f);
    // Clearing the last level and stopping take two ticks: the twelfth writes the zero, the
    // thirteenth finds every level at zero and stops the timer.
    EXPECT_TRUE (indicator.isTimerRunning()) << "the tick that cleared the last level";
    indicator.timerCallback();
    EXPECT_FALSE (indicator.isTimerRunning()) << "a faded strip stops its timer";
    indicator.setCurrentRow (2);
    EXPECT_TRUE (indicator.isTimerRunning());
}

TEST_F (ShellWidgetsTest, TheSameRowFlashesAgainOnlyAfterAReset)
{
    vxm::ListIndicator indicator;
    indicator.setNumRows (300);

    indicator.setCurrentRow (2);
    indicator.timerCallback();
    indicator.setCurrentRow (2);
    EXPECT_FLOAT_EQ (indicator.getLevel (2), 1.5f) << "a row still playing does not flash again";

    // Forgetting the current row is what lets the same row count as new: its level jumps from 1.5
    // back to 3.
    indicator.resetCurrentRow();
    indicator.setCurrentRow (2);
    EXPECT_FLOAT_EQ (indicator.getLevel (2), 3.0f);

    // Rows outside 0 to 255 do not flash, and asking for their level gives zero. With 300 rows
    // set, 256 is a real row of the list, so the limit is the indicator's own and not the row
    // count.
    for (const int row : { -1, 256, 1000 })
    {
        indicator.setCurrentRow (row);
        EXPECT_EQ (indicator.getLevel (row), 0.0f) << row;
    }

    indicator.setCurrentRow (255);
    EXPECT_FLOAT_EQ (indicator.getLevel (255), 3.0f) << "the last row that can flash";
}

TEST_F (ShellWidgetsTest, TheIndicatorPaintsTheFlashAtItsRowAndScroll)
{
    for (const float scale : uiScales)
    {
        SCOPED_TRACE (scale);
        const int rowHeight = (int) (30 * scale);
        vxm::ListIndicator indicator;
        indicator.setSize ((int) (10 * scale) + 2, rowHeight * 5);
        indicator.setRowHeight (rowHeight);
        indicator.setNumRows (6);
        // Two rows flash in turn. Moving on to row 1 leaves row 3 fading by itself, so after the
        // two ticks both stand at 3 / 4 = 0.75.
        indicator.setCurrentRow (3);
        indicator.setCurrentRow (1);
        indicator.timerCallback();
        indicator.timerCallback();
        indicator.setScrollOffset (rowHeight / 2);

        const auto image = paintComponent (indicator);
        const int x = indicator.getWidth() / 2;
        // Two ticks after their flashes rows 1 and 3 stand at 0.75, half a row higher for the scroll.
        const int scrolledTop = rowHeight - rowHeight / 2;
        // At a row height of 30 the scroll is 15, so row 1 starts at y = 15, row 2 at 45 and row 3
        // at 75. The samples one pixel below those tops, at 16, 46 and 76, would fall in rows 0, 1
        // and 2 of a strip that ignored the scroll.
        EXPECT_NEAR (image.getPixelAt (x, scrolledTop + 1).getFloatAlpha(), 0.75f, 0.02f);
        EXPECT_NEAR (image.getPixelAt (x, scrolledTop + 2 * rowHeight + 1).getFloatAlpha(), 0.75f, 0.02f);
        EXPECT_EQ (image.getPixelAt (x, scrolledTop + rowHeight + 1).getAlpha(), 0) << "a row that never played stays clear";

        // A fresh flash beside the two fading ones, so the snapshot shows both strengths.
        indicator.setCurrentRow (4);
        writeWidgetSnapshot (indicator, "list_indicator", scale);
    }
}

//==============================================================================
TEST_F (ShellWidgetsTest, OnlyALeftReleaseClicksTheCrossAndEdit)
{
    vxm::XButton cross;
    vxm::EditButton edit (&controller());
    int crossClicks = 0;
    int editClicks = 0;
    cross.onClick = [&] { ++crossClicks; };
    edit.onClick = [&] { ++editClicks; };
    cross.setSize (20, 20);
    edit.setSize (60, 30);

    for (auto* button : { static_cast<juce::Component*> (&cross), static_cast<juce::Component*> (&edit) })
    {
        // Both kinds of release arrive with no press before them; a button that took either kind
        // would count 2.
        button->mouseUp (mouseEventAt (*button, { 5.0f, 5.0f }, rightButton()));
        button->mouseUp (mouseEventAt (*button, { 5.0f, 5.0f }, leftButton()));
    }

    EXPECT_EQ (crossClicks, 1);
    EXPECT_EQ (editClicks, 1);
}

TEST_F (ShellWidgetsTest, CrossEditAndOverlaySnapshots)
{
    for (const float scale : uiScales)
    {
        SCOPED_TRACE (scale);
        setScale (scale);

        vxm::XButton cross;
        cross.setSize ((int) (24 * scale), (int) (24 * scale));
        const auto crossImage = paintComponent (cross);
        EXPECT_TRUE (areaHasColour (crossImage, { 2, 2, 3, 3 }, juce::Colours::white, 60)) << "the cross starts at the top left";
        writeWidgetSnapshot (cross, "x_button", scale);

        vxm::EditButton edit (&controller());
        edit.setSize ((int) (80 * scale), (int) (34 * scale));
        const auto editImage = paintComponent (edit);
        EXPECT_EQ (editImage.getPixelAt (3, 3), qlw::Colours::dark);
        EXPECT_GT (countBrightPixels (editImage, edit.getLocalBounds().reduced (2)), 5) << "white \"Edit\"";
        writeWidgetSnapshot (edit, "edit_button", scale);

        vxm::FileDropOverlay overlay;
        overlay.setSize ((int) (1000 * scale), (int) (600 * scale));
        ASSERT_NE (overlay.getDropPicture(), nullptr);
        const auto overlayImage = paintComponent (overlay);
        const auto corner = overlayImage.getPixelAt (2, 2);
        EXPECT_EQ (corner.getAlpha(), 0xcc);
        // JUCE's ARGB pixels hold colour multiplied by alpha, so a colour read back can be a step
        // or two off, while the alpha itself is stored as it is.
        EXPECT_NEAR (corner.getBlue(), 0x23, 2);
        EXPECT_GT (countBrightPixels (overlayImage, overlay.getLocalBounds().withSizeKeepingCentre (200, 60), 0.4f), 20)
            << "the waveform picture is drawn in the middle";
        writeWidgetSnapshot (overlay, "file_drop_overlay", scale);
    }
}

//==============================================================================
class AddSamplesTest : public ShellWidgetsTest
{
protected:
    // Removed without JUCE's folder search, which overran its copy of some names.
    AddSamplesTest() { removeTree (samples); }
    ~AddSamplesTest() override { removeTree (samples); }

    // Writes 64 samples of noise, making the parent folder first, so a caller can name a file in a
    // folder that does not exist yet. The format decides the content; the extension is the
    // caller's to choose.
    static bool writeWav (const juce::File& file, SampleFormat format = SampleFormat::wav16)
    {
        file.getParentDirectory().createDirectory();
        return writeSampleFile (file, format, makeNoise (1, 64), 44100.0);
    }

    // One of each case the menu has to take or refuse. The function is void because ASSERT_
    // returns without a value; that return ends this helper, not the test that called it.
    void makeFixture()
    {
        const auto drums = samples.getChildFile ("Drums");
        for (const char* name : { "kick.wav", "snare.wav" })
            ASSERT_TRUE (writeWav (drums.getChildFile (name)));
        ASSERT_TRUE (writeWav (drums.getChildFile ("hat.aif"), SampleFormat::aiff16));
        ASSERT_TRUE (writeWav (drums.getChildFile ("ride.flac"), SampleFormat::flac16));
        ASSERT_TRUE (writeWav (drums.getChildFile ("loop.ogg"), SampleFormat::oggVorbis));
        ASSERT_TRUE (writeWav (drums.getChildFile ("Clap.WAV")));
        ASSERT_TRUE (writeWav (drums.getChildFile ("Tom.AIFC"), SampleFormat::aiff16));
        ASSERT_TRUE (writeWav (drums.getChildFile (".hidden.wav")));
        ASSERT_TRUE (drums.getChildFile ("notes.txt").replaceWithText ("not audio"));
        ASSERT_TRUE (drums.getChildFile ("folder.wav").createDirectory().wasOk());
        // Opening a pipe for reading waits until someone opens it to write, so a menu that offered
        // this one could leave a load hanging. mkfifo gives 0 on success.
        ASSERT_EQ (mkfifo (drums.getChildFile ("pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);
        ASSERT_TRUE (drums.getChildFile ("nested").createDirectory().wasOk());
        ASSERT_TRUE (writeWav (drums.getChildFile ("nested").getChildFile ("deep.wav")));
        ASSERT_TRUE (samples.getChildFile ("Empty").createDirectory().wasOk());
        // Lies directly in the samples folder and holds text: it may add no item of its own, and
        // "Silence" is offered whatever the file contains.
        ASSERT_TRUE (samples.getChildFile ("Silence.wav").replaceWithText ("not audio"));
    }

    /** Lets the process-wide cache forget what earlier tests left of the
        Silence path: it is released by the second sweep after its request. */
    static void forgetUnheldSamples()
    {
        // The pointer shares the process's one cache and keeps it alive for this scope. Without
        // the sweeps, a sample loaded earlier from the same path could be served in place of what
        // is on the disk now.
        juce::SharedResourcePointer<vxm::SampleCache> cache;
        cache->sweep();
        cache->sweep();
    }

    // Set before the constructor's body empties the folder, and before the button is made. The
    // button therefore exists ahead of the files a test writes, and has to read the disk when its
    // menu is built, not when it is constructed.
    juce::File samples = vxm::AddSamplesButton::getSamplesFolder();
    vxm::AddSamplesButton button { &controller() };
};

TEST_F (AddSamplesTest, WithoutASamplesFolderOnlyDiskAndSilenceAreOffered)
{
    ASSERT_FALSE (samples.exists());
    // In these lists "---" stands for a separator and a trailing ">" for an item with a submenu.
    EXPECT_EQ (menuTexts (button.buildSourcesMenu()), juce::StringArray ({ "From disk...", "---", "Silence" }));
}

TEST_F (AddSamplesTest, EachFolderListsOnlyItsOwnSampleFiles)
{
    makeFixture();
    const auto menu = button.buildSourcesMenu();
    const auto texts = menuTexts (menu);

    ASSERT_EQ (texts.size(), 5) << texts.joinIntoString (" | ");
    EXPECT_TRUE (everyItemCanBeChosen (menu));
    EXPECT_EQ (texts[0], "From disk...");
    EXPECT_EQ (texts[1], "---");
    EXPECT_EQ (texts[2], "Silence");
    EXPECT_TRUE (texts.contains ("Drums>"));
    EXPECT_TRUE (texts.contains ("Empty>"));

    const auto* drums = findMenuItem (menu, "Drums");
    ASSERT_NE (drums, nullptr);
    ASSERT_NE (drums->subMenu, nullptr);
    auto drumNames = menuTexts (*drums->subMenu);
    // Sorted with regard to case, so capitals come first: "Tom" before "hat". The menu's own order
    // is checked in FoldersAndFilesComeInNameOrder.
    drumNames.sort (false);
    EXPECT_EQ (drumNames, juce::StringArray ({ "Clap", "Tom", "hat", "kick", "loop", "ride", "snare" }))
        << "every kind the instrument reads, in any case; no hidden file, no text, no folder or pipe named like a WAV, nothing from below";

    EXPECT_TRUE (menuTexts (*findMenuItem (menu, "Empty")->subMenu).isEmpty());
}

TEST_F (AddSamplesTest, NamesThatAreNotUtf8AreLeftOut)
{
    // The musician's own folders: JUCE's search of them overran its copy of
    // an overlong zero, and such a file could not be opened by its name anyway.
    makeFixture();
    const auto drums = samples.getChildFile ("Drums");
    for (const auto& [shape, name] : namesNotText())
    {
        // Written under a plain name and then moved, because a juce::File path is text and could
        // not carry the bytes of these names.
        const auto made = samples.getChildFile ("made.wav");
        ASSERT_TRUE (writeWav (made) && moveToName (made, drums, name + ".wav")) << shape;
        ASSERT_TRUE (makeFolderNamed (samples, name)) << shape;
    }

    const auto menu = button.buildSourcesMenu();
    EXPECT_EQ (menuTexts (menu), juce::StringArray ({ "From disk...", "---", "Silence", "Drums>", "Empty>" }));
    auto drumNames = menuTexts (*findMenuItem (menu, "Drums")->subMenu);
    drumNames.sort (false);
    EXPECT_EQ (drumNames, juce::StringArray ({ "Clap", "Tom", "hat", "kick", "loop", "ride", "snare" }));
}

// The "From disk..." and locate choosers offer what a drop and the menu take:
// JUCE's own browser matches its patterns in any case, a native dialog's shell
// patterns match case as it is written.
TEST_F (AddSamplesTest, TheChoosersOfferWhatDropsAndTheMenuTake)
{
    const juce::WildcardFileFilter juceBrowser (vxm::SampleFileTypes::chooserPatterns(), "*", "samples");
    const auto shellPatterns = juce::StringArray::fromTokens (vxm::SampleFileTypes::chooserPatterns(), ";", "");
    // True as soon as one pattern matches. fnmatch gives 0 for a match and, without flags, minds
    // case, so "Kick.Wav" passes only if a pattern covers mixed case; "*.wav" and "*.WAV" would
    // not be enough.
    const auto shellMatches = [&shellPatterns] (const juce::String& name)
    {
        for (const auto& pattern : shellPatterns)
            if (fnmatch (pattern.toRawUTF8(), name.toRawUTF8(), 0) == 0)
                return true;
        return false;
    };

    const struct
    {
        const char* name;
        // One verdict for four checks: the bare name, the name with a path, JUCE's browser and the
        // shell patterns have to agree.
        bool taken;
    } cases[] {
        { "kick.wav", true },   { "Kick.WAV", true },   { "Kick.Wav", true },  { "Loop.AIFF", true }, { "loop.aif", true },
        { "Hit.FLAC", true },   { "pad.ogg", true },    { "Pad.OGG", true },   { "Choir.aifc", true }, { "Choir.AIFC", true },
        { "Choir.AiFc", true }, { "take.bwf", true },   { "Song.mp3", true },  { "Song.MP3", true },
        { "notes.txt", false }, { "kick.wav.txt", false }, { "wav", false }, { "kick.wave", false }, { "kick.", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (vxm::SampleFileTypes::isSampleFileName (c.name), c.taken);
        // The folder's name has a dot in it, so the extension has to be read from the last part of
        // the path: "wav" inside loops.d is still no sample.
        EXPECT_EQ (vxm::SampleFileTypes::isSampleFileName (juce::String ("/home/me/loops.d/") + c.name), c.taken);
        EXPECT_EQ (juceBrowser.isFileSuitable (juce::File ("/home/me/" + juce::String (c.name))), c.taken);
        EXPECT_EQ (shellMatches (c.name), c.taken);
    }

    // Hidden names are kept out of the table above, because without flags fnmatch lets a "*" match
    // a leading dot: the patterns could take a name that this check refuses.
    EXPECT_FALSE (vxm::SampleFileTypes::isSampleFileName (".hidden.wav"));
    EXPECT_FALSE (vxm::SampleFileTypes::isSampleFileName ("/home/me/.hidden.wav"));
    // Here the folder ends in .wav and the file has no extension, so the path is refused.
    EXPECT_FALSE (vxm::SampleFileTypes::isSampleFileName ("/home/me/kit.wav/kick"));
}

// As a file chooser lists them: by name whatever the case, numbers by value.
TEST_F (AddSamplesTest, FoldersAndFilesComeInNameOrder)
{
    for (const char* folder : { "Tones", "loops", "Drums", "bass" })
        ASSERT_TRUE (samples.getChildFile (folder).createDirectory().wasOk());

    const auto drums = samples.getChildFile ("Drums");
    // "Clap" and "clap" are two files where the file system minds case. They are equal to a
    // comparison that ignores it, so the tie needs a rule of its own: the capital comes first.
    for (const char* name : { "snare.wav", "Kick.wav", "hat 10.wav", "clap.wav", "Hat 2.wav", "Clap.wav" })
        ASSERT_TRUE (writeWav (drums.getChildFile (name)));

    const auto menu = button.buildSourcesMenu();
    EXPECT_EQ (menuTexts (menu), juce::StringArray ({ "From disk...", "---", "Silence", "bass>", "Drums>", "loops>", "Tones>" }));
    // Compared without a sort, because the order is what is tested. By value 2 comes before 10; by
    // characters "hat 10" would come before "Hat 2".
    EXPECT_EQ (menuTexts (*findMenuItem (menu, "Drums")->subMenu),
               juce::StringArray ({ "Clap", "clap", "Hat 2", "hat 10", "Kick", "snare" }));
}

TEST_F (AddSamplesTest, ChoosingAFileOrSilenceAddsItsRow)
{
    makeFixture();
    auto& list = controller().getSampleListState();
    const auto menu = button.buildSourcesMenu();

    // The item's action is run directly, without opening the menu on screen.
    findMenuItem (*findMenuItem (menu, "Drums")->subMenu, "kick")->action();
    ASSERT_EQ (list.getNumRows(), 1);
    EXPECT_EQ (list.getFilePath (0), samples.getChildFile ("Drums").getChildFile ("kick.wav").getFullPathName());

    findMenuItem (menu, "Silence")->action();
    ASSERT_EQ (list.getNumRows(), 2);
    EXPECT_EQ (list.getFilePath (1), samples.getChildFile ("Silence.wav").getFullPathName());
}

// The factory pack brings Samples/Silence.wav; without it the "Silence" row
// still plays, as silence, and the folder is left as it was, so the pack still
// counts as missing. A document stored with that row reads it back the same way.
TEST_F (AddSamplesTest, SilenceAddsARowThatPlaysSilenceWithoutThePack)
{
    const auto silence = vxm::getSilenceSample();
    ASSERT_FALSE (silence.exists());
    ASSERT_FALSE (samples.exists());
    forgetUnheldSamples();
    juce::SharedResourcePointer<vxm::SampleCache> cache;

    // Run on the edited instrument and again on the reopened one, so both have to end in the same
    // state. An ASSERT_ that fails in here leaves the lambda, not the test.
    const auto loadedRest = [&cache] (VexmoreAudioProcessor& instrument)
    {
        // Wait for the cache to finish, then handle the messages still queued, before the row's
        // error flag is read.
        EXPECT_TRUE (waitFor ([&cache] { return ! cache->isLoading(); }));
        runPendingMessages();
        auto& list = instrument.getController().getSampleListState();
        ASSERT_EQ (list.getNumRows(), 1);
        EXPECT_EQ (list.getFilePath (0), vxm::getSilenceSample().getFullPathName());
        EXPECT_FALSE (list.getLoadError (0)) << "the row is marked as not loaded";

        const auto id = vxm::SampleCache::getSampleId (list.getFilePath (0));
        EXPECT_TRUE (cache->getFailureMessage (id).isEmpty()) << cache->getFailureMessage (id);
        const auto data = cache->getAudioData (id);
        ASSERT_NE (data, nullptr);
        ASSERT_TRUE (data->ready.load());
        EXPECT_EQ (data->sampleRate, vxm::SampleCache::silenceRate);
        EXPECT_EQ (data->buffer.getNumSamples(), vxm::SampleCache::silenceLength);
        for (int channel = 0; channel < data->buffer.getNumChannels(); ++channel)
            EXPECT_EQ (data->buffer.getMagnitude (channel, 0, data->buffer.getNumSamples()), 0.0f) << channel;
    };

    // The temporary menu lives to the end of this statement, so the item found in it is still
    // there when its action runs.
    findMenuItem (button.buildSourcesMenu(), "Silence")->action();
    loadedRest (*processor);
    EXPECT_FALSE (silence.exists()) << "the pack's marker was written";
    EXPECT_FALSE (samples.exists());
    EXPECT_FALSE (vxm::ContentWindow::isContentInstalled());

    // Played from the keys through the instrument, it renders zeros.
    processor->prepareToPlay (48000.0, 512);
    // A host playing at 120 beats a minute. At 48000 Hz a beat is half a second, or 24000 samples:
    // after 47 blocks of 512 the time is 24064 and the position is just past one beat.
    struct Transport : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo position;
            position.setBpm (120.0);
            position.setIsPlaying (true);
            position.setTimeInSamples (time);
            position.setPpqPosition ((double) time / 24000.0);
            return position;
        }
        juce::int64 time = 0;
    } transport;
    // The processor is handed a pointer to a local object, so it is set back to null below before
    // that object goes.
    processor->setPlayHead (&transport);
    juce::AudioBuffer<float> block (2, 512);
    float loudest = 0.0f;
    // 100 blocks of 512 are 51200 samples, a little over a second at 48000 Hz. The note starts in
    // the first block and no note-off follows, so it is held throughout.
    for (int i = 0; i < 100; ++i, transport.time += block.getNumSamples())
    {
        juce::MidiBuffer midi;
        if (i == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        block.clear();
        processor->processBlock (block, midi);
        // Comparisons with NaN are false, so jmax could drop one unnoticed. A sample that is not
        // finite counts as 1 instead, and fails the check for zero.
        for (int channel = 0; channel < 2; ++channel)
            for (int n = 0; n < block.getNumSamples(); ++n)
                loudest = std::isfinite (block.getSample (channel, n)) ? juce::jmax (loudest, std::abs (block.getSample (channel, n)))
                                                                       : 1.0f;
    }
    processor->setPlayHead (nullptr);
    processor->releaseResources();
    EXPECT_EQ (loudest, 0.0f);

    // Stored, the row names the factory folder's Silence.wav, and reads back as a rest.
    const auto stored = processor->createStateXml (false);
    ASSERT_NE (stored, nullptr);
    EXPECT_TRUE (stored->toString().contains ("Silence.wav"));
    VexmoreAudioProcessor reopened;
    runPendingMessages();
    ASSERT_TRUE (reopened.loadStateXml (*stored)) << reopened.getLastLoadProblem();
    loadedRest (reopened);
    EXPECT_FALSE (silence.exists());
}

// With the pack's file there, the row reads that file; a file there that
// is no audio is a sample that cannot be read, and says so.
TEST_F (AddSamplesTest, TheRowReadsThePacksSilenceWhereItIsThere)
{
    // Makes the samples folder as well. The length written here, 64 samples, is how the check
    // below recognises the file.
    ASSERT_TRUE (writeWav (vxm::getSilenceSample()));
    forgetUnheldSamples();
    findMenuItem (button.buildSourcesMenu(), "Silence")->action();
    ASSERT_TRUE (waitFor ([] { return ! juce::SharedResourcePointer<vxm::SampleCache>()->isLoading(); }));
    runPendingMessages();
    juce::SharedResourcePointer<vxm::SampleCache> cache;
    const auto data = cache->getAudioData (vxm::SampleCache::getSampleId (vxm::getSilenceSample().getFullPathName()));
    ASSERT_NE (data, nullptr);
    ASSERT_TRUE (data->ready.load());
    EXPECT_EQ (data->buffer.getNumSamples(), 64) << "the pack's own file";
    EXPECT_TRUE (vxm::ContentWindow::isContentInstalled());
}

TEST_F (AddSamplesTest, AnyReleaseOpensTheMenu)
{
    button.setSize (200, 40);
    button.mouseUp (mouseEventAt (button, { 10.0f, 10.0f }, rightButton()));
    EXPECT_EQ (countOpenMenus(), 1);
    // Closed here, and the messages run, so that no menu stays open into the next test.
    juce::PopupMenu::dismissAllActiveMenus();
    runPendingMessages();
}

TEST_F (AddSamplesTest, Snapshots)
{
    for (const float scale : uiScales)
    {
        SCOPED_TRACE (scale);
        setScale (scale);
        button.setSize ((int) (200 * scale), (int) (40 * scale));
        const auto image = paintComponent (button);
        EXPECT_EQ (image.getPixelAt (button.getWidth() / 2, 2), layout->getColour ("ColourAddSamples"));
        EXPECT_GT (countBrightPixels (image, button.getLocalBounds()), 10);
        writeWidgetSnapshot (button, "add_samples_button", scale);
    }
}

//==============================================================================
TEST_F (ShellWidgetsTest, UndoIsGreyWithoutHistoryAndAmberWithIt)
{
    vxm::UndoButton undo (&controller());
    // The history belongs to the controller and outlives this local button, so the button has to
    // be taken off its listeners at the end of the test.
    controller().getUndo().addChangeListener (&undo);
    auto& amplitude = controller().getAmplitudeListState();

    for (const float scale : uiScales)
    {
        SCOPED_TRACE (scale);
        setScale (scale);
        undo.setSize ((int) (120 * scale), (int) (50 * scale));
        // Emptying the history and taking one snapshot leaves a starting state with nothing before
        // it, so each scale begins unable to undo.
        controller().getUndo().reset();
        takeUndoSnapshot();
        ASSERT_FALSE (controller().canUndo());

        // Shown so at every opening until the first edit: dimmed, yet read
        // at 3:1, and plainly not as bright as a word that can be clicked.
        auto image = paintComponent (undo);
        const juce::Colour grey { 0xff444444 };
        EXPECT_EQ (image.getPixelAt (undo.getWidth() / 2, 3), grey);
        const auto dimmed = textContrastIn (image, undo.getLocalBounds().reduced (4));
        EXPECT_GE (dimmed, 3.0);
        EXPECT_LT (dimmed, 0.6 * qlw::contrastRatio (layout->getColour ("ColourWhite"), grey));
        writeWidgetSnapshot (undo, "undo_button_empty", scale);

        const int rowsBefore = amplitude.getNumRows();
        undo.mouseUp (mouseEventAt (undo, { 10.0f, 10.0f }, leftButton()));
        EXPECT_EQ (amplitude.getNumRows(), rowsBefore) << "nothing to undo";

        // The snapshot that follows, with the new row in it, gives the history a state to go back
        // from.
        controller().addAmplitudeRow (-1);
        takeUndoSnapshot();
        ASSERT_TRUE (controller().canUndo());

        image = paintComponent (undo);
        EXPECT_EQ (image.getPixelAt (undo.getWidth() / 2, 3), amber);
        writeWidgetSnapshot (undo, "undo_button_ready", scale);

        // The right release is tried while there is still a step to undo; after the left one it
        // would have nothing to act on and prove nothing.
        undo.mouseUp (mouseEventAt (undo, { 10.0f, 10.0f }, rightButton()));
        EXPECT_EQ (amplitude.getNumRows(), rowsBefore + 1) << "a right release does nothing";

        undo.mouseUp (mouseEventAt (undo, { 10.0f, 10.0f }, leftButton()));
        // Queued messages are handled before the rows are counted. The one step is then spent, and
        // the row count is back where this scale began.
        runPendingMessages();
        EXPECT_EQ (amplitude.getNumRows(), rowsBefore);
        EXPECT_FALSE (controller().canUndo());
    }

    controller().getUndo().removeChangeListener (&undo);
}

} // namespace
