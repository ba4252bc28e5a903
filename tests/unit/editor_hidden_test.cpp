// The editor window while a host hides it, and while it rests on screen: a host
// may hide a plug-in's window rather than close it, for the rest of a session,
// and nothing in the window should tick meanwhile, nor anything kept for it (the
// undo history's snapshots, the tooltip window); on screen, with the pointer
// resting on it and nothing playing, it should paint nothing. The real editor of
// a real processor, in a window of its own (as a plug-in module's wrapper gives
// it) inside a window of the test's, as inside a host's.

#include "plugin/PluginProcessor.h"
#include "plugin/WindowFrameRate.h"
#include "qlw/uikit/HoverTooltips.h"
#include "qlw/utility/SharedTimer.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/ThreadWakeUps.h"
#include "ui/PluginEditor.h"
#include "ui/content/ContentServer.h"
#include "ui/lists/ListBase.h"
#include "ui/modulation/LFOControls.h"
#include "ui/shell/ContentWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <vector>
#include <memory>
#include <set>
#include <string>
#include <utility>

// After JUCE, whose names the X macros would break.
#include <X11/Xlib.h>

namespace
{
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using vxmtest::waitFor;

/** The tooltip windows among root's children. */
int tooltipWindows (juce::Component& root)
{
    int count = 0;
    for (auto* child : root.getChildren())
        count += dynamic_cast<juce::TooltipWindow*> (child) != nullptr ? 1 : 0;
    return count;
}

/** The components under root whose own timer is running. */
std::set<const juce::Component*> runningTimers (juce::Component& root)
{
    std::set<const juce::Component*> running;
    const std::function<void (juce::Component&)> visit = [&] (juce::Component& component)
    {
        if (auto* timer = dynamic_cast<qlw::SharedTimer*> (&component); timer != nullptr && timer->isTimerRunning())
            running.insert (&component);
        if (auto* timer = dynamic_cast<juce::Timer*> (&component); timer != nullptr && timer->isTimerRunning())
            running.insert (&component);
        for (auto* child : component.getChildren())
            visit (*child);
    };
    visit (root);
    return running;
}

std::string describe (const std::set<const juce::Component*>& components)
{
    std::string text;
    for (auto* component : components)
        text += std::string (typeid (*component).name()) + " '" + component->getName().toStdString() + "' ";
    return text.empty() ? "none" : text;
}

/** The fewest times JUCE's timer thread woke in any of three spans of twenty
    rounds of a timer of the test's own. Counted per round, not per second, so
    a busy machine that runs the rounds late counts the same; the rounds are
    97 ms apart, so that a timer of 100 ms (JUCE's own widgets use that) never
    keeps step with them and shows as wake-ups of its own. The test's window
    standing for the host's is slowed to a frame a second first: a host's
    windows are not JUCE's, and JUCE's frames for it would drown the count. */
long timerThreadWakeUpsPerTwentyRounds (juce::Component& hostWindow)
{
    if (auto* peer = hostWindow.getPeer())
        if (! waitFor ([peer] { return vxm::WindowFrameRate::set (*peer, 1); }, 20000))
            return -1;

    std::string timerThread;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::ifstream comm (task.path() / "comm");
        std::string name;
        std::getline (comm, name);
        if (name == "JUCE Timer")
            timerThread = task.path().string();
    }
    if (timerThread.empty())
        return -1;

    struct Rounds : juce::Timer
    {
        Rounds() { startTimer (97); }
        ~Rounds() override { stopTimer(); }
        void timerCallback() override { ++count; }
        int count = 0;
    };

    long fewest = -1;
    for (int span = 0; span < 3; ++span)
    {
        Rounds rounds;
        if (! waitFor ([&] { return rounds.count >= 1; }, 20000))
            return -1;
        const auto before = vxmtest::voluntarySwitchesOf (timerThread);
        const auto start = rounds.count;
        if (! waitFor ([&] { return rounds.count >= start + 20; }, 20000))
            return -1;
        const auto woken = vxmtest::voluntarySwitchesOf (timerThread) - before;
        fewest = fewest < 0 ? woken : std::min (fewest, woken);
    }
    return fewest;
}

/** The first component under root (root included) of type T that shows. */
template <typename T>
T* findShowing (juce::Component& root)
{
    if (auto* found = dynamic_cast<T*> (&root); found != nullptr && root.isShowing())
        return found;
    for (auto* child : root.getChildren())
        if (auto* found = findShowing<T> (*child))
            return found;
    return nullptr;
}

/** Moves the X server's pointer there, over a connection of the test's own, so
    that JUCE's connection reads of it as of a hand's move. */
bool movePointerTo (juce::Point<int> screenPosition)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    XWarpPointer (display, 0, DefaultRootWindow (display), 0, 0, 0, 0, screenPosition.x, screenPosition.y);
    XSync (display, False);
    XCloseDisplay (display);
    return true;
}

/** Lies over the whole window, drawing nothing: any repaint in the window paints it too. */
struct PaintCounter : juce::Component
{
    PaintCounter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

class EditorHiddenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no display";

        // With the pack in place no content prompt covers the window; the
        // tests of the prompt leave it out.
        contentMarker().getParentDirectory().createDirectory();
        if (contentInstalled)
            contentMarker().replaceWithText ("RIFF");
        else
            contentMarker().deleteFile();

        hostWindow.setBounds (0, 0, 500, 500);
        hostWindow.addToDesktop (0);
        hostWindow.setVisible (true);

        processor.setUiScale (0.5f);
        editor.reset (dynamic_cast<VexmoreEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editorWindow.addAndMakeVisible (*editor);
        editorWindow.setBounds (editor->getLocalBounds());
        editorWindow.addToDesktop (0, hostWindow.getWindowHandle());
        editorWindow.setVisible (true);

        // The window applies its skin in a message it posts as it opens; this one
        // runs after it.
        auto posted = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([posted] { *posted = true; });
        ASSERT_TRUE (waitFor ([posted] { return *posted; }));
    }

    void TearDown() override
    {
        // The editor's window goes before the host's window it sits in.
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
        editorWindow.removeFromDesktop();
        hostWindow.removeFromDesktop();
        vxmtest::runPendingMessages();
    }

    static juce::File contentMarker() { return vxm::getContentFolder().getChildFile ("Samples/Silence.wav"); }

    struct WayToHide
    {
        const char* how;
        std::function<void()> hide, show;
    };
    enum class HostWindow { unmapped, leftMapped };

    /** Each way a host hides the window: by JUCE's own means (the editor, or
        the window it sits in), and, where asked, by unmapping its own window
        around the editor's, which JUCE still counts as showing. */
    std::vector<WayToHide> waysToHide (HostWindow host)
    {
        std::vector<WayToHide> ways {
            { "the host hides the editor",
              [this] { editor->setVisible (false); }, [this] { editor->setVisible (true); } },
            { "the plug-in's window around the editor is hidden",
              [this] { editorWindow.setVisible (false); }, [this] { editorWindow.setVisible (true); } },
        };
        if (host == HostWindow::unmapped)
            ways.insert (ways.begin() + 1, { "the host unmaps its own window, the editor's left inside it",
                                             [this] { hostWindow.setVisible (false); }, [this] { hostWindow.setVisible (true); } });
        return ways;
    }

    bool contentInstalled = true;
    VexmoreAudioProcessor processor;
    juce::Component hostWindow, editorWindow;
    std::unique_ptr<VexmoreEditor> editor;
};

// Hidden by JUCE's own means (the editor, or the window it sits in), or by the
// host unmapping its window around the editor's, which JUCE still counts as
// showing: each time every component timer stops, and the same ones start again
// once the window is back. The waits are for the window system's events; their
// bound only ends a failing run.
TEST_F (EditorHiddenTest, NoComponentTimerRunsWhileTheHostHidesTheWindow)
{
    constexpr int generousMs = 20000;

    // The window is on screen once its own refresh timer runs: until the
    // display has mapped it, it counts as hidden.
    ASSERT_TRUE (waitFor ([this] { return runningTimers (*editor).count (editor.get()) == 1; }, generousMs));
    ASSERT_GT (runningTimers (*editor).size(), 1u)
        << "the window's knobs and lights tick while it shows: " << describe (runningTimers (*editor));

    const auto cases = waysToHide (HostWindow::unmapped);

    auto& undo = processor.getController().getUndo();
    ASSERT_TRUE (undo.isTimerRunning()) << "an editor on screen takes snapshots";

    qlw::HoverTooltips* tooltips = nullptr;
    for (auto* child : editor->getChildren())
        if (auto* hover = dynamic_cast<qlw::HoverTooltips*> (child))
            tooltips = hover;
    ASSERT_NE (tooltips, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        const auto showing = runningTimers (*editor);
        // A tip on screen as the window goes: its window goes with it.
        tooltips->displayTip (editor->getScreenBounds().getCentre(), "tip");
        ASSERT_EQ (tooltipWindows (*editor), 1);
        c.hide();
        EXPECT_TRUE (waitFor ([this] { return runningTimers (*editor).empty(); }, generousMs))
            << "still running: " << describe (runningTimers (*editor));
        EXPECT_FALSE (undo.isTimerRunning()) << "a window nobody sees edits nothing";
        EXPECT_EQ (tooltipWindows (*editor), 0);

        c.show();
        EXPECT_TRUE (waitFor ([&] { return runningTimers (*editor) == showing; }, generousMs))
            << "running: " << describe (runningTimers (*editor)) << "; before: " << describe (showing);
        EXPECT_TRUE (undo.isTimerRunning());
    }
}
} // namespace

namespace
{
// At rest: the host's transport stopped, nothing sounding, but the host's audio
// thread rendering blocks all the while (the LFOs run on), and the pointer
// resting on the window. Once what the pointer's arrival starts is over (the tip
// it asks for shown, or the tooltip window gone), nothing paints, frame after
// frame, and no timer ticks faster than a still window's polls, so the frames
// can slow to those. Counted in the window's own frames, not in time.
TEST_F (EditorHiddenTest, NothingPaintsWhileThePointerRestsOnTheWindowAndNothingPlays)
{
    constexpr int generousMs = 20000, settlingFrames = 20, restingFrames = 60;

    ASSERT_TRUE (waitFor ([this] { return runningTimers (*editor).count (editor.get()) == 1; }, generousMs));

    // A block rendered on every frame stands in for the host's audio thread.
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer noEvents;
    int frames = 0;
    const juce::VBlankAttachment frameCounter (editor.get(), [&]
    {
        ++frames;
        processor.processBlock (block, noEvents);
    });
    const auto waitFrames = [&] (int count)
    {
        const auto end = frames + count;
        return waitFor ([&] { return frames >= end; }, generousMs);
    };

    PaintCounter counter;
    editor->addAndMakeVisible (counter);
    counter.setBounds (editor->getLocalBounds());

    qlw::HoverTooltips* tooltips = nullptr;
    for (auto* child : editor->getChildren())
        if (auto* hover = dynamic_cast<qlw::HoverTooltips*> (child))
            tooltips = hover;
    ASSERT_NE (tooltips, nullptr);

    auto* knob = findShowing<juce::Slider> (*editor);
    auto* list = findShowing<vxm::ListBase> (*editor);
    auto* lfoPage = findShowing<vxm::LFOControls> (*editor);
    ASSERT_TRUE (knob != nullptr && list != nullptr && lfoPage != nullptr);
    ASSERT_NE (lfoPage->getCurrentPage(), 0) << "an LFO's page shows, with its moving parts";

    struct Spot
    {
        const char* where;
        juce::Point<int> position;
    };
    const Spot spots[] {
        { "the window's middle", editor->getScreenBounds().getCentre() },
        { "a knob", knob->getScreenBounds().getCentre() },
        { "a list", list->getScreenBounds().getCentre() },
        { "the LFO page", lfoPage->getScreenBounds().getCentre() },
    };

    for (const auto& spot : spots)
    {
        SCOPED_TRACE (spot.where);
        const auto pointer = juce::Desktop::getInstance().getMainMouseSource();
        ASSERT_TRUE (movePointerTo (spot.position));
        ASSERT_TRUE (waitFor ([&]
        {
            auto* under = pointer.getComponentUnderMouse();
            return under != nullptr && (under == editor.get() || editor->isParentOf (under))
                   && pointer.getScreenPosition().roundToInt().getDistanceFrom (spot.position) <= 1;
        }, generousMs)) << "the pointer never reached the window: it is at " << pointer.getScreenPosition().toString();

        ASSERT_TRUE (waitFor ([&]
        {
            auto* tips = tooltips->getTooltipWindow();
            return tips == nullptr || tips->isVisible();
        }, generousMs));
        ASSERT_TRUE (waitFrames (settlingFrames));

        counter.paints = 0;
        ASSERT_TRUE (waitFrames (restingFrames));
        EXPECT_EQ (counter.paints, 0) << "painted at rest, over " << restingFrames << " frames";
        EXPECT_LE (qlw::SharedTimer::getFastestRate(), qlw::SharedTimer::stillTicksPerSecond)
            << "running: " << describe (runningTimers (*editor));
    }

    editor->removeChildComponent (&counter);
    processor.releaseResources();
}
} // namespace

namespace
{
/** The same window without the factory pack: it opens with the prompt that says so. */
class EditorHiddenWithoutContentTest : public EditorHiddenTest
{
protected:
    EditorHiddenWithoutContentTest() { contentInstalled = false; }
};

// The missing-content prompt shown on screen, faded in and answered, and the
// window then hidden: what the prompt started (the dialog's fade, the content
// window's watch on a file manager, the tooltip window the pointer brought)
// and the window's own timers all stand still, and the shared clock neither
// runs a timer nor wakes, as with no window at all; nor does JUCE's timer
// thread wake more than with no window, which also counts the timers JUCE's
// widgets keep inside (a button's flash after a click quicker than a frame);
// shown again, the window's timers come back without the dialog.
TEST_F (EditorHiddenWithoutContentTest, ThePromptLeavesNothingRunningOnceTheWindowIsHidden)
{
    constexpr int generousMs = 20000;

    ASSERT_TRUE (vxm::ContentWindow::shouldPromptForMissingContent()) << "no window of the run has shown it yet";

    ASSERT_TRUE (waitFor ([this] { return runningTimers (*editor).count (editor.get()) == 1; }, generousMs));
    auto& modal = editor->getModal();
    ASSERT_TRUE (waitFor ([&] { return modal.isVisible() && ! modal.isTimerRunning(); }, generousMs))
        << "the prompt never showed, or never finished fading in";
    EXPECT_EQ (modal.getBody().getTitle(), vxm::ContentWindow::missingContentTitle);
    auto* content = dynamic_cast<vxm::ContentWindow*> (modal.getBody().getContent());
    ASSERT_NE (content, nullptr);

    // The pointer over the dialog, and the musician's OK.
    qlw::HoverTooltips* tooltips = nullptr;
    for (auto* child : editor->getChildren())
        if (auto* hover = dynamic_cast<qlw::HoverTooltips*> (child))
            tooltips = hover;
    ASSERT_NE (tooltips, nullptr);
    tooltips->displayTip (modal.getOKButton().getScreenBounds().getCentre(), "tip");
    modal.getOKButton().triggerClick();
    ASSERT_TRUE (waitFor ([&] { return ! modal.isVisible(); }, generousMs));
    ASSERT_FALSE (vxm::ContentWindow::shouldPromptForMissingContent()) << "shown, the prompt is used up";

    const auto cases = waysToHide (HostWindow::leftMapped);

    const auto showing = runningTimers (*editor);
    std::vector<std::pair<std::string, long>> hiddenWakeUps;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        c.hide();
        EXPECT_TRUE (waitFor ([this] { return runningTimers (*editor).empty(); }, generousMs))
            << "still running: " << describe (runningTimers (*editor));
        EXPECT_EQ (qlw::SharedTimer::getFastestRate(), 0) << "a timer still ticks on the shared clock";
        EXPECT_FALSE (content->isWatchingFileManager());
        EXPECT_EQ (tooltipWindows (*editor), 0);
        if (! editorWindow.isVisible())
            hiddenWakeUps.emplace_back (c.how, timerThreadWakeUpsPerTwentyRounds (hostWindow));

        // Held still across as many of JUCE's own timer rounds as a still
        // window's polls would tick in: the clock never wakes.
        const auto wakes = qlw::SharedTimer::getClockWakeCount();
        int rounds = 0;
        struct Round : juce::Timer
        {
            explicit Round (int& count) : counted (count) { startTimer (1000 / qlw::SharedTimer::stillTicksPerSecond); }
            ~Round() override { stopTimer(); }
            void timerCallback() override { ++counted; }
            int& counted;
        } round (rounds);
        ASSERT_TRUE (waitFor ([&] { return rounds >= 10; }, generousMs));
        EXPECT_EQ (qlw::SharedTimer::getClockWakeCount(), wakes) << "the clock woke for a hidden window";

        c.show();
        EXPECT_TRUE (waitFor ([&] { return runningTimers (*editor) == showing; }, generousMs))
            << "running: " << describe (runningTimers (*editor)) << "; before: " << describe (showing);
        EXPECT_FALSE (modal.isVisible());
    }

    // What no timer of a component shows: with the window the editor sits in
    // hidden, JUCE's timer thread wakes no more than once the window is gone.
    // A button of the answered dialog left waiting to paint its release ticked
    // ten times a second, some sixty wake-ups in twenty rounds; what a hidden
    // window keeps (its frame a second, the watcher's look a second) costs a
    // few, a few more on a busy machine.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    editorWindow.removeFromDesktop();
    const auto noWindow = timerThreadWakeUpsPerTwentyRounds (hostWindow);
    ASSERT_GT (noWindow, 0) << "JUCE's timer thread was not found";
    ASSERT_FALSE (hiddenWakeUps.empty());
    std::cout << "timer thread wake-ups in twenty rounds: " << noWindow << " with no window";
    for (const auto& [how, wakeUps] : hiddenWakeUps)
        std::cout << ", " << wakeUps << " with " << how;
    std::cout << std::endl;
    for (const auto& [how, wakeUps] : hiddenWakeUps)
        EXPECT_LE (wakeUps, noWindow + 30) << how << ": the timer thread woke " << wakeUps
                                           << " times in twenty rounds, against " << noWindow << " with no window";
}
} // namespace
