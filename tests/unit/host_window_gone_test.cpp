// The editor's X requests on windows the host may destroy at any moment. The
// editor's window sits in a window of the host's and goes with it; a request
// naming a window gone fails, and the error goes to the process's X error
// handler, which is the host's: a host's (GDK's) ends the process. A window of
// the test's own connection stands for the host's, with a host-like handler
// that notes every error it is handed; a component on the desktop inside it
// stands for the editor's window.

#include "plugin/EmbeddedKeyboardFocus.h"
#include "plugin/HostWindowWatcher.h"
#include "plugin/WindowFrameRate.h"
#include "plugin/XErrorTrap.h"
#include "tests/common/MessageLoop.h"

#include <gtest/gtest.h>

// After JUCE, whose names X's macros would break.
#include <X11/Xlib.h>

#include <functional>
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

int noteError (Display*, XErrorEvent* error)
{
    errorsSeen().push_back ("error " + std::to_string (error->error_code) + " of request "
                            + std::to_string (error->request_code));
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
} // namespace
