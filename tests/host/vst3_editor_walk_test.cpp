// The editor of vexmore.vst3 used with the pointer inside a VST3 host's window:
// real button and motion events on the X server (XTest), the window judged by
// what it shows. It moves the server's one pointer, so it runs on an X server of
// its own (run-on-fresh-display.sh), where no other window covers the host's.
//
// Places are the window's own layout at the large size (1000 pixels a side),
// scaled like the window: the view selector left of the lists, the two send
// edit buttons.

#include "tests/common/MessageLoop.h"
#include "tests/common/ThreadWakeUps.h"
#include "tests/host/Vst3Host.h"

// After JUCE: the X headers' macros (KeyPress, None...) would break its names.
#include "tests/common/XTestPointer.h"
#include "tests/common/XWindowPictures.h"
#include "tests/common/XWindowTree.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace vxmtest
{
juce::File& bundlePath()
{
    static juce::File path;
    return path;
}
} // namespace vxmtest

namespace
{
using namespace vxmtest;

struct Area
{
    int x, y, width, height;
};

// The view selector and the lists' header and first rows.
constexpr Area listsAndSelector { 0, 612, 1000, 140 };
// The middle of the window, where the send settings popups open, left of the
// LFO page's shape icons (they animate).
constexpr Area middle { 350, 350, 220, 300 };

void writeHomeFile (const char* path, const juce::String& text)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (path);
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
}

class Vst3EditorWalkTest : public ::testing::Test, public XTestPointer
{
protected:
    // The editor sits at the screen's top left: its pixels are the screen's.
    Vst3EditorWalkTest()
        : XTestPointer ([] (int milliseconds) { settle (milliseconds); },
                        [] (const std::function<bool()>& condition) { return vxmtest::waitFor (condition); },
                        [this] (int x, int y, int width, int height) { return pixelsOf (display, DefaultRootWindow (display), x, y, width, height); })
    {
    }

    void SetUp() override
    {
        display = XOpenDisplay (nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        if (display == nullptr || ! XTestQueryExtension (display, &event, &error, &major, &minor))
            GTEST_SKIP() << "needs an X display with the XTEST extension";

        // With the factory content in place, no dialog asks for it over the window.
        writeHomeFile (".local/QuorlaneWorks/vexmore/Samples/Silence.wav", "RIFF");
    }

    void TearDown() override
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    /** The editor on the desktop at the screen's top left, as a host shows it;
        with `showLate` the host shows its window 300 ms after making it. */
    std::unique_ptr<juce::AudioProcessorEditor> open (juce::AudioPluginInstance& instance, bool showLate = false)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
        if (editor == nullptr)
            return {};

        editor->setTopLeftPosition (0, 0);
        if (showLate)
        {
            editor->setVisible (false);
            editor->addToDesktop (0);
            settle (300);
        }
        else
        {
            editor->addToDesktop (0);
        }
        editor->setVisible (true);
        side = editor->getWidth();
        hostWindow = (Window) reinterpret_cast<uintptr_t> (editor->getPeer()->getNativeHandle());
        moveAway();
        EXPECT_TRUE (repainted()) << "the module's window never painted";
        return editor;
    }

    /** Lets the host and the module run for a while: a pause of the
        musician's, never a wait for what a step brought about. */
    static void settle (int milliseconds = 250) { runMessageLoop (milliseconds); }

    /** The module's own window, inside the one the host embedded it in
        inside its window; 0 while it has none on screen. */
    Window moduleWindow() const
    {
        for (const auto child : childrenOf (display, hostWindow))
            if (const auto inside = childrenOf (display, child); inside.size() == 1 && isViewable (display, inside.front()))
                return inside.front();
        return 0;
    }

    /** Runs the loop until the module has taken in every event sent to its
        window so far and painted what they changed. */
    bool repainted() const
    {
        Window window = 0;
        return waitFor ([&] { return (window = moduleWindow()) != 0; })
               && waitForRepaint (display, window, [] (const std::function<bool()>& condition) { return vxmtest::waitFor (condition); });
    }

    Picture picture (Area large) const
    {
        const auto s = [this] (int v) { return v * side / 1000; };
        return pixelsOf (display, DefaultRootWindow (display), s (large.x), s (large.y), s (large.width), s (large.height));
    }

    /** The picture once the module has taken in every step so far and painted
        it (a slow machine may still be painting when a step is taken). */
    Picture settledPicture (Area large) const
    {
        Picture settled;
        Window window = 0;
        EXPECT_TRUE (waitFor ([&] { return (window = moduleWindow()) != 0; })
                     && vxmtest::settledPicture (
                         display, window, [] (const std::function<bool()>& condition) { return vxmtest::waitFor (condition); },
                         [&] { return picture (large); }, settled))
            << "the module never painted, or the picture never stopped changing: something in it animates";
        return settled;
    }

    bool waitFor (const std::function<bool()>& condition) const { return vxmtest::waitFor (condition); }
    bool waitForChange (Area large, const Picture& before) const
    {
        return waitFor ([&] { return ! looksTheSame (picture (large), before); });
    }
    bool waitForPicture (Area large, const Picture& expected) const
    {
        return waitFor ([&] { return looksTheSame (picture (large), expected); });
    }

    Vst3Host host;
    Window hostWindow = 0;
};
} // namespace

TEST_F (Vst3EditorWalkTest, OpensAtEachUISizeStepsThroughEveryViewAndOpensEachSendPopup)
{
    for (const auto& [scale, expectedSide] : { std::pair { 0.5f, 500 }, std::pair { 0.666f, 666 }, std::pair { 1.0f, 1000 } })
    {
        SCOPED_TRACE (expectedSide);
        writeHomeFile (".config/quorlane/vexmore/DefaultSize", juce::String (scale));
        auto instance = host.create();
        ASSERT_NE (instance, nullptr);
        auto editor = open (*instance);
        ASSERT_NE (editor, nullptr);
        ASSERT_EQ (side, expectedSide);
        ASSERT_EQ (editor->getHeight(), expectedSide);

        // Each of the five lists shows its own name and table, and the drag back
        // returns through the same pictures.
        std::vector<Picture> views { settledPicture (listsAndSelector) };
        for (int view = 1; view < 5; ++view)
        {
            dragViewSelector (+1);
            ASSERT_TRUE (waitForChange (listsAndSelector, views.back())) << "no step to view " << view;
            views.push_back (settledPicture (listsAndSelector));
        }

        for (size_t a = 0; a < views.size(); ++a)
            for (size_t b = a + 1; b < views.size(); ++b)
                EXPECT_FALSE (looksTheSame (views[a], views[b])) << "views " << a << " and " << b << " look alike";

        for (int view = 3; view >= 0; --view)
        {
            dragViewSelector (-1);
            EXPECT_TRUE (waitForPicture (listsAndSelector, views[(size_t) view])) << "back to view " << view;
        }

        // Each send's edit button opens its settings over the window; a click
        // beside the popup closes it again.
        for (const int buttonY : { 795, 952 })
        {
            SCOPED_TRACE (buttonY);
            const auto before = settledPicture (middle);
            click (51, buttonY);
            ASSERT_TRUE (waitForChange (middle, before)) << "no settings popup";
            click (20, 20);
            EXPECT_TRUE (waitForPicture (middle, before)) << "the popup stayed";
        }

        editor.reset();
        settle (50);
    }

    writeHomeFile (".config/quorlane/vexmore/DefaultSize", "0.666");
}

namespace
{
// The window's top band in the large layout: the presets bar, the macros, the
// master gain, the options button and the plain panel's labels among them.
constexpr Area topBand { 0, 0, 1000, 320 };
// The amplitude list's first three rows, and the first row's gain cell.
constexpr Area firstRows { 123, 655, 600, 90 };
constexpr std::pair<int, int> firstRowGain { 208, 670 };
// The first macro's name, under its knob.
constexpr std::pair<int, int> firstMacroName { 369, 200 };
} // namespace

TEST_F (Vst3EditorWalkTest, EachUISizeFromTheOptionsMenuResizesTheHostWindowAndTheLayout)
{
    // How the top band looks in a window opened at each size.
    std::map<int, Picture> opened;
    for (const auto& [scale, expectedSide] : { std::pair { 0.5f, 500 }, std::pair { 0.666f, 666 }, std::pair { 1.0f, 1000 } })
    {
        writeHomeFile (".config/quorlane/vexmore/DefaultSize", juce::String (scale));
        auto instance = host.create();
        ASSERT_NE (instance, nullptr);
        auto editor = open (*instance);
        ASSERT_EQ (side, expectedSide);
        opened[side] = settledPicture (topBand);
        editor.reset();
        settle (50);
    }

    writeHomeFile (".config/quorlane/vexmore/DefaultSize", "0.666");
    auto instance = host.create();
    ASSERT_NE (instance, nullptr);
    auto editor = open (*instance);
    ASSERT_EQ (side, 666);

    // Large, then Small, then Medium: each a window of its own size, laid out
    // as a window opened at that size is.
    for (const auto& [item, expectedSide] : { std::pair { 2, 1000 }, std::pair { 0, 500 }, std::pair { 1, 666 } })
    {
        SCOPED_TRACE (expectedSide);
        ASSERT_TRUE (chooseUISize (item)) << "the options menu never showed its UI sizes";
        EXPECT_TRUE (waitFor ([&, expectedSide = expectedSide] { return editor->getWidth() == expectedSide; })) << "the host window is " << editor->getWidth();
        side = editor->getWidth();
        EXPECT_TRUE (waitFor ([&, expectedSide = expectedSide]
        {
            XWindowAttributes attributes {};
            const auto window = moduleWindow();
            return window != 0 && XGetWindowAttributes (display, window, &attributes) != 0 && attributes.width == expectedSide;
        })) << "the module's window never took the host window's size";
        EXPECT_EQ (editor->getHeight(), expectedSide);
        ASSERT_NE (editor->getPeer(), nullptr);
        EXPECT_EQ (editor->getPeer()->getBounds().getWidth(), expectedSide);
        EXPECT_TRUE (looksTheSame (settledPicture (topBand), opened.at (side)));
    }

    editor.reset();
    settle (50);
}

TEST_F (Vst3EditorWalkTest, KeysReachTheListAndTypedTextAValueCellOfAWindowShownLate)
{
    writeHomeFile (".config/quorlane/vexmore/DefaultSize", "1");
    auto instance = host.create();
    ASSERT_NE (instance, nullptr);
    auto editor = open (*instance, true);
    ASSERT_EQ (side, 1000);

    // The amplitude list with three rows, the first selected.
    const auto samplesView = settledPicture (listsAndSelector);
    dragViewSelector (+1);
    ASSERT_TRUE (waitForChange (listsAndSelector, samplesView)) << "no step to the amplitude list";
    for (const int belowRows : { 900, 960 })
    {
        const auto before = settledPicture (firstRows);
        doubleClick (500, belowRows);
        moveAway();
        ASSERT_TRUE (waitForChange (firstRows, before)) << "no row added";
    }
    click (140, 670);
    const auto firstSelected = settledPicture (firstRows);

    // Down selects the second row, as a click on it does.
    key (XK_Down);
    ASSERT_TRUE (waitForChange (firstRows, firstSelected)) << "the key never reached the list";
    const auto afterDown = settledPicture (firstRows);
    click (140, 700);
    EXPECT_TRUE (looksTheSame (settledPicture (firstRows), afterDown));

    const auto stateHolds = [&] (const char* text)
    {
        return waitFor ([&]
        {
            juce::MemoryBlock state;
            instance->getStateInformation (state);
            auto document = documentOf (state);
            return document != nullptr && document->toString().contains (text);
        });
    };

    // A double click opens an entry; what is typed there reaches the state.
    const auto typeInto = [&] (std::pair<int, int> at, std::initializer_list<KeySym> symbols)
    {
        doubleClick (at.first, at.second);
        settle();
        for (const auto symbol : symbols)
            key (symbol);
        moveAway();
    };

    typeInto (firstRowGain, { XK_minus, XK_1, XK_2, XK_Return });
    EXPECT_TRUE (stateHolds ("gain=\"-12")) << "the typed gain never arrived";

    // A window manager that focuses on click moves the keyboard from the
    // plug-in's window to the host's frame with each press, and the window
    // takes it back; the window hears of that only once the double click has
    // opened the entry. The entry stays open and takes what is typed. (A pause
    // first, or JUCE counts this double click on from the last one.)
    const auto keyboardToTheFrameAndBack = [&]
    {
        settle (juce::MouseEvent::getDoubleClickTimeout() + 100);
        XSetInputFocus (display, DefaultRootWindow (display), RevertToParent, CurrentTime);
    };

    keyboardToTheFrameAndBack();
    typeInto (firstRowGain, { XK_minus, XK_6, XK_Return });
    EXPECT_TRUE (stateHolds ("gain=\"-6"))
        << "the typed gain never arrived after the window's keyboard went to the frame and back";

    // The same for a label's entry: a macro's name.
    keyboardToTheFrameAndBack();
    typeInto (firstMacroName, { XK_a, XK_b, XK_Return });
    EXPECT_TRUE (stateHolds ("macro1_name=\"ab\""))
        << "the typed macro name never arrived after the window's keyboard went to the frame and back";

    editor.reset();
    settle (50);
    writeHomeFile (".config/quorlane/vexmore/DefaultSize", "0.666");
}

TEST_F (Vst3EditorWalkTest, AnEditTellsTheHostItsProjectChangedAndItsOwnRestoreDoesNot)
{
    writeHomeFile (".config/quorlane/vexmore/DefaultSize", "1");
    auto instance = host.create();
    ASSERT_NE (instance, nullptr);
    UnsavedWorkNotices notices;
    instance->addListener (&notices);
    auto editor = open (*instance);
    ASSERT_EQ (side, 1000);

    // The host puts its project back with the window open: nothing to save.
    juce::MemoryBlock project;
    instance->getStateInformation (project);
    instance->setStateInformation (project.getData(), (int) project.getSize());
    settle (800);
    EXPECT_EQ (notices.count, 0);

    // A row added is an edit: the host hears of it, once.
    const auto samplesView = settledPicture (listsAndSelector);
    dragViewSelector (+1);
    ASSERT_TRUE (waitForChange (listsAndSelector, samplesView)) << "no step to the amplitude list";
    doubleClick (500, 900);
    moveAway();
    EXPECT_TRUE (waitFor ([&] { return notices.count > 0; })) << "the host never heard of the edit";
    settle (800);
    EXPECT_EQ (notices.count, 1);

    instance->removeListener (&notices);
    editor.reset();
    settle (50);
    writeHomeFile (".config/quorlane/vexmore/DefaultSize", "0.666");
}

namespace
{
// The "Undo" button beside the presets bar.
constexpr Area undoButton { 697, 123, 130, 43 };

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    return nullptr;
}
} // namespace

// A lane in the host plays while the musician works in the window: the edit
// made before it stays one click of "Undo" away, and that click leaves the
// automated parameters where the lane put them.
TEST_F (Vst3EditorWalkTest, AutomationPlayedAfterAnEditLeavesItOneUndoAway)
{
    writeHomeFile (".config/quorlane/vexmore/DefaultSize", "1");
    auto instance = host.create();
    ASSERT_NE (instance, nullptr);
    auto editor = open (*instance, true);
    ASSERT_EQ (side, 1000);

    auto* macro = parameterNamed (*instance, "Macro 1");
    auto* offset = parameterNamed (*instance, "Filter Offset");
    ASSERT_NE (macro, nullptr);
    ASSERT_NE (offset, nullptr);

    const auto documentHolds = [&] (const char* text)
    {
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        auto document = documentOf (state);
        return document != nullptr && document->toString().contains (text);
    };

    // A row added to the amplitude list, then its gain typed in.
    const auto nothingToUndo = settledPicture (undoButton);
    const auto samplesView = settledPicture (listsAndSelector);
    dragViewSelector (+1);
    ASSERT_TRUE (waitForChange (listsAndSelector, samplesView)) << "no step to the amplitude list";
    const auto beforeTheRow = settledPicture (firstRows);
    doubleClick (500, 900);
    moveAway();
    ASSERT_TRUE (waitForChange (firstRows, beforeTheRow)) << "no row added";
    click (140, 670);
    ASSERT_TRUE (waitForChange (undoButton, nothingToUndo)) << "the Undo button never lit";
    settle (juce::MouseEvent::getDoubleClickTimeout() + 100); // a double click of its own, not a third click
    doubleClick (firstRowGain.first, firstRowGain.second);
    settle();
    for (const auto symbol : { XK_minus, XK_9, XK_Return })
        key (symbol);
    moveAway();
    ASSERT_TRUE (waitFor ([&] { return documentHolds ("gain=\"-9"); })) << "the typed gain never arrived";

    // Three seconds of a playing transport, the lanes moving on every block:
    // the history's half-second ticks see them change again and again.
    TestPlayHead playHead;
    playHead.info.setBpm (120.0);
    playHead.info.setIsPlaying (true);
    instance->setPlayHead (&playHead);
    juce::AudioBuffer<float> buffer (2, 256);
    float macroValue = 0.0f, offsetValue = 0.0f;

    for (int block = 0; block < 60; ++block)
    {
        macroValue = (float) (block % 9) / 8.0f;
        offsetValue = 1.0f - (float) (block % 4) / 3.0f;
        macro->setValueNotifyingHost (macroValue);
        offset->setValueNotifyingHost (offsetValue);
        playHead.info.setTimeInSamples (block * 256);
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
        settle (50);
    }

    instance->setPlayHead (nullptr);
    click (undoButton.x + undoButton.width / 2, undoButton.y + undoButton.height / 2);
    EXPECT_TRUE (waitFor ([&] { return ! documentHolds ("gain=\"-9"); })) << "one undo did not bring the edit back";
    EXPECT_NEAR (macro->getValue(), macroValue, 1.0e-3f) << "undo moved an automated parameter";
    EXPECT_NEAR (offset->getValue(), offsetValue, 1.0e-3f) << "undo moved an automated parameter";
    // The row added before is the one step left.
    click (undoButton.x + undoButton.width / 2, undoButton.y + undoButton.height / 2);
    EXPECT_TRUE (waitForPicture (undoButton, nothingToUndo)) << "the lanes left steps to undo";

    editor.reset();
    settle (50);
    writeHomeFile (".config/quorlane/vexmore/DefaultSize", "0.666");
}

namespace
{
/** The process's threads of this name. */
std::set<juce::String> threadsNamed (const juce::String& name)
{
    std::set<juce::String> found;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == name)
            found.insert (task.getFileName());
    return found;
}

/** How many times these threads have woken so far (voluntary switches only:
    a busy core pre-empting them says nothing of their own wake-ups). */
long wakeUpsOf (const std::set<juce::String>& threads)
{
    long total = 0;
    for (const auto& thread : threads)
        total += vxmtest::voluntarySwitchesOf ("/proc/self/task/" + thread.toStdString());
    return total;
}

/** Each JUCE in the process runs its timers on a thread named so: the host's
    own is started before any module is loaded (main), so the module's are the others. */
std::set<juce::String>& hostTimerThreads()
{
    static std::set<juce::String> threads;
    return threads;
}

std::set<juce::String> moduleTimerThreads()
{
    auto threads = threadsNamed ("JUCE Timer");
    for (const auto& host : hostTimerThreads())
        threads.erase (host);
    return threads;
}

} // namespace

// A host may hide the editor's window rather than close it, for the rest of a
// session (Ardour does): it unmaps the window it embedded the editor in and its
// own, and leaves the editor's window inside, where it must stay. Counted as
// the wake-ups of the module's timer thread (the times it gave up its core to
// wait; pre-empted on a busy core, it did not wake): JUCE paints a window on a timer
// at the display's rate (100 times a second on a display that names none, as
// Xvfb's does) for as long as it exists, and the editor's lights, polls and
// animations tick on those frames. Once the pointer has left the window for a
// second the frames rest at the rate of the editor's fastest timer (ten a
// second when nothing moves); once the window has been out of sight for a
// second they all but stop, and the module wakes as without a window. A busy
// machine mostly lowers the counts: the quietest of a few seconds is taken,
// after the second the window waits before it slows.
TEST_F (Vst3EditorWalkTest, AWindowTheHostHidesWakesTheModuleAsNoWindowDoes)
{
    auto instance = host.create();
    ASSERT_NE (instance, nullptr);
    ASSERT_FALSE (moduleTimerThreads().empty()) << "the module runs no timer thread of its own";

    const auto wakeUpsInOneSecond = [&]
    {
        // A rate is counted, so time is the subject here: a lead-in the count
        // leaves out (the window taking in what just happened), then a second.
        settle (300);
        const auto before = wakeUpsOf (moduleTimerThreads());
        settle (1000);
        return wakeUpsOf (moduleTimerThreads()) - before;
    };
    const auto quietestSecondAfterTheWait = [&] (long most)
    {
        settle (1200);
        auto fewest = wakeUpsInOneSecond();
        for (int second = 1; second < 3 && fewest > most; ++second)
            fewest = std::min (fewest, wakeUpsInOneSecond());
        return fewest;
    };

    // The processor alone: its parameters' timer, and the timer thread's own
    // wake every 100 ms, some 15 to 20 a second once it has settled (its first
    // second after loading counts up to twice that).
    const auto withoutWindow = quietestSecondAfterTheWait (0);

    auto editor = open (*instance);
    ASSERT_NE (editor, nullptr);

    // At rest the frames follow the fastest of the editor's timers, ten a
    // second, and the editor's polls ride them: some twenty wake-ups over the
    // processor's own, more on a busy machine (a timer thread running late
    // catches up in bursts). A window left at the display's rate gives 250 to
    // 300. The allowance sits between the two.
    constexpr long restingAllowance = 170;
    const auto resting = quietestSecondAfterTheWait (withoutWindow + restingAllowance);
    EXPECT_LE (resting, withoutWindow + restingAllowance) << "on screen, the pointer elsewhere: " << resting
                                                           << ", without a window: " << withoutWindow;

    // The host's window, the window it embedded the editor in, and the editor's.
    const auto hostWindow = (Window) reinterpret_cast<uintptr_t> (editor->getPeer()->getNativeHandle());
    Window socket = 0, editorWindow = 0;
    for (const auto child : childrenOf (display, hostWindow))
        if (const auto inside = childrenOf (display, child); inside.size() == 1)
            std::tie (socket, editorWindow) = std::pair { child, inside.front() };
    ASSERT_NE (editorWindow, 0u) << "no editor window embedded in the host's";
    const auto onScreen = settledPicture (topBand);

    XUnmapWindow (display, socket);
    XUnmapWindow (display, hostWindow);
    XSync (display, False);
    ASSERT_FALSE (isViewable (display, editorWindow));

    // A frame a second, and nothing of the editor's own: within a few wake-ups
    // of the processor's own, where frames left at the resting rate give some
    // twenty more. The allowance sits between the two.
    constexpr long hiddenAllowance = 12;
    const auto hidden = quietestSecondAfterTheWait (withoutWindow + hiddenAllowance);
    EXPECT_LE (hidden, withoutWindow + hiddenAllowance)
        << "hidden: " << hidden << ", on screen at rest: " << resting << ", without a window: " << withoutWindow;

    // The same window comes back, and shows what it showed.
    XMapWindow (display, hostWindow);
    XMapWindow (display, socket);
    XSync (display, False);
    ASSERT_TRUE (waitFor ([&] { return isViewable (display, editorWindow); }));
    EXPECT_EQ (childrenOf (display, socket), std::vector<Window> { editorWindow });
    EXPECT_TRUE (waitForPicture (topBand, onScreen)) << "the window came back blank or stale";
    // Back on screen the resting frames return, and the editor's polls with
    // them: some twenty wake-ups a second over the hidden window's, where
    // frames left at the hidden rate give the hidden count. A busy machine can
    // lower a second's count, so the busiest of a few seconds is taken.
    constexpr long backAllowance = 10;
    auto back = wakeUpsInOneSecond();
    for (int second = 1; second < 3 && back <= hidden + backAllowance; ++second)
        back = std::max (back, wakeUpsInOneSecond());
    EXPECT_GT (back, hidden + backAllowance) << "the frames never came back: " << back << ", hidden: " << hidden;

    editor.reset();
    settle (50);
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;

    // The host's timer thread, before any module brings its own.
    {
        struct Idle : juce::Timer
        {
            void timerCallback() override {}
        } idle;
        idle.startTimer (1000);
        vxmtest::waitFor ([] { return ! threadsNamed ("JUCE Timer").empty(); }, 20000);
        hostTimerThreads() = threadsNamed ("JUCE Timer");
    }

    for (int i = 1; i < argc; ++i)
        if (juce::String arg (argv[i]); arg.startsWith ("--bundle="))
            vxmtest::bundlePath() = juce::File (arg.fromFirstOccurrenceOf ("=", false, false));

    return RUN_ALL_TESTS();
}
