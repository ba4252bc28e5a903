/*
 * Runs the factory content window in a real dialog against a loopback HTTP server and checks its
 * texts, layout, buttons, pictures and effect on the content folder. The fixture seeds an
 * installed pack of version 7 and remembers it in `before`. A test sets the server's reply, builds
 * editor and window with `open`, usually puts the window into the dialog with `showDialog`, then
 * clicks and waits on the message loop for the outcome. PATH, HOME and TMPDIR are process-wide
 * state, so each change to them is put back before the next test. Window and editor hang together:
 * the window is destroyed first.
 */
#include "ui/shell/ContentWindow.h"
#include "ui/content/ContentUnpacker.h"

#include "BinaryData.h"

#include "engine/SampleCache.h"
#include "model/ContentFolder.h"
#include "plugin/PluginProcessor.h"
#include "qlw/uikit/AudioProcessorEditorWithModals.h"
#include "qlw/utility/AtomicFile.h"

#include "tests/common/KilledChild.h"
#include "tests/common/LoopbackHttpServer.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/Snapshots.h"
#include "tests/common/ZipArchives.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace
{
// The value is not read. At namespace scope its initialiser runs before any test body, which is
// when the tests have to be tied to the message loop that the clicks and posted calls below depend
// on.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using vxm::ContentWindow;
using Phase = vxm::ContentDownload::Phase;
using LayoutStore = qlw::LayoutHelperWrapper<VexmoreAudioProcessor>;

// Both paths have to match what the window requests: replies are registered under them and the
// request counts are read back by them, so a changed path shows up as a failed wait or a wrong
// count.
const std::string versionPath = "/key/vxmFactoryVersion";
const std::string archivePath = "/public/vexmore_Factory_Content.zip";

// Stands in for the editor: the editor base on the real processor, a square
// window of 1000 units at a UI scale, with the dialog over all of it and the
// credits picture in the dialog's left column, as the editor gives it.
struct EditorStandIn : qlw::Legacy::AudioProcessorEditorWithModals
{
    EditorStandIn (VexmoreAudioProcessor& processor, float scale)
        : qlw::Legacy::AudioProcessorEditorWithModals (processor)
    {
        getModal().setImage (juce::ImageCache::getFromMemory (BinaryData::about_png, BinaryData::about_pngSize));
        // The size comes before the modal's bounds, which are taken from getLocalBounds() and
        // would be empty otherwise. The cast drops fractions: scale 1.25 gives 1250 by 1250.
        setSize ((int) (1000 * scale), (int) (1000 * scale));
        addChildComponent (getModal());
        getModal().setBounds (getLocalBounds());
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff3a4a5a));
        g.setColour (juce::Colours::white);
        g.drawFittedText ("vexmore", getLocalBounds(), juce::Justification::centred, 1);
    }
};

// A real processor (it loads the default skin into the shared layout store),
// the loopback server, an installed pack of version 7 and a temporary folder of
// the test's own.
struct ContentWindowTest : ::testing::Test
{
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to wait
        // for a server that never came up.
        ASSERT_TRUE (server.isRunning());

        // The processor's start-up recovery works on a thread of its own and
        // holds the install lock meanwhile: an install that started under it
        // would be refused as busy, so every test starts once it is done.
        startupRecovery->waitUntilDone();

        // With TMPDIR pointing here, whatever is written to the system's temporary folder lands in
        // a folder that starts empty, and noArchiveLeft() can simply count its entries.
        temporary.createDirectory();
        ::setenv ("TMPDIR", temporary.getFullPathName().toRawUTF8(), 1);

        content.getChildFile ("Samples").createDirectory();
        content.getChildFile (".contentVersion").replaceWithText ("7\n");
        content.getChildFile ("Samples/Silence.wav").replaceWithText ("old silence");
        // Taken last, once the version file and the sample are in place. Tests that expect a
        // refusal, a cancel or an undo compare the whole folder with this copy, contents included.
        before = vxmtest::folderContents (content);
    }

    void TearDown() override
    {
        // The window was built on a reference to the editor, so it has to go first. Both go before
        // the folders are deleted, so that work still running in the window has ended by then.
        window.reset();
        editor.reset();
        ::unsetenv ("TMPDIR");
        content.deleteRecursively();
        temporary.deleteRecursively();
    }

    vxm::ContentServer loopback() const { return vxm::ContentServer (server.getBaseAddress()); }

    ContentWindow& open (const vxm::ContentServer& contentServer, float scale = 1.0f)
    {
        // Assigning the new editor destroys the old one, so the old window must already be gone.
        // The returned reference holds until the next open() or the end of the test; loops that
        // call open() take a fresh one each time.
        window.reset();
        editor = std::make_unique<EditorStandIn> (processor, scale);
        window = std::make_unique<ContentWindow> (*editor, contentServer);
        return *window;
    }

    // Shows the window as the editor does: title, OK, content, 400 by 250.
    void showDialog (const juce::String& title)
    {
        qlw::Modal::Options options;
        options.title = title;
        options.flags = qlw::Modal::showOK | qlw::Modal::showTitle;
        options.width = 400;
        options.height = 250;
        // The dialog gets a plain pointer and the fixture stays the owner: window.reset() is what
        // destroys the content, even while the dialog is showing it.
        options.content = window.get();
        options.noFade = true;
        editor->getModal().show (options);
        vxmtest::runPendingMessages();
    }

    void clickDownload()
    {
        // triggerClick() posts the click instead of running it, so nothing has begun when it
        // returns. The wait lets the message loop deliver it. A failed ASSERT leaves this helper
        // only, and the calling test carries on.
        window->getDownloadButton().triggerClick();
        ASSERT_TRUE (vxmtest::waitFor ([&] { return window->getProgress().hasStarted(); }));
    }

    bool okEnabled() const { return editor->getModal().getOKButton().isEnabled(); }

    // Neither in the system's temporary folder nor beside the content folder,
    // where the archive is written.
    bool noArchiveLeft() const
    {
        // Looks at the direct neighbours of the content folder, not inside it, and tells an
        // unfinished file by its name.
        for (const auto& entry : juce::RangedDirectoryIterator (content.getParentDirectory(), false, "*", juce::File::findFilesAndDirectories))
            if (qlw::AtomicFile::isTemporaryName (entry.getFile().getFileName()))
                return false;

        // Any entry counts, a folder as well as a file, so a test that puts something of its own
        // into `temporary` cannot use this check.
        return temporary.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0;
    }

    // Declared before the processor and so destroyed after it: the store with the loaded skin
    // lives through the whole test, however many editors and windows come and go.
    juce::SharedResourcePointer<LayoutStore> layout;
    VexmoreAudioProcessor processor;
    // Refers to the one instance shared in the process, so waiting on it in SetUp waits for the
    // recovery that the processor started.
    juce::SharedResourcePointer<vxm::StartupRecovery> startupRecovery;
    vxmtest::LoopbackHttpServer server;
    // Worked out once, when the fixture is built. A test that changes HOME later gets another
    // folder from getContentFolder(), while TearDown still removes this one.
    juce::File content = vxm::getContentFolder();
    juce::File temporary = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("tmp");
    std::map<juce::String, juce::MemoryBlock> before;
    std::unique_ptr<EditorStandIn> editor;
    std::unique_ptr<ContentWindow> window;
};

juce::Rectangle<int> boundsOf (const juce::Component& c) { return c.getBounds(); }

//==============================================================================
TEST_F (ContentWindowTest, ChildrenSitWhereTheSkinPutsThemAndTheProgressLetsClicksThrough)
{
    auto& w = open (loopback());
    w.setSize (370, 175);
    // getComponentAt() finds nothing in a component that is not visible, so the click check at the
    // end needs this although the window is in no dialog.
    w.setVisible (true);

    // All four are centred in the width of 370: 60 + 250 + 60 for the buttons, 40 + 290 + 40 for
    // the notice. The notice spans y 20 to 95 and so covers the open button at 40 to 75; the
    // progress spans 103 to 173 and covers the download button at 120 to 155.
    EXPECT_EQ (boundsOf (w.getOpenLocationButton()), juce::Rectangle<int> (60, 40, 250, 35));
    EXPECT_EQ (boundsOf (w.getDownloadButton()), juce::Rectangle<int> (60, 120, 250, 35));
    EXPECT_EQ (boundsOf (w.getProgress()), juce::Rectangle<int> (0, 103, 370, 70));
    EXPECT_EQ (boundsOf (w.getNoticeLabel()), juce::Rectangle<int> (40, 20, 290, 75));

    EXPECT_EQ (w.getOpenLocationButton().getButtonText(), "Open Factory Content Location");
    EXPECT_EQ (w.getDownloadButton().getButtonText(), "Download Factory Content");
    EXPECT_EQ (w.getNoticeLabel().getName(), "newContent");
    // The notice is positioned from the start but has no parent until an update is offered.
    EXPECT_EQ (w.getNoticeLabel().getParentComponent(), nullptr);

    // The display lies over the download button, yet the button gets the click.
    EXPECT_EQ (w.getComponentAt (w.getDownloadButton().getBounds().getCentre()), &w.getDownloadButton());
}

// The pack counts as installed, and the "Missing Factory Content" prompt stays
// away, exactly while its Silence sample is a file in the content folder's
// "Samples": the musician's own samples there do not count, nor a version
// file left alone, and the Silence row, which plays without the file, never
// writes it.
TEST_F (ContentWindowTest, ThePackCountsAsInstalledWhileItsSilenceSampleIsThere)
{
    EXPECT_TRUE (ContentWindow::isContentInstalled());

    const auto marker = content.getChildFile ("Samples/Silence.wav");
    // Makes the parent folders as well. The four bytes are no playable sample, yet the last case
    // expects true with them: it is the file's presence that counts, not its content.
    const auto write = [] (const juce::File& file) { return file.getParentDirectory().createDirectory().wasOk() && file.replaceWithText ("RIFF"); };
    struct Case
    {
        const char* folderHolds;
        std::function<bool()> make;
        bool installed;
    };
    // The cases build on each other, so their order matters: each adds to what the one before
    // left. The third leaves a folder under the marker's name, which the fourth has to delete
    // before it can write a file there.
    const Case cases[] {
        { "the version file only", [] { return true; }, false },
        { "the musician's own samples", [&] { return write (content.getChildFile ("Samples/kick.wav"))
                                                      && write (content.getChildFile ("Samples/Drums/snare.wav")); }, false },
        { "a folder named as the marker", [&] { return marker.createDirectory().wasOk(); }, false },
        { "the pack's marker", [&] { return marker.deleteRecursively() && write (marker); }, true },
    };

    // SetUp put the marker there. Without it the first case sees the version file and an empty
    // Samples folder.
    ASSERT_TRUE (marker.deleteFile());
    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.make()) << c.folderHolds;
        EXPECT_EQ (ContentWindow::isContentInstalled(), c.installed) << c.folderHolds;
    }

    // A Silence row added without the pack leaves the folder as it was.
    ASSERT_TRUE (marker.deleteFile());
    const auto heldBefore = vxmtest::folderContents (content);
    processor.getController().addSamples ({ vxm::getSilenceSample() });
    // Comparing earlier could miss a file that is written while the sample is still loading.
    ASSERT_TRUE (vxmtest::waitFor ([] { return ! juce::SharedResourcePointer<vxm::SampleCache>()->isLoading(); }));
    EXPECT_EQ (vxmtest::folderContents (content), heldBefore);
    EXPECT_FALSE (ContentWindow::isContentInstalled());
}

//==============================================================================
struct UpdateCase
{
    const char* installed; // nullptr: no version file
    int status;
    const char* reply;
    bool offered;
};

TEST_F (ContentWindowTest, OpeningTheWindowFinishesOrUndoesAnInstallTheHostDiedIn)
{
    const auto archive = temporary.getChildFile ("pack.zip");
    const auto zip = vxmtest::makeZip (vxmtest::packOfVersion (8));
    archive.replaceWithData (zip.data(), zip.size());
    // Kept as a callable because it is run many times, each time in a child process that can be
    // killed partway without taking the test down.
    const auto install = [&] { return vxm::ContentUnpacker::unpack (archive, content, {}).wasOk(); };

    // The first step at which a dying host leaves a mix of the two packs.
    const auto steps = vxmtest::runInChild (install, 0).steps;
    // The run with 0 goes through to the end. It gives the number of steps to try and, here, the
    // finished state that the killed runs are compared with.
    const auto installed = vxmtest::folderContents (content);
    auto mixedAt = 0;

    for (int k = 1; k <= steps && mixedAt == 0; ++k)
    {
        // The folder is put back to the old pack for each attempt, so every kill starts from the
        // same state and k alone decides how far the install got.
        ASSERT_TRUE (vxmtest::runInChild (install, k, [&] { vxmtest::restoreFolder (content, before); }).killed);
        // A state equal to `before` or to `installed` needs no repair. The first one that is
        // neither is the mix wanted here, and the loop ends with the folder left in it.
        if (const auto now = vxmtest::folderContents (content); now != before && now != installed)
            mixedAt = k;
    }

    // Without a mix on disk the checks below would pass with nothing having been repaired.
    ASSERT_NE (mixedAt, 0);
    // Building the window has to do the repair by itself. The start-up recovery ended in SetUp,
    // before the mix existed, and no server is given that could supply a new pack.
    open (vxm::ContentServer());

    EXPECT_EQ (vxmtest::folderContents (content), before) << "a commit without its version is undone";
    // Hidden folders beside the content folder would be remains of the interrupted install. Each
    // one found is reported by name as a failure of its own.
    for (const auto& entry : juce::RangedDirectoryIterator (content.getParentDirectory(), false, ".*", juce::File::findDirectories))
        ADD_FAILURE() << entry.getFile().getFileName() << " was left";
}

TEST_F (ContentWindowTest, ANewerVersionOnTheServerPutsTheNoticeInPlaceOfTheOpenButton)
{
    // Only a strictly higher number is offered: 8 against 7, but not 7 or 6. A missing version
    // file ranks below 1. The error replies begin with digits that would beat the installed number
    // if read loosely. The body "500" is a whole number, so there the status alone must rule it
    // out; "502 Bad Gateway" comes with status 200, so there the text after the digits must.
    const UpdateCase cases[] = {
        { "7\n", 200, "8", true },
        { "7\n", 200, "7", false },
        { "7\n", 200, "6", false },
        { nullptr, 200, "1", true },
        { "7\n", 404, "404 page not found", false },
        { "0", 500, "500", false },
        { "0", 200, "502 Bad Gateway", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.installed != nullptr ? c.installed : "(none)").trim() + " vs "
                      + juce::String (c.status) + " '" + c.reply + "'");

        if (c.installed != nullptr)
            content.getChildFile (".contentVersion").replaceWithText (c.installed);
        else
            content.getChildFile (".contentVersion").deleteFile();

        server.setReply (versionPath, { c.status, c.reply });
        // The server lives through all the cases and its count keeps growing, so each case has to
        // look at the difference.
        const auto requestsBefore = server.getRequestCount (versionPath);

        auto& w = open (loopback());
        w.setSize (370, 175);
        int offers = 0;
        // The callback writes to a local of this round. The wait for the end of the check and the
        // message run below let it arrive while the local still exists, and would also bring out a
        // second offer.
        w.checkForUpdate ([&] { ++offers; });

        ASSERT_TRUE (vxmtest::waitFor ([&] { return w.hasUpdateCheckEnded(); }));
        EXPECT_GT (server.getRequestCount (versionPath), requestsBefore);
        vxmtest::runPendingMessages();

        EXPECT_EQ (offers, c.offered ? 1 : 0);
        // The notice and the open button change places: one of the two is a child of the window,
        // never both.
        EXPECT_EQ (w.getNoticeLabel().getParentComponent() == &w, c.offered);
        EXPECT_EQ (w.getNoticeLabel().isVisible(), c.offered);
        EXPECT_EQ (w.getOpenLocationButton().getParentComponent() == &w, ! c.offered);
    }
}

TEST_F (ContentWindowTest, ABuildWithoutAServerSkipsTheCheckAndSaysWhereSamplesGo)
{
    auto& w = open (vxm::ContentServer());
    bool offered = false;
    w.checkForUpdate ([&] { offered = true; });
    // Gives an offer that was posted by mistake the chance to arrive before `offered` is read.
    vxmtest::runPendingMessages();
    showDialog ("Missing Factory Content");
    vxmtest::snapshotComponent (*editor, "content_window_no_server_1");

    EXPECT_FALSE (offered);
    EXPECT_EQ (w.getInstalledVersion(), 7);
    EXPECT_FALSE (w.getDownloadButton().isVisible()) << "nothing to download";
    EXPECT_FALSE (w.getDownloadButton().isEnabled());
    EXPECT_EQ (server.getRequestCount (versionPath), 0);

    auto& note = w.getSamplesFolderLabel();
    EXPECT_TRUE (note.isVisible());
    EXPECT_TRUE (note.getText().startsWith ("This build has no content server"));
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // The folder is written relative to the home folder behind "~/", and has to end the text so
    // that it can be read as one path.
    EXPECT_TRUE (note.getText().endsWith ("~/" + vxm::getContentFolder().getChildFile ("Samples").getRelativePathFrom (home)))
        << note.getText();
    EXPECT_GE (note.getY(), w.getOpenLocationButton().getBottom());
    EXPECT_LE (note.getBottom(), w.getHeight());
}

// Without a server the prompt is shown once in a run, and asking whether to
// show it uses nothing up; with one, at every opening, since it can then fetch
// the pack.
TEST (ContentPromptTest, WithoutAServerThePromptIsShownOncePerRun)
{
    // No fixture is needed, as nothing is opened or fetched: the two servers differ in whether
    // they have an address, and the answer turns on that.
    const vxm::ContentServer none, some ("https://content.example");
    for (int asked = 0; asked < 3; ++asked)
    {
        EXPECT_TRUE (ContentWindow::shouldPromptForMissingContent (some)) << asked;
        EXPECT_TRUE (ContentWindow::shouldPromptForMissingContent (none)) << asked;
    }
    // The mark belongs to the class and not to a window. The loop above therefore needs a run in
    // which nothing has set it yet.
    ContentWindow::missingContentPromptShown();
    for (int opening = 0; opening < 3; ++opening)
    {
        EXPECT_FALSE (ContentWindow::shouldPromptForMissingContent (none)) << opening;
        EXPECT_TRUE (ContentWindow::shouldPromptForMissingContent (some)) << opening;
    }
}

// The prompt as the editor shows it, picture column and all: every child lies
// within the width the column leaves, and every button's text fits on it.
TEST_F (ContentWindowTest, ThePromptsContentFitsBesideTheDialogsPictureAtEveryScale)
{
    for (const auto scale : vxmtest::uiScales)
    {
        for (const auto withServer : { true, false })
        {
            const auto name = juce::String (withServer ? "server_" : "no_server_") + juce::String (scale);
            SCOPED_TRACE (name.toStdString());
            auto& w = open (withServer ? loopback() : vxm::ContentServer(), scale);
            showDialog ("Missing Factory Content");
            vxmtest::snapshotComponent (*editor, "content_window_fits_" + name);

            auto& body = *w.getParentComponent();
            // The column takes at least a third of the body's height in width. With a body 250
            // high, 250 / 3 is 83 and the window has to start at 84 or further right.
            EXPECT_GT (w.getX(), body.getHeight() / 3) << "right of the picture column";
            EXPECT_LE (w.getRight(), body.getWidth());

            for (auto* button : { &w.getOpenLocationButton(), &w.getDownloadButton() })
            {
                // Without a server the download button is hidden and its bounds do not matter.
                if (! button->isVisible())
                    continue;
                EXPECT_TRUE (w.getLocalBounds().contains (button->getBounds())) << button->getButtonText();
                const auto font = button->getLookAndFeel().getTextButtonFont (*button, button->getHeight());
                // Eight units stay free for the button's edges: a button 250 wide may carry text
                // up to 242 wide.
                EXPECT_LE (font.getStringWidthFloat (button->getButtonText()), (float) button->getWidth() - 8.0f)
                    << button->getButtonText();
            }
            if (! withServer)
                EXPECT_TRUE (w.getLocalBounds().contains (w.getSamplesFolderLabel().getBounds()));
        }
    }
}

//==============================================================================
TEST_F (ContentWindowTest, DownloadingShowsEachStepThenTheDoneTextsAndGivesOKBack)
{
    server.setReply (archivePath, { 200, vxmtest::makeZip (vxmtest::packOfVersion (8)) });
    open (loopback());
    showDialog ("Update Factory Content");

    std::vector<juce::String> shown;
    // Set before the click, so that the first status, 0.0%, is recorded too.
    window->getProgress().onStatusChange = [&]
    {
        const auto& p = window->getProgress();
        shown.push_back (p.getStatusText() + " | " + p.getBarText() + " | " + p.getDetailText());
    };

    clickDownload();
    EXPECT_FALSE (okEnabled());
    EXPECT_FALSE (window->getDownloadButton().isVisible());
    EXPECT_FALSE (window->getOpenLocationButton().isEnabled());

    ASSERT_TRUE (vxmtest::waitFor ([&] { return window->getProgress().hasEnded(); }));

    // The whole list is compared, so a repeated, skipped or reordered status fails as well.
    // Unpacking moves in quarters and shows no 100%: the done text comes in its place, with an
    // empty bar text because the bar is gone.
    const std::vector<juce::String> expected {
        "Downloading Factory Content | 0.0% | ",
        "Downloading Factory Content | 100.0% | ", // the whole pack in its first chunk
        "Unpacking Factory Content | 0.0% | ",
        "Unpacking Factory Content | 25.0% | ",
        "Unpacking Factory Content | 50.0% | ",
        "Unpacking Factory Content | 75.0% | ",
        "Factory Content Downloaded and Installed |  | Restart plugin to complete the process.",
    };
    EXPECT_EQ (shown, expected);
    EXPECT_TRUE (okEnabled());
    EXPECT_FALSE (window->getProgress().showsBar());
    EXPECT_EQ (content.getChildFile (".contentVersion").loadFileAsString(), "8\n");
    EXPECT_EQ (content.getChildFile ("Presets/Drums/Kit.xml").loadFileAsString(), "<vexmore/>");
    EXPECT_TRUE (noArchiveLeft());

    // The download runs once per window: starting again starts nothing, so
    // nothing new is shown and the server is asked no more.
    window->getProgress().start();
    // Lets a wrongly started second download show itself before the list and the request count are
    // checked.
    vxmtest::runPendingMessages();
    EXPECT_EQ (shown, expected);
    EXPECT_TRUE (window->getProgress().hasEnded());
    EXPECT_EQ (server.getRequestCount (archivePath), 1);
}

struct WindowFailure
{
    const char* what;
    vxmtest::HttpReply reply;
    const char* headline;
};

TEST_F (ContentWindowTest, EveryFailureShowsWhyGivesOKBackAndLeavesTheFolderAlone)
{
    const auto pack = vxmtest::makeZip (vxmtest::packOfVersion (8));
    // The odd item is added to an otherwise complete pack, so it is the only reason there can be
    // for a refusal.
    auto withItem = [] (vxmtest::ZipItem item)
    {
        auto items = vxmtest::packOfVersion (8);
        items.push_back (std::move (item));
        return vxmtest::makeZip (items);
    };
    auto noVersion = vxmtest::packOfVersion (8);
    // The version file is the first item of the pack; everything else stays in.
    noVersion.erase (noVersion.begin());

    const char* failed = "Factory Content Download Failed";
    const char* refused = "Factory Content Not Installed";

    // The headline tells where it went wrong. A bad status or a body that ends early is a failed
    // download; an archive that arrived whole but is not accepted is not installed. So half a pack
    // counts as failed, while a pack shortened by 30 bytes arrives complete and is refused, having
    // lost the zip's end record. The huge item gives a size of 3 GiB for four bytes of data, so it
    // can be refused without unpacking that much.
    const WindowFailure cases[] = {
        { "404 with a digit-leading body", { 404, "404 page not found" }, failed },
        { "500 with a digit-leading body", { 500, "500 internal error" }, failed },
        { "a transfer cut short", { 200, pack, true, pack.size() / 2 }, failed },
        { "a truncated archive", { 200, pack.substr (0, pack.size() - 30) }, refused },
        { "a body that is no zip", { 200, "502 Bad Gateway" }, refused },
        { "an empty archive", { 200, vxmtest::makeZip ({}) }, refused },
        { "a climbing entry", { 200, withItem ({ "../escaped.wav", "x" }) }, refused },
        { "an absolute entry", { 200, withItem ({ "/tmp/escaped.wav", "x" }) }, refused },
        { "a symbolic link", { 200, withItem ({ "Samples/link.wav", "/etc/passwd", 0120777 }) }, refused },
        { "an archive over the cap", { 200, withItem ({ "Samples/Huge.wav", "tiny", 0100644, 3LL << 30, false, 0, 8 }) }, refused },
        { "no version file", { 200, vxmtest::makeZip (noVersion) }, refused },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        server.setReply (archivePath, c.reply);
        // A download runs once per window, so each case needs a new one. The folder needs no reset
        // between cases, since every case has to leave it equal to `before`.
        open (loopback());
        showDialog ("Update Factory Content");

        clickDownload();
        ASSERT_TRUE (vxmtest::waitFor ([&] { return window->getProgress().hasEnded(); }));

        const auto& progress = window->getProgress();
        EXPECT_EQ (progress.getStatus().phase, Phase::failed);
        EXPECT_EQ (progress.getStatusText(), c.headline);
        EXPECT_TRUE (progress.getDetailText().isNotEmpty());
        EXPECT_FALSE (progress.showsBar());
        EXPECT_TRUE (okEnabled());
        EXPECT_EQ (vxmtest::folderContents (content), before);
        EXPECT_TRUE (noArchiveLeft());
    }
}

//==============================================================================
TEST_F (ContentWindowTest, ClosingTheEditorDuringACheckADownloadOrAnUnpackCancelsTheWork)
{
    auto items = vxmtest::packOfVersion (8);
    items.push_back ({ "Samples/Noise.wav", std::string (100000, 'n') });
    const auto pack = vxmtest::makeZip (items);

    auto big = vxmtest::packOfVersion (8);
    // 24 files of 8 MiB make 192 MiB to write, but zeros deflate to very little. The transfer is
    // short and the unpacking long enough to be caught in the middle.
    for (int i = 0; i < 24; ++i)
        big.push_back ({ "Samples/Big" + std::to_string (i) + ".wav", std::string (8 << 20, '\0') });
    const auto bigPack = vxmtest::makeDeflatedZip (big);

    auto closeEditor = [&]
    {
        // The counter is unsigned, so the difference stays right even if it wraps in between. The
        // limit of three seconds separates stopping the work from waiting for it to finish.
        const auto started = juce::Time::getMillisecondCounter();
        window.reset();
        editor.reset();
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 3000u);
        vxmtest::runPendingMessages(); // calls posted before the close arrive at nothing
        EXPECT_EQ (vxmtest::folderContents (content), before);
        EXPECT_TRUE (noArchiveLeft());
    };

    {
        SCOPED_TRACE ("during the version check");
        // The reply is held before any of its body is sent. "9" is above the installed 7, so it
        // would be offered if it got through, and that makes the FAIL in the callback a real
        // check.
        server.setReply (versionPath, { 200, "9", true, 0, true });
        open (loopback()).checkForUpdate ([] { FAIL() << "offered after closing"; });
        ASSERT_TRUE (vxmtest::waitFor ([&] { return server.isHolding(); }));
        // Closed while the server still holds the reply: a window that waited for the answer would
        // run past the time limit. The reply is released only afterwards.
        closeEditor();
        server.releaseHeld();
    }
    {
        SCOPED_TRACE ("during the download");
        server.setReply (archivePath, { 200, pack, true, pack.size() / 2, true });
        open (loopback());
        showDialog ("Update Factory Content");
        clickDownload();
        ASSERT_TRUE (vxmtest::waitFor ([&] { return server.isHolding(); }));
        closeEditor();
        server.releaseHeld();
    }
    {
        SCOPED_TRACE ("during the unpacking");
        server.setReply (archivePath, { 200, bigPack });
        open (loopback());
        showDialog ("Update Factory Content");
        clickDownload();
        // Nothing holds the work at this point, so the test relies on the size of the pack to be
        // still unpacking when the editor closes.
        ASSERT_TRUE (vxmtest::waitFor ([&] { return window->getProgress().getStatus().phase == Phase::unpacking; }));
        closeEditor();
    }
}

//==============================================================================
// A stand-in file manager early on PATH that writes down its arguments.
struct FakeFileManager
{
    // `exitCode` is what it ends with: 3 is the starter's "no tool for this on the desktop".
    explicit FakeFileManager (int exitCode = 0)
    {
        folder.createDirectory();
        // Carries the name of the command the window starts. The script writes one line per
        // argument, so a path with spaces stays one line and a split one would give several. It is
        // saved with plain line feeds, because a carriage return after "#!/bin/sh" would keep it
        // from starting.
        auto script = folder.getChildFile ("xdg-open");
        // The record appears whole: written beside it, then renamed into place.
        script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                                + partial.getFullPathName() + "\" && mv \"" + partial.getFullPathName() + "\" \""
                                + record.getFullPathName() + "\"\nexit " + juce::String (exitCode) + "\n",
                                false, false, "\n");
        // Without the execute bit the search along PATH would not run this file.
        script.setExecutePermission (true);
        // The old value is kept for the destructor. The folder is put in front of it and does not
        // replace it, as the script itself needs `mv` from the usual places.
        oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
        ::setenv ("PATH", (folder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    ~FakeFileManager()
    {
        ::setenv ("PATH", oldPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::StringArray waitForArguments() const
    {
        // The result of the wait is not used: if no record appears, the list comes back empty and
        // the caller's comparison fails.
        vxmtest::waitFor ([&] { return record.existsAsFile(); });
        juce::StringArray lines;
        record.readLines (lines);
        lines.removeEmptyStrings();
        return lines;
    }

    // Has to stay ahead of `record` and `partial`, whose initialisers use it.
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("fake-bin");
    juce::File record = folder.getChildFile ("arguments.txt");
    juce::File partial = folder.getChildFile (".arguments.txt.partial");
    juce::String oldPath;
};

TEST_F (ContentWindowTest, RevealingTheFolderStartsTheFileManagerWithThePathAsOneArgument)
{
    // Created before HOME changes, so its folder and record lie in the ordinary home and stay
    // where they are.
    FakeFileManager fileManager;

    // A home whose name a shell would act on: nothing of it may be run.
    const auto oldHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    // Quotes, a command substitution, backticks and a semicolon: if the path passed through a
    // shell, a `pwned` or `pwned2` file would appear or the path would arrive changed.
    const auto strangeHome = juce::File (oldHome).getChildFile ("it's \"$(touch pwned)\" `touch pwned2`; home");
    strangeHome.createDirectory();
    ::setenv ("HOME", strangeHome.getFullPathName().toRawUTF8(), 1);
    // Runs on a failed ASSERT as well, so HOME is back before TearDown and the next test.
    const juce::ScopeGuard restoreHome { [&] { ::setenv ("HOME", oldHome.toRawUTF8(), 1); } };

    // Asked for again instead of taking `content`, so that it lies under the strange home.
    const auto samples = vxm::getContentFolder().getChildFile ("Samples");
    EXPECT_EQ (ContentWindow::revealCommand (samples), juce::StringArray (juce::String ("xdg-open"), samples.getFullPathName()));

    auto& w = open (loopback());

    // A fresh install: neither the Samples folder nor the content folder
    // exists yet. The folder is ours, so the click makes it and opens it.
    ASSERT_FALSE (vxm::getContentFolder().exists());
    w.getOpenLocationButton().triggerClick();

    EXPECT_EQ (fileManager.waitForArguments(), juce::StringArray (samples.getFullPathName()));
    EXPECT_TRUE (samples.isDirectory());
    EXPECT_FALSE (w.getRevealProblemLabel().isVisible());
    // A relative `touch` writes to the working directory of whatever ran it, hence a look at
    // several likely places.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_FALSE (strangeHome.getChildFile ("pwned").exists());
    EXPECT_FALSE (strangeHome.getParentDirectory().getChildFile ("pwned2").exists());
    // Has to come while HOME still names the strange home, since the path is worked out from it.
    vxm::getContentFolder().getParentDirectory().getParentDirectory().deleteRecursively();
}

// When nothing opens, the window says why and where the folder is, in place
// of the samples note, with a content server or without one.
TEST_F (ContentWindowTest, RevealingSaysWhyNothingOpened)
{
    const auto samples = content.getChildFile ("Samples");
    const auto oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    const juce::ScopeGuard restorePath { [&] { ::setenv ("PATH", oldPath.toRawUTF8(), 1); } };
    const auto emptyBin = temporary.getChildFile ("empty-bin");

    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        int fileManagerExit;
        bool startsFileManager;
        const char* says;
    };
    // Three ways to fail. A plain file where the folder belongs keeps it from being made, so
    // nothing is started. An exit code of 3 is known only after the file manager was started and
    // has ended. With PATH reduced to an empty folder, the fake is on disk but cannot be found.
    const Case cases[] {
        { "the folder cannot be made",
          [&] {
              content.deleteRecursively();
              content.replaceWithText ("a file where the content folder belongs");
          },
          0, false, "Could not make the folder" },
        { "the desktop has no tool for folders", [] {}, 3, true, "No file manager could open the folder" },
        { "no starter is installed",
          [&] {
              emptyBin.createDirectory();
              ::setenv ("PATH", emptyBin.getFullPathName().toRawUTF8(), 1);
          },
          0, false, "No file manager could open the folder" },
    };

    for (const auto& c : cases)
    {
        for (const auto withServer : { true, false })
        {
            SCOPED_TRACE (juce::String (c.what) + (withServer ? ", with a server" : ", without a server"));
            // Removes the Samples folder so that the click has to make it again, except where the
            // case prevents that.
            samples.deleteRecursively();
            FakeFileManager fileManager (c.fileManagerExit);
            // Has to follow the fake file manager, whose constructor puts its own folder on PATH;
            // the last case then overrides that.
            c.arrange();

            auto& w = open (withServer ? loopback() : vxm::ContentServer());
            showDialog ("Missing Factory Content");
            w.getOpenLocationButton().triggerClick();

            auto& problem = w.getRevealProblemLabel();
            // The message may come late: with exit code 3 it has to wait for the started process
            // to end.
            ASSERT_TRUE (vxmtest::waitFor ([&] { return problem.isVisible(); }));
            EXPECT_TRUE (problem.getText().startsWith (c.says)) << problem.getText();
            EXPECT_TRUE (problem.getText().contains ("QuorlaneWorks/vexmore/Samples")) << "says where the folder is";
            EXPECT_FALSE (w.getSamplesFolderLabel().isVisible());
            EXPECT_GE (problem.getY(), w.getOpenLocationButton().getBottom());
            // With a server the download button sits below, and the message must not run into it.
            if (withServer)
                EXPECT_LE (problem.getBottom(), w.getDownloadButton().getY());
            if (c.startsFileManager)
                EXPECT_EQ (fileManager.waitForArguments(), juce::StringArray (samples.getFullPathName()));

            const auto picture = vxmtest::snapshotComponent (
                *editor, juce::String ("content_window_reveal_problem_") + (withServer ? "server_" : "no_server_")
                             + juce::File::createLegalFileName (c.what));
            // The picture is of the whole editor, so the label's area is converted to the editor's
            // coordinates first.
            EXPECT_GE (vxmtest::textContrastIn (picture, editor->getLocalArea (&problem, problem.getLocalBounds())), 4.5);

            ::setenv ("PATH", oldPath.toRawUTF8(), 1);
            // Takes away the file the first case left in place of the folder. In the other cases
            // it is a folder that holds something, which deleteFile() leaves alone.
            content.deleteFile();
        }
    }

    // Once the folder can be opened, the next click clears the message.
    FakeFileManager working;
    auto& w = open (vxm::ContentServer());
    showDialog ("Missing Factory Content");
    content.deleteFile();
    content.createDirectory();
    emptyBin.deleteRecursively();
    ::setenv ("PATH", emptyBin.getFullPathName().toRawUTF8(), 1);
    // This click has to fail so that there is a message to clear: PATH names a folder that no
    // longer exists, although `working` is ready.
    w.getOpenLocationButton().triggerClick();
    ASSERT_TRUE (vxmtest::waitFor ([&] { return w.getRevealProblemLabel().isVisible(); }));
    ::setenv ("PATH", oldPath.toRawUTF8(), 1);
    // With no record left, the wait below can end only on the second click.
    working.record.deleteFile();
    ::setenv ("PATH", (working.folder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    w.getOpenLocationButton().triggerClick();
    EXPECT_EQ (working.waitForArguments(), juce::StringArray (samples.getFullPathName()));
    EXPECT_FALSE (w.getRevealProblemLabel().isVisible());
    EXPECT_TRUE (w.getSamplesFolderLabel().isVisible());
    // The file manager's exit is noticed later than the click. The message is checked again after
    // the watching has ended, as a successful exit must not bring it back.
    ASSERT_TRUE (vxmtest::waitFor ([&] { return ! w.isWatchingFileManager(); }));
    EXPECT_FALSE (w.getRevealProblemLabel().isVisible());
}

//==============================================================================
// One picture per state at every UI scale, with colour probes where the states differ.
TEST_F (ContentWindowTest, SnapshotsOfEveryState)
{
    auto items = vxmtest::packOfVersion (8);
    items.push_back ({ "Samples/Noise.wav", std::string (100000, 'n') });
    const auto pack = vxmtest::makeZip (items);

    auto snapshot = [&] (const juce::String& state, float scale)
    {
        return vxmtest::snapshotComponent (*editor, "content_window_" + state + "_" + juce::String (scale));
    };

    // Probe the pixel a few pixels into the bar's left end, in editor coordinates.
    auto barProbe = [&] (const juce::Image& image)
    {
        // Finds the bar by the same centring: in a progress of 370 by 70, the part below the top
        // 20 is 50 high, which puts the bar at 85, 35 and the probe at 90, 45.
        const auto& progress = window->getProgress();
        const auto bar = progress.getLocalBounds().withTrimmedTop (20).withSizeKeepingCentre (200, 20);
        const auto point = editor->getLocalPoint (&progress, bar.getPosition() + juce::Point<int> (5, 10));
        return image.getPixelAt (point.x, point.y);
    };

    for (const auto scale : vxmtest::uiScales)
    {
        SCOPED_TRACE (scale);

        open (loopback(), scale);
        showDialog ("Missing Factory Content");
        snapshot ("missing", scale);

        // This works in each round only because version 7 is put back at the end of the loop; with
        // 8 installed there would be no offer and the wait would fail.
        server.setReply (versionPath, { 200, "8" });
        bool offered = false;
        window->checkForUpdate ([&] { offered = true; });
        ASSERT_TRUE (vxmtest::waitFor ([&] { return offered; }));
        // The same window is shown again under the new title, so the picture has the notice where
        // the open button was.
        showDialog ("Update Factory Content");
        snapshot ("update", scale);

        // Sends six tenths of the pack and then holds, which keeps the picture steady. The product
        // comes first: 6 / 10 by itself would be 0 in whole numbers.
        server.setReply (archivePath, { 200, pack, true, pack.size() * 6 / 10, true });
        clickDownload();
        // Holding only says what the server has sent; the fraction says what the window has taken
        // in. Above 0.05 a bar of 200 is filled for more than 10, so the probe 5 from its left end
        // hits the filled part.
        ASSERT_TRUE (vxmtest::waitFor ([&] { return server.isHolding() && window->getProgress().getStatus().fraction > 0.05f; }));
        const auto downloading = snapshot ("downloading", scale);
        // OK cannot be pressed while the pack comes in: dimmed, yet still read.
        auto& ok = editor->getModal().getOKButton();
        // Kept as a value and used again on the finished picture. By then `ok` belongs to a
        // destroyed editor, but the new one has the same scale and so the same layout.
        const auto okArea = editor->getLocalArea (&ok, ok.getLocalBounds());
        ASSERT_FALSE (okEnabled());
        const auto dimmedOK = vxmtest::textContrastIn (downloading, okArea);
        EXPECT_GE (dimmedOK, 3.0) << "the dimmed OK";
        const auto filled = barProbe (downloading);
        EXPECT_GT (filled.getRed(), 150);
        EXPECT_LT (filled.getGreen(), 90);
        // The reply ends at six tenths once it is let go, and that turns this download into the
        // failed state.
        server.releaseHeld();
        ASSERT_TRUE (vxmtest::waitFor ([&] { return window->getProgress().hasEnded(); }));
        snapshot ("failed", scale);
        EXPECT_EQ (window->getProgress().getStatusText(), "Factory Content Download Failed");

        server.setReply (archivePath, { 200, pack });
        open (loopback(), scale);
        showDialog ("Update Factory Content");
        clickDownload();
        ASSERT_TRUE (vxmtest::waitFor ([&] { return window->getProgress().hasEnded(); }));
        const auto done = snapshot ("done", scale);
        EXPECT_EQ (window->getProgress().getStatusText(), "Factory Content Downloaded and Installed");
        ASSERT_TRUE (okEnabled());
        // The limit is relative: if the enabled text has a contrast of 10, the dimmed one has to
        // stay below 8, and by the check above not under 3.
        EXPECT_LT (dimmedOK, 0.8 * vxmtest::textContrastIn (done, okArea)) << "the dimmed OK looks as if it could be pressed";
        EXPECT_LT (barProbe (done).getRed(), 100) << "no bar once done";

        // The finished download installed version 8. Both files go back to the old pack so that
        // the next scale starts from the same state.
        content.getChildFile (".contentVersion").replaceWithText ("7\n");
        content.getChildFile ("Samples/Silence.wav").replaceWithText ("old silence");
    }
}
} // namespace
