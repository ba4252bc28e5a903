// The editor's X requests on windows the host may destroy at any moment. The
// editor's window sits in a window of the host's and goes with it; a request
// naming a window gone fails, and the error goes to the process's X error
// handler, which is the host's: a host's (GDK's) ends the process. A window of
// the test's own connection stands for the host's, with a host-like handler
// that notes every error it is handed; a component on the desktop inside it
// stands for the editor's window. The host sets and puts back handlers of its
// own too, from any thread, in any order with the editor's requests.

#include "plugin/EmbeddedKeyboardFocus.h"
#include "plugin/HostWindowWatcher.h"
#include "plugin/WindowFrameRate.h"
#include "plugin/XErrorTrap.h"
#include "qlw/uikit/PauseWhileHidden.h"
#include "qlw/utility/SharedTimer.h"
#include "tests/common/MessageLoop.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <gtest/gtest.h>

// After JUCE, whose names X's macros would break.
#include "tests/common/XErrorsAboutWindows.h"
#include "tests/common/XHostThreadHandler.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

std::vector<std::string>& errorsSeen()
{
    static std::vector<std::string> errors;
    return errors;
}

std::string describe (const char* handler, XErrorEvent* error)
{
    return std::string (handler) + " handler saw error " + std::to_string (error->error_code) + " of request "
           + std::to_string (error->request_code);
}

/** The host's handler. */
int noteError (Display*, XErrorEvent* error)
{
    errorsSeen().push_back (describe ("the host's", error));
    return 0;
}

/** One the host sets for a while and then puts back what it replaced. */
int noteErrorForAWhile (Display*, XErrorEvent* error)
{
    errorsSeen().push_back (describe ("the host's passing", error));
    return 0;
}

class HostWindowGone : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no display";

        display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr);
        hostWindow = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 400, 300, 0, 0, 0);
        XMapWindow (display, hostWindow);
        XSync (display, False);

        editor.setBounds (0, 0, 200, 100);
        editor.addToDesktop (0, reinterpret_cast<void*> ((uintptr_t) hostWindow));
        editor.setVisible (true);
        peer = editor.getPeer();
        ASSERT_NE (peer, nullptr);
        vxmtest::runMessageLoop (200);  // the window in place, its first news read

        // The host destroys its window, and the editor's with it, and has not
        // told the editor yet.
        errorsSeen().clear();
        handlerBefore = XSetErrorHandler (noteError);
        XDestroyWindow (display, hostWindow);
        XSync (display, False);
    }

    void TearDown() override
    {
        if (display == nullptr)
            return;

        {
            // The plug-in's own teardown goes in a trap too (JUCE destroying a window gone).
            const vxm::XErrorTrap errorsOfOurs;
            editor.removeFromDesktop();
        }

        XSetErrorHandler (handlerBefore);
        XCloseDisplay (display);
    }

    /** What reached the host's handler, once the server has answered every
        request so far on the editor's connection and the host's. */
    std::vector<std::string> errorsForTheHost()
    {
        XSync (static_cast<Display*> (vxm::XErrorTrap::juceConnection (false)), False);
        XSync (display, False);
        return std::exchange (errorsSeen(), {});
    }

    Display* display = nullptr;
    Window hostWindow = 0;
    XErrorHandler handlerBefore = nullptr;
    juce::Component editor;
    juce::ComponentPeer* peer = nullptr;
};

TEST_F (HostWindowGone, NoRequestOfTheEditorsReachesTheHostsHandler)
{
    const std::vector<std::pair<const char*, std::function<void()>>> paths {
        { "asking the host's window for the keyboard", [&] { vxm::EmbeddedKeyboardFocus::requestFocusFromEmbedder (*peer); } },
        { "slowing the window's frames", [&] { vxm::WindowFrameRate::set (*peer, vxm::WindowFrameRate::offScreenFramesPerSecond); } },
        { "giving the window the display's frames back", [&] { vxm::WindowFrameRate::set (*peer, 0); } },
        // Its constructor looks the window up and walks the windows around it.
        { "watching the windows around the editor's, then no longer",
          [&] { const vxm::HostWindowWatcher watcher (editor, [] (bool) {}); } },
    };

    for (const auto& [what, path] : paths)
    {
        SCOPED_TRACE (what);
        path();
        for (const auto& error : errorsForTheHost())
            ADD_FAILURE() << "the host's handler saw " << error;
    }
}

TEST_F (HostWindowGone, TheHostsOwnErrorsStillReachItsHandler)
{
    auto* editorDisplay = static_cast<Display*> (vxm::XErrorTrap::juceConnection (false));
    ASSERT_NE (editorDisplay, nullptr);
    const auto editorWindow = (Window) reinterpret_cast<uintptr_t> (peer->getNativeHandle());

    {
        vxm::XErrorTrap outer;
        {
            vxm::XErrorTrap inner (editorDisplay);
            XMapWindow (editorDisplay, editorWindow);
            EXPECT_EQ (inner.errorsCaught(), 1) << "the editor's own error, in the innermost trap";

            // The host's request on its own window gone, while the trap is open.
            XMapWindow (display, hostWindow);
            XSync (display, False);
            EXPECT_EQ (errorsSeen().size(), 1u) << "the host's own error went elsewhere";
        }

        XUnmapWindow (editorDisplay, editorWindow);
        EXPECT_EQ (outer.errorsCaught(), 1);
    }

    EXPECT_EQ (errorsForTheHost().size(), 1u);

    // The handler is the host's again.
    EXPECT_EQ (XSetErrorHandler (noteError), noteError);
}

// A host, or another plug-in, sets a handler of its own for a while and then
// puts back the one it replaced, in any order with the editor's scopes. Whatever
// the order: the host's errors reach the handler the host has set, once; the
// editor's reach none of the host's; the handler the host replaces and gets
// back is always its own; and once the editor's scopes have closed, nothing of
// the editor's is left, in the process or on its connection.
TEST_F (HostWindowGone, TheHostsHandlersStayItsOwnWhateverOrderTheyChangeIn)
{
    auto* editorDisplay = static_cast<Display*> (vxm::XErrorTrap::juceConnection (false));
    ASSERT_NE (editorDisplay, nullptr);
    const auto editorWindow = (Window) reinterpret_cast<uintptr_t> (peer->getNativeHandle());

    // open, close: a scope of the editor's; set, putBack: the host's handler
    // for a while; hostError, editorError: a request on a window gone.
    struct Case
    {
        const char* order;
        const char* steps;
    };
    const std::vector<Case> cases {
        { "set around a scope", "set open editorError hostError close putBack hostError" },
        { "set and put back inside a scope", "open set hostError editorError putBack editorError hostError close hostError" },
        { "set before a scope, put back inside it", "set open hostError putBack hostError editorError close hostError" },
        // The editor's handler once outlived its scope here, and the next scope
        // took it for the host's: the next error of the host's recursed until
        // the stack ran out.
        { "set inside a scope, put back after it, then another scope",
          "open set close putBack hostError open hostError editorError close hostError" },
        { "set inside a scope, put back inside the next",
          "open set editorError close hostError open putBack hostError editorError close hostError" },
        { "set between nested scopes, put back between them",
          "open set open editorError putBack hostError close editorError close hostError" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.order);
        std::vector<std::unique_ptr<vxm::XErrorTrap>> scopes;
        XErrorHandler replaced = nullptr;
        std::istringstream steps (c.steps);

        for (std::string step; steps >> step;)
        {
            SCOPED_TRACE (step);
            if (step == "open")
            {
                scopes.push_back (std::make_unique<vxm::XErrorTrap> (editorDisplay));
            }
            else if (step == "close")
            {
                scopes.pop_back();
            }
            else if (step == "set")
            {
                replaced = XSetErrorHandler (noteErrorForAWhile);
                EXPECT_EQ (replaced, noteError) << "the host replaced a handler not its own";
            }
            else if (step == "putBack")
            {
                EXPECT_EQ (XSetErrorHandler (std::exchange (replaced, nullptr)), noteErrorForAWhile)
                    << "the host took back a handler not its own";
            }
            else if (step == "hostError")
            {
                XMapWindow (display, hostWindow);
                const auto seen = errorsForTheHost();
                const auto expected = replaced != nullptr ? "the host's passing handler" : "the host's handler";
                ASSERT_EQ (seen.size(), 1u) << "the host's error reached " << seen.size() << " handlers of its own";
                EXPECT_EQ (seen[0].rfind (expected, 0), 0u) << seen[0];
            }
            else if (step == "editorError")
            {
                ASSERT_FALSE (scopes.empty());
                const auto caughtBefore = scopes.back()->errorsCaught();
                XMapWindow (editorDisplay, editorWindow);
                EXPECT_EQ (scopes.back()->errorsCaught(), caughtBefore + 1);
                for (const auto& error : errorsForTheHost())
                    ADD_FAILURE() << error;
            }
            else
            {
                FAIL() << "no step " << step;
            }
        }

        ASSERT_TRUE (scopes.empty());
        ASSERT_EQ (replaced, nullptr);
        EXPECT_EQ (XSetErrorHandler (noteError), noteError) << "the handler is not the host's once every scope closed";

        // Nor is anything of the editor's left on its connection: outside a
        // scope, its errors go where they went before.
        XMapWindow (editorDisplay, editorWindow);
        EXPECT_EQ (errorsForTheHost().size(), 1u);
    }
}

// A thread of the host's sets its handler, makes a request that fails on a
// connection of its own, and puts back the handler it replaced, over and over,
// while the editor opens scopes and makes failing requests of its own on the
// message thread. Every error of the thread's reaches its handler, none of the
// editor's does, and the thread always replaces and gets back its own.
TEST_F (HostWindowGone, AHostThreadsHandlerHearsAllOfItsErrorsAndNoneOfTheEditors)
{
    auto* editorDisplay = static_cast<Display*> (vxm::XErrorTrap::juceConnection (false));
    ASSERT_NE (editorDisplay, nullptr);
    const auto editorWindow = (Window) reinterpret_cast<uintptr_t> (peer->getNativeHandle());

    constexpr int rounds = 400;
    vxmtest::XHostThreadHandler hostThread (noteError, rounds);
    ASSERT_TRUE (hostThread.isRunning());

    int editorErrors = 0, editorErrorsCaught = 0;
    while (! hostThread.isDone())
    {
        vxm::XErrorTrap scope (editorDisplay);
        XMapWindow (editorDisplay, editorWindow);
        ++editorErrors;
        editorErrorsCaught += scope.errorsCaught();
    }
    hostThread.stop();

    EXPECT_EQ (hostThread.errorsOfItsOwn.load(), rounds) << "errors of the host's thread were lost";
    EXPECT_EQ (hostThread.errorsOfOthers.load(), 0) << "the host's thread heard errors of the editor's";
    EXPECT_EQ (hostThread.foreignReplaced.load(), 0);
    EXPECT_EQ (hostThread.foreignTakenBack.load(), 0);
    EXPECT_EQ (editorErrorsCaught, editorErrors);
    for (const auto& error : errorsForTheHost())
        ADD_FAILURE() << error;
    EXPECT_EQ (XSetErrorHandler (noteError), noteError);
}

// The host destroys its window, and the editor's with it, and leaves the
// editor open. While it shows, the editor polls (here, as its keyboard
// follow does each tick until it has the keyboard, by asking whether its
// window shows, a request on the window): once its window is gone it stops,
// and nothing more of its fails on that window.
TEST (HostWindowDestroyed, TheEditorStopsPollingItsWindowOnceItIsGone)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display";

    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto hostWindow = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 400, 300, 0, 0, 0);
    XMapWindow (display, hostWindow);
    XSync (display, False);

    // JUCE's message loop runs here without the plug-in's traps around it: what
    // it does on the window gone goes to a host-like handler, and is recorded
    // with the rest.
    const auto handlerBefore = XSetErrorHandler (noteError);

    struct Poll final : juce::Component, qlw::SharedTimer
    {
        void timerCallback() override
        {
            ++ticks;
            isShowing();
        }

        int ticks = 0;
    };

    juce::Component editor;
    Poll poll;
    editor.addAndMakeVisible (poll);
    qlw::PauseWhileHidden pauseWhileHidden (editor);
    editor.setBounds (0, 0, 200, 100);
    editor.addToDesktop (0, reinterpret_cast<void*> ((uintptr_t) hostWindow));
    editor.setVisible (true);
    auto watcher = std::make_unique<vxm::HostWindowWatcher> (editor, [&] (bool showing)
    {
        pauseWhileHidden.setHostWindowShowing (showing);
    });
    poll.startTimerHz (qlw::SharedTimer::stillTicksPerSecond);
    ASSERT_TRUE (vxmtest::waitFor ([&] { return poll.ticks >= 2; }));

    const auto editorWindow = (Window) reinterpret_cast<uintptr_t> (editor.getPeer()->getNativeHandle());
    vxmtest::XErrorsAboutWindows errors ({ editorWindow });
    ASSERT_TRUE (errors.isRecording()) << "the display has no RECORD extension";

    // The editor's failed requests so far. The recording reaches this process
    // on a connection of its own, later than the editor's requests are
    // answered; the server records in the order it serves, so a request of
    // the test's own that fails on the window marks where the editor's so far
    // end. The mark is one neither the editor nor JUCE ever makes (the
    // editor's watcher and keyboard follow walk the window tree, so a failed
    // walk of theirs would pass for a mark). JUCE's events are handled before
    // the mark too: its connection's round trip moves them into its queue,
    // which no activity of its descriptor announces, and JUCE would handle
    // them (asking after the window gone) only at the server's next news.
    int marks = 0;
    const auto editorErrorsSoFar = [&]
    {
        auto* juceDisplay = static_cast<Display*> (vxm::XErrorTrap::juceConnection (false));
        for (XSync (juceDisplay, False); XEventsQueued (juceDisplay, QueuedAlready) > 0; XSync (juceDisplay, False))
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (juceDisplay));
        XCirculateSubwindowsUp (display, editorWindow);
        XSync (display, False);
        ++marks;

        const auto mark = "of request " + std::to_string (X_CirculateWindow);
        const auto isMark = [&mark] (const std::string& error)
        {
            return error.size() >= mark.size() && error.compare (error.size() - mark.size(), mark.size(), mark) == 0;
        };
        std::vector<std::string> sent;
        EXPECT_TRUE (vxmtest::waitFor ([&]
        {
            sent = errors.sent();
            return std::count_if (sent.begin(), sent.end(), isMark) >= marks;
        })) << "the recording never caught up";
        return sent.size() - (size_t) marks;
    };

    XDestroyWindow (display, hostWindow);
    XSync (display, False);
    EXPECT_TRUE (vxmtest::waitFor ([&] { return pauseWhileHidden.isPaused(); })) << "the editor never heard its window went";

    // The news of the window's end that JUCE and the watcher read late may
    // still ask after it once or twice, later the busier the machine (JUCE
    // asks whether a window configured is the editor's parent, for every
    // top-level window moved or sized on the display: the test has a display
    // of its own); a poll asks ten times a second. Once a quarter of a second
    // has passed without a failed request, so must a whole second, which
    // would have held ten polls.
    auto failed = editorErrorsSoFar();
    for (int quarter = 0; quarter < 20; ++quarter)
    {
        vxmtest::runMessageLoop (250);
        const auto now = editorErrorsSoFar();
        if (now == failed)
            break;
        failed = now;
    }
    const auto ticks = poll.ticks;
    vxmtest::runMessageLoop (1000);
    EXPECT_EQ (poll.ticks, ticks);
    EXPECT_EQ (editorErrorsSoFar(), failed) << ::testing::PrintToString (errors.sent());

    watcher.reset();
    {
        const vxm::XErrorTrap errorsOfOurs;
        editor.removeFromDesktop();
    }
    XSetErrorHandler (handlerBefore);
    errorsSeen().clear();
    XCloseDisplay (display);
}
} // namespace
