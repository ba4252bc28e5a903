// The editor of vexmore.clap embedded in an X11 window of the test host, as a
// host opens, sizes and closes it. Needs a display (CI runs under Xvfb). The host
// prepares nothing on the display for the plug-in: run on a server no other client
// has used (run-on-fresh-display.sh), this also shows that the editor copes with a
// server where the window manager's atoms do not exist yet.

#include "tests/clap_host/ClapHost.h"
#include "tests/common/XHostThreadHandler.h"
#include "tests/common/XWindowTree.h"

#include <X11/Xlib.h>

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

using namespace vxmclap;

namespace
{
/** The host's one connection to the display, open for the whole run: a bare X
    server resets itself whenever its last client leaves, and would refuse the
    next test's connection while it does. */
Display* hostDisplay()
{
    static Display* display = [] () -> Display*
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return nullptr;

        return XOpenDisplay (nullptr);
    }();

    return display;
}

/** The host's own top-level window. */
class HostWindow
{
public:
    HostWindow() : display (hostDisplay())
    {
        if (display == nullptr)
            return;

        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 400, 300, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~HostWindow()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XSync (display, False);
    }

    bool isOpen() const { return display != nullptr; }

    /** The windows the plug-in placed directly inside ours. */
    std::vector<Window> children() const { return vxmtest::childrenOf (display, window); }

    std::pair<unsigned, unsigned> sizeOf (Window child) const
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, child, &attributes);
        return { (unsigned) attributes.width, (unsigned) attributes.height };
    }

    bool isViewable (Window child) const { return vxmtest::isViewable (display, child); }

    /** The names of the atoms in a window's WM_PROTOCOLS property. */
    std::vector<std::string> protocolsOf (Window child) const
    {
        std::vector<std::string> names;
        const auto property = XInternAtom (display, "WM_PROTOCOLS", True);
        Atom* protocols = nullptr;
        int count = 0;

        if (property != None && XGetWMProtocols (display, child, &protocols, &count) != 0)
        {
            for (int i = 0; i < count; ++i)
                if (auto* name = protocols[i] != None ? XGetAtomName (display, protocols[i]) : nullptr)
                {
                    names.emplace_back (name);
                    XFree (name);
                }

            XFree (protocols);
        }

        return names;
    }

    Display* display = nullptr;
    Window window = 0;
};

/** The window description a host hands set_parent. */
clap_window x11Window (Window window)
{
    clap_window described {};
    described.api = "x11";
    described.x11 = window;
    return described;
}

/** The process's X error handler while it lives, as a host's: a real host's
    (GDK's) ends the process on any error it did not ask for. This one notes
    each error, for the test to fail on. */
class HostErrorHandler
{
public:
    HostErrorHandler() : previous (XSetErrorHandler (note)) { seen().clear(); }
    ~HostErrorHandler() { XSetErrorHandler (previous); }

    /** The errors seen since last asked, once every request made so far on
        the host's connection has been answered. */
    std::vector<std::string> errors() const
    {
        XSync (hostDisplay(), False);
        return std::exchange (seen(), {});
    }

private:
    static std::vector<std::string>& seen()
    {
        static std::vector<std::string> errors;
        return errors;
    }

    static int note (Display*, XErrorEvent* error)
    {
        seen().push_back ("error " + std::to_string (error->error_code) + " of request "
                          + std::to_string (error->request_code) + "." + std::to_string (error->minor_code));
        return 0;
    }

    XErrorHandler previous;
};

struct GuiFixture : ::testing::Test
{
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display (DISPLAY is unset)";

        ASSERT_TRUE (hostWindow.isOpen()) << "cannot open the display";
        ASSERT_NE (plugin.plugin, nullptr);
        ASSERT_TRUE (plugin.init());
        gui = plugin.extension<clap_plugin_gui> (CLAP_EXT_GUI);
        ASSERT_NE (gui, nullptr);
    }

    // The host's window goes last, after the instance has let go of it.
    HostWindow hostWindow;
    Host host;
    Plugin plugin { host };
    const clap_plugin_gui* gui = nullptr;
};
} // namespace

TEST_F (GuiFixture, OffersAnEmbeddedX11WindowOnly)
{
    auto* p = plugin.plugin;
    EXPECT_TRUE (gui->is_api_supported (p, "x11", false));
    EXPECT_FALSE (gui->is_api_supported (p, "x11", true));
    EXPECT_FALSE (gui->is_api_supported (p, "wayland", false));
    EXPECT_FALSE (gui->is_api_supported (p, "win32", false));

    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (p, &api, &floating));
    EXPECT_STREQ (api, "x11");
    EXPECT_FALSE (floating);

    EXPECT_FALSE (gui->create (p, "x11", true));
    EXPECT_FALSE (gui->create (p, "wayland", false));
}

TEST_F (GuiFixture, EmbedsSizesAndClosesTheEditor)
{
    auto* p = plugin.plugin;

    // The host's opening sequence for an embedded window.
    ASSERT_TRUE (gui->is_api_supported (p, "x11", false));
    ASSERT_TRUE (gui->create (p, "x11", false));
    EXPECT_TRUE (gui->set_scale (p, 1.0));

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (p, &width, &height));
    EXPECT_GT (width, 0u);
    EXPECT_GT (height, 0u);

    clap_window window {};
    window.api = "x11";
    window.x11 = hostWindow.window;
    ASSERT_TRUE (gui->set_parent (p, &window));
    ASSERT_TRUE (gui->show (p));

    // The editor's window appears inside ours at the size it reported.
    ASSERT_TRUE (host.pumpUntil ([&] { return hostWindow.children().size() == 1 && hostWindow.isViewable (hostWindow.children()[0]); }))
        << "no editor window inside the host's window";
    const auto editorWindow = hostWindow.children()[0];
    EXPECT_TRUE (host.pumpUntil ([&] { return hostWindow.sizeOf (editorWindow) == std::make_pair (width, height); }));

    if (gui->can_resize (p))
    {
        clap_gui_resize_hints hints {};
        ASSERT_TRUE (gui->get_resize_hints (p, &hints));
        EXPECT_TRUE (hints.can_resize_horizontally || hints.can_resize_vertically);

        // The host proposes, the editor adjusts, the host applies.
        uint32_t newWidth = width + 120, newHeight = height + 80;
        ASSERT_TRUE (gui->adjust_size (p, &newWidth, &newHeight));
        ASSERT_TRUE (gui->set_size (p, newWidth, newHeight));

        uint32_t nowWidth = 0, nowHeight = 0;
        ASSERT_TRUE (gui->get_size (p, &nowWidth, &nowHeight));
        EXPECT_EQ (nowWidth, newWidth);
        EXPECT_EQ (nowHeight, newHeight);
        EXPECT_TRUE (host.pumpUntil ([&] { return hostWindow.sizeOf (editorWindow) == std::make_pair (newWidth, newHeight); }));
    }
    else
    {
        // A fixed-size editor keeps its size whatever the host proposes.
        uint32_t newWidth = width + 120, newHeight = height + 80;
        ASSERT_TRUE (gui->adjust_size (p, &newWidth, &newHeight));
        EXPECT_EQ (newWidth, width);
        EXPECT_EQ (newHeight, height);
        EXPECT_FALSE (gui->set_size (p, width + 120, height + 80));
        EXPECT_TRUE (gui->set_size (p, width, height));
    }

    EXPECT_TRUE (gui->hide (p));
    EXPECT_TRUE (host.pumpUntil ([&] { return ! hostWindow.isViewable (editorWindow); }));
    EXPECT_TRUE (gui->show (p));
    EXPECT_TRUE (host.pumpUntil ([&] { return hostWindow.isViewable (editorWindow); }));

    gui->destroy (p);
    EXPECT_TRUE (host.pumpUntil ([&] { return hostWindow.children().empty(); })) << "the editor's window outlived gui.destroy";

    // The instance carries on without its editor, and can open it again.
    ASSERT_TRUE (gui->create (p, "x11", false));
    ASSERT_TRUE (gui->set_parent (p, &window));
    EXPECT_TRUE (host.pumpUntil ([&] { return hostWindow.children().size() == 1; }));
    gui->destroy (p);

    EXPECT_TRUE (host.complaints().empty()) << host.complaints().front();
}

TEST_F (GuiFixture, NamesItsWindowProtocolsWhereNoWindowManagerMadeThem)
{
    // The editor's window tells a window manager which protocols it speaks. On a
    // bare server the atoms for that did not exist before the editor came; a
    // property set with atom 0 would have ended the host (Xlib's default handler).
    auto* p = plugin.plugin;
    ASSERT_TRUE (gui->create (p, "x11", false));

    clap_window window {};
    window.api = "x11";
    window.x11 = hostWindow.window;
    ASSERT_TRUE (gui->set_parent (p, &window));
    ASSERT_TRUE (host.pumpUntil ([&] { return hostWindow.children().size() == 1; }));

    auto protocols = hostWindow.protocolsOf (hostWindow.children()[0]);
    std::sort (protocols.begin(), protocols.end());
    EXPECT_EQ (protocols, (std::vector<std::string> { "WM_DELETE_WINDOW", "WM_TAKE_FOCUS" }));

    gui->destroy (p);
}

TEST_F (GuiFixture, ScalesWithTheHost)
{
    auto* p = plugin.plugin;
    ASSERT_TRUE (gui->create (p, "x11", false));

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->set_scale (p, 1.0));
    ASSERT_TRUE (gui->get_size (p, &width, &height));

    uint32_t scaledWidth = 0, scaledHeight = 0;
    ASSERT_TRUE (gui->set_scale (p, 2.0));
    ASSERT_TRUE (gui->get_size (p, &scaledWidth, &scaledHeight));
    EXPECT_NEAR (scaledWidth, 2 * width, 2u);
    EXPECT_NEAR (scaledHeight, 2 * height, 2u);

    EXPECT_FALSE (gui->set_scale (p, 0.0));
    gui->destroy (p);
}

TEST_F (GuiFixture, EditorOutlivesNothingWhenTheInstanceGoesFirst)
{
    // A host that destroys the instance with its editor still open.
    auto* p = plugin.plugin;
    ASSERT_TRUE (gui->create (p, "x11", false));

    clap_window window {};
    window.api = "x11";
    window.x11 = hostWindow.window;
    ASSERT_TRUE (gui->set_parent (p, &window));
    ASSERT_TRUE (host.pumpUntil ([&] { return hostWindow.children().size() == 1; }));
}

// A host may destroy its window, and with it the editor's window inside, before
// it tells the editor, and go on calling the editor as if it were there; or be
// handed a window that is gone already. Every request the editor makes on a
// window gone fails, and each failure would reach the host's error handler and
// end the host. Each case runs with the editor open and shown, then its
// window's pointer-watching, painting and frame-slowing running a while.
TEST_F (GuiFixture, NothingReachesTheHostsErrorHandlerWhenItsWindowGoesFirst)
{
    auto* p = plugin.plugin;
    const HostErrorHandler hostHandler;

    const auto openEditorIn = [&] (Window parent)
    {
        ASSERT_TRUE (gui->create (p, "x11", false));
        const auto window = x11Window (parent);
        ASSERT_TRUE (gui->set_parent (p, &window));
        ASSERT_TRUE (gui->show (p));
        ASSERT_TRUE (host.pumpUntil ([&] { return vxmtest::childrenOf (hostWindow.display, parent).size() == 1; }));
        host.pump (300ms);  // the editor settling in: focus, pointer, frames
    };

    struct Case
    {
        const char* what;
        std::function<void (Window gone)> afterTheWindowWent;
    };
    const std::vector<Case> cases {
        { "destroyed", [] (Window) {} },
        { "then hidden, shown, sized and scaled",
          [&] (Window)
          {
              gui->hide (p);
              gui->show (p);
              uint32_t width = 0, height = 0;
              gui->get_size (p, &width, &height);
              gui->set_size (p, width + 40, height + 40);
              gui->set_scale (p, 1.5);
          } },
        { "then handed to the editor again",
          [&] (Window gone)
          {
              const auto window = x11Window (gone);
              EXPECT_FALSE (gui->set_parent (p, &window)) << "attached to a window that is gone";
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto* display = hostWindow.display;
        const auto parent = XCreateSimpleWindow (display, hostWindow.window, 0, 0, 400, 300, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);
        openEditorIn (parent);

        XDestroyWindow (display, parent);
        XSync (display, False);
        host.pump (300ms);  // what the editor does on its own meanwhile
        c.afterTheWindowWent (parent);
        host.pump (100ms);
        gui->destroy (p);
        host.pump (100ms);

        for (const auto& error : hostHandler.errors())
            ADD_FAILURE() << "the host's error handler saw " << error;
    }

    // A window that was never there.
    ASSERT_TRUE (gui->create (p, "x11", false));
    const auto never = XCreateSimpleWindow (hostWindow.display, hostWindow.window, 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow (hostWindow.display, never);
    XSync (hostWindow.display, False);
    const auto window = x11Window (never);
    EXPECT_FALSE (gui->set_parent (p, &window));
    gui->destroy (p);
    for (const auto& error : hostHandler.errors())
        ADD_FAILURE() << "the host's error handler saw " << error << " (a window never there)";

    // The host's own errors still reach it.
    XMapWindow (hostWindow.display, never);
    EXPECT_EQ (hostHandler.errors().size(), 1u) << "the host's own error went elsewhere";
}

// A thread of the host's sets a handler of its own around a request of its own
// that fails, and then puts back the one it replaced, over and over, while the
// editor opens, settles, loses its window to the host, closes and opens again.
// The thread always replaces, and gets back, the host's own handler; it hears
// every error of its own and none of the editor's; and when all is done the
// host's handler is in place, with nothing of the module's left to call.
TEST_F (GuiFixture, AHostThreadsHandlerStaysItsOwnThroughTheEditorsLife)
{
    auto* p = plugin.plugin;
    const HostErrorHandler hostHandler;

    // JUCE opens its connection with the process's first window, and checks
    // then, once, whether the server shares pictures, with a handler of its
    // own in the process's place for a moment. That first window comes
    // before the host's thread starts.
    ASSERT_TRUE (gui->create (p, "x11", false));
    const auto first = x11Window (hostWindow.window);
    ASSERT_TRUE (gui->set_parent (p, &first));
    gui->destroy (p);

    const auto hostsOwn = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    XSetErrorHandler (hostsOwn);
    vxmtest::XHostThreadHandler hostThread (hostsOwn, 0);
    ASSERT_TRUE (hostThread.isRunning());

    auto* display = hostWindow.display;
    for (const auto hostDestroysItsWindowFirst : { true, false })
    {
        const auto parent = XCreateSimpleWindow (display, hostWindow.window, 0, 0, 400, 300, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);
        ASSERT_TRUE (gui->create (p, "x11", false));
        const auto window = x11Window (parent);
        ASSERT_TRUE (gui->set_parent (p, &window));
        ASSERT_TRUE (gui->show (p));
        ASSERT_TRUE (host.pumpUntil ([&] { return vxmtest::childrenOf (display, parent).size() == 1; }));
        host.pump (300ms);

        if (hostDestroysItsWindowFirst)
        {
            XDestroyWindow (display, parent);
            XSync (display, False);
            host.pump (300ms);
        }

        gui->destroy (p);
        host.pump (100ms);
        if (! hostDestroysItsWindowFirst)
            XDestroyWindow (display, parent);
    }

    hostThread.stop();
    EXPECT_GT (hostThread.rounds.load(), 0);
    EXPECT_EQ (hostThread.errorsOfItsOwn.load(), hostThread.rounds.load()) << "errors of the host's thread were lost";
    EXPECT_EQ (hostThread.errorsOfOthers.load(), 0) << "the host's thread heard errors of the editor's";
    EXPECT_EQ (hostThread.foreignReplaced.load(), 0) << "the host's thread replaced a handler not the host's";
    EXPECT_EQ (hostThread.foreignTakenBack.load(), 0);
    for (const auto& error : hostHandler.errors())
        ADD_FAILURE() << "the host's error handler saw " << error;
    EXPECT_EQ (XSetErrorHandler (hostsOwn), hostsOwn);
}

// A host may hide the editor's window rather than close it, for the rest of a
// session. Counted on a host without timers, where every time the plug-in's
// message queue wakes it asks the host for a callback: each of JUCE's timer
// ticks is one. The host's window holds a window of its own around the
// editor's, as a GTK host's socket does, and the host hides by unmapping its
// inner window and then its own. Through it all the editor's window stays, and
// JUCE's frame timer for it with it: JUCE paints a window on a timer at the
// display's rate (100 times a second on a display that names none, as Xvfb's
// does) for as long as the window exists. The editor's own timers (knobs,
// lights, list indicators, animations) tick on those frames rather than on
// their own; once the pointer has left the window for a second the frames rest
// at the rate of the editor's fastest timer (ten a second when nothing moves),
// and once the window has been out of sight for a second they all but stop. A
// busy machine only lowers the counts: the quietest of a few seconds is taken,
// after the second the window waits before it slows.
TEST (ClapHiddenEditor, CostsNothingOnceTheHostHidesItsWindowAndLittleAtRest)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display (DISPLAY is unset)";

    HostWindow hostWindow;
    ASSERT_TRUE (hostWindow.isOpen());
    auto* display = hostWindow.display;
    const auto socket = XCreateSimpleWindow (display, hostWindow.window, 0, 0, 400, 300, 0, 0, 0);
    XMapWindow (display, socket);
    // The pointer rests away from the host's window.
    XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, 1000, 900);
    XSync (display, False);

    Host::Options options;
    options.timers = false;
    Host host (options);
    Plugin plugin (host);
    ASSERT_TRUE (plugin.init());
    auto* gui = plugin.extension<clap_plugin_gui> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    auto* p = plugin.plugin;

    const auto wakeUpsInOneSecond = [&]
    {
        // A rate is counted, so time is the subject here: a lead-in the count
        // leaves out (the window taking in what just happened), then a second.
        host.pump (300ms);
        const auto before = host.callbackRequests.load();
        host.pump (1000ms);
        return host.callbackRequests.load() - before;
    };
    const auto quietestSecondAfterTheWait = [&] (int most)
    {
        host.pump (1200ms);  // the window waits a second before its frames slow
        auto fewest = wakeUpsInOneSecond();
        for (int second = 1; second < 3 && fewest > most; ++second)
            fewest = std::min (fewest, wakeUpsInOneSecond());
        return fewest;
    };

    // The processor alone, with no window: its own timers only.
    const auto withoutWindow = wakeUpsInOneSecond();

    ASSERT_TRUE (gui->create (p, "x11", false));
    const auto window = x11Window (socket);
    ASSERT_TRUE (gui->set_parent (p, &window));
    ASSERT_TRUE (gui->show (p));
    const auto editorWindows = [&] { return vxmtest::childrenOf (display, socket); };
    ASSERT_TRUE (host.pumpUntil ([&] { return editorWindows().size() == 1 && hostWindow.isViewable (editorWindows()[0]); }));
    const auto editorWindow = editorWindows()[0];

    // Ten frames a second (a message each), the lights and polls riding the
    // frames: some ten over the processor's own, busy machine or not (its late
    // ticks come in bursts). A window left at the display's rate gives a
    // hundred, and still some 70 beside other tests on a busy machine. The
    // allowance sits between the two.
    constexpr int restingAllowance = 55;
    const auto resting = quietestSecondAfterTheWait (withoutWindow + restingAllowance);
    EXPECT_LE (resting, withoutWindow + restingAllowance) << "on screen, the pointer elsewhere: " << resting
                                                           << ", without a window: " << withoutWindow;

    struct Case
    {
        const char* how;
        std::function<void()> hide, show;
    };
    const std::vector<Case> cases {
        { "the host unmaps its inner window and its own, the editor's left inside",
          [&] { XUnmapWindow (display, socket); XUnmapWindow (display, hostWindow.window); XSync (display, False); },
          [&] { XMapWindow (display, hostWindow.window); XMapWindow (display, socket); XSync (display, False); } },
        { "the host calls gui.hide", [&] { EXPECT_TRUE (gui->hide (p)); }, [&] { EXPECT_TRUE (gui->show (p)); } },
    };

    // A frame a second, and nothing of the editor's own: two or three over
    // the processor's own, where frames left at the resting rate give ten.
    constexpr int hiddenAllowance = 3;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        c.hide();
        ASSERT_TRUE (host.pumpUntil ([&] { return ! hostWindow.isViewable (editorWindow); }));
        const auto hidden = quietestSecondAfterTheWait (withoutWindow + hiddenAllowance);
        EXPECT_LE (hidden, withoutWindow + hiddenAllowance)
            << "hidden: " << hidden << ", on screen at rest: " << resting << ", without a window: " << withoutWindow;

        // The same window comes back, and its frames with it.
        c.show();
        ASSERT_TRUE (host.pumpUntil ([&] { return hostWindow.isViewable (editorWindow); }));
        EXPECT_EQ (editorWindows(), std::vector<Window> { editorWindow });
        EXPECT_GT (wakeUpsInOneSecond(), withoutWindow + hiddenAllowance) << "the frames never came back";
    }

    gui->destroy (p);
    XDestroyWindow (display, socket);
    XSync (display, False);
    EXPECT_TRUE (host.logLines().empty()) << host.logLines().front().text;
}

int main (int argc, char** argv)
{
    return runAll (argc, argv);
}
