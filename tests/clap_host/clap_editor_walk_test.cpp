// The editor of vexmore.clap used with the pointer, as a musician uses it inside
// a host: real button and motion events on the X server (XTest), the window
// judged by what it shows (pictures read back from the server). Needs a display
// with the XTEST extension (Xvfb has it); skipped without one.
//
// Places are the window's own layout at the large size (1000 pixels a side),
// scaled like the window: the view selector left of the lists, the step
// number of the lists' first row, the two send edit buttons.

#include "tests/clap_host/ClapHost.h"
#include "tests/common/XTestPointer.h"
#include "tests/common/XWindowPictures.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

using namespace vxmclap;
using vxmtest::looksTheSame;
using vxmtest::Picture;

namespace
{
Display* hostDisplay()
{
    // One connection for the whole run: a bare server resets when its last client leaves.
    static Display* display = [] () -> Display*
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return nullptr;

        return XOpenDisplay (nullptr);
    }();

    return display;
}

bool hasPointerInjection()
{
    int event = 0, error = 0, major = 0, minor = 0;
    return hostDisplay() != nullptr && XTestQueryExtension (hostDisplay(), &event, &error, &major, &minor);
}

/** With the factory content in place, no dialog asks for it over the window. */
void installContentMarker()
{
    const char* home = std::getenv ("HOME");
    ASSERT_NE (home, nullptr);
    const auto samples = std::filesystem::path (home) / ".local" / "QuorlaneWorks" / "vexmore" / "Samples";
    std::filesystem::create_directories (samples);
    std::ofstream (samples / "Silence.wav") << "RIFF";
}

/** The window size new windows open with, as "Save current size as default" writes it. */
void setDefaultUISize (float scale)
{
    const char* home = std::getenv ("HOME");
    ASSERT_NE (home, nullptr);
    const auto folder = std::filesystem::path (home) / ".config" / "quorlane" / "vexmore";
    std::filesystem::create_directories (folder);
    std::ofstream (folder / "DefaultSize") << scale;
}

struct Area
{
    int x, y, width, height;
};

/** A rectangle of the large layout at a window of `side` pixels. */
Area scaled (Area large, int side)
{
    const auto s = [side] (int v) { return (int) (v * side / 1000.0); };
    return { s (large.x), s (large.y), s (large.width), s (large.height) };
}

// The view selector and the lists' header and first rows.
constexpr Area listsAndSelector { 0, 612, 1000, 140 };
// The band the step editors open in, above the LFO page's shape icons (they
// animate, so a picture holding them never settles).
constexpr Area editorBand { 0, 222, 1000, 315 };
// The middle of the window, where the send settings popups open, left of the
// LFO page's shape icons (they animate).
constexpr Area middle { 350, 350, 220, 300 };

/** A host window with the editor inside it, driven by the pointer. The window
    takes the editor's size when the editor opens and whenever the host grants
    the editor's request for another. */
class EditorWalk : public vxmtest::XTestPointer
{
public:
    // Parked: 60 ms to settle, over a menu: 40 ms; a click leaves the pointer where it clicked.
    explicit EditorWalk (Host::Options options = {})
        : XTestPointer ([this] (int milliseconds) { settle (milliseconds); },
                        [this] (const std::function<bool()>& condition) { return host.pumpUntil (condition); },
                        [this] (int x, int y, int width, int height) { return vxmtest::pixelsOf (display, editorWindow(), x, y, width, height); },
                        { 60, 40, false }),
          host (options)
    {
        display = hostDisplay();
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1100, 1100, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
        xembed = XInternAtom (display, "_XEMBED", False);

        host.onResizeAccepted = [this] (uint32_t width, uint32_t height)
        {
            XResizeWindow (display, window, width, height);
            XSync (display, False);
            grantedSize = { (int) width, (int) height };
        };
    }

    ~EditorWalk()
    {
        if (open)
            gui->destroy (plugin.plugin);
        XDestroyWindow (display, window);
        XSync (display, False);
    }

    bool start()
    {
        if (plugin.plugin == nullptr || ! plugin.init())
            return false;

        gui = plugin.extension<clap_plugin_gui> (CLAP_EXT_GUI);
        return gui != nullptr;
    }

    /** Opens the editor in the host window; its side in pixels, 0 on failure.
        With `mapLate` the host puts its window on screen 300 ms after it has
        shown the editor in it. */
    int openEditor (bool mapLate = false)
    {
        if (! gui->create (plugin.plugin, "x11", false) || ! gui->set_scale (plugin.plugin, 1.0))
            return 0;

        open = true;
        uint32_t width = 0, height = 0;
        gui->get_size (plugin.plugin, &width, &height);
        XResizeWindow (display, window, width, height);
        if (mapLate)
            XUnmapWindow (display, window);
        XSync (display, False);

        clap_window parent {};
        parent.api = "x11";
        parent.x11 = window;

        if (! gui->set_parent (plugin.plugin, &parent) || ! gui->show (plugin.plugin))
            return 0;

        if (mapLate)
        {
            settle (300);
            XMapWindow (display, window);
            XSync (display, False);
        }

        // The host's window is the active one, as a window manager makes it:
        // keys go to it unless the editor takes them.
        XSetInputFocus (display, window, RevertToParent, CurrentTime);
        XSync (display, False);

        if (! host.pumpUntil ([&] { return editorWindow() != 0; }))
            return 0;

        side = (int) width;
        moveAway();
        if (! repainted())
            return 0;
        return (int) width == (int) height ? side : 0;
    }

    void closeEditor()
    {
        gui->destroy (plugin.plugin);
        open = false;
        host.pumpUntil ([&] { return editorWindow() == 0; });
    }

    Window editorWindow() const
    {
        XSync (display, False);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &count) != 0)
        {
            for (unsigned int i = 0; i < count; ++i)
            {
                XWindowAttributes attributes {};
                XGetWindowAttributes (display, children[i], &attributes);
                if (attributes.map_state == IsViewable)
                    found = children[i];
            }

            if (children != nullptr)
                XFree (children);
        }

        return found;
    }

    /** Lets the editor run for a while: a pause of the musician's, never a
        wait for what a step brought about. */
    void settle (int milliseconds = 250) { host.pump (std::chrono::milliseconds (milliseconds)); }

    /** Pumps until the editor has taken in every event sent to it so far and
        painted what they changed. */
    bool repainted()
    {
        return vxmtest::waitForRepaint (display, editorWindow(), [this] (const std::function<bool()>& condition)
                                        { return host.pumpUntil (condition); });
    }

    /** What the editor shows in a rectangle of the large layout, pixel by pixel. */
    Picture picture (Area large) const
    {
        const auto area = scaled (large, side);
        return vxmtest::pixelsOf (display, editorWindow(), area.x, area.y, area.width, area.height);
    }

    /** The picture once the window has taken in every step so far and painted
        it (a slow machine may still be painting when a step is taken). */
    Picture settledPicture (Area large)
    {
        Picture settled;
        EXPECT_TRUE (vxmtest::settledPicture (
            display, editorWindow(), [this] (const std::function<bool()>& condition) { return host.pumpUntil (condition); },
            [&] { return picture (large); }, settled))
            << "the editor never painted, or the picture never stopped changing: something in it animates";
        return settled;
    }

    /** Pumps until the picture of `large` looks different from `before`. */
    bool waitForChange (Area large, const Picture& before)
    {
        return host.pumpUntil ([&] { return ! looksTheSame (picture (large), before); });
    }

    bool waitForPicture (Area large, const Picture& expected)
    {
        return host.pumpUntil ([&] { return looksTheSame (picture (large), expected); });
    }

    /** A window's size on the server. */
    std::pair<int, int> sizeOf (Window which) const
    {
        XWindowAttributes attributes {};
        if (which == 0 || XGetWindowAttributes (display, which, &attributes) == 0)
            return {};
        return { attributes.width, attributes.height };
    }

    /** Grants the host's part of a resize as a host does: once the window has
        its new size, the editor is told it; true once the editor was asked for
        that size. The editor's window takes it when the editor has read the
        news, and is then painted anew. */
    bool followGrantedSize (int expectedSide)
    {
        if (! host.pumpUntil ([&] { return grantedSize == std::pair { expectedSide, expectedSide }; }))
            return false;

        gui->set_size (plugin.plugin, (uint32_t) expectedSide, (uint32_t) expectedSide);
        EXPECT_TRUE (host.pumpUntil ([&] { return sizeOf (editorWindow()) == std::pair { expectedSide, expectedSide }; }))
            << "the editor's window never took the size it was given";
        side = sizeOf (editorWindow()).first;
        EXPECT_TRUE (repainted()) << "the editor never painted at its new size";
        return true;
    }

    /** XEMBED_REQUEST_FOCUS messages the editor sent to the host's window so far. */
    int focusRequests()
    {
        XSync (display, False);
        while (XPending (display) > 0)
        {
            XEvent event {};
            XNextEvent (display, &event);
            if (event.type == ClientMessage && event.xclient.window == window
                && event.xclient.message_type == xembed && event.xclient.data.l[1] == 3)
                ++focusRequestCount;
        }
        return focusRequestCount;
    }

    std::vector<uint8_t> state() const { return saveState (plugin); }

    bool restore (const std::vector<uint8_t>& bytes)
    {
        auto* stateExtension = plugin.extension<clap_plugin_state> (CLAP_EXT_STATE);
        MemoryIn in (bytes);
        return stateExtension->load (plugin.plugin, &in.stream);
    }

    Window window = 0;
    Atom xembed = 0;
    Host host;
    Plugin plugin { host };
    const clap_plugin_gui* gui = nullptr;
    bool open = false;
    std::pair<int, int> grantedSize;
    int focusRequestCount = 0;
};

class ClapEditorWalkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasPointerInjection())
            GTEST_SKIP() << "needs an X display with the XTEST extension";

        installContentMarker();
    }
};
} // namespace

TEST_F (ClapEditorWalkTest, OpensAtEachUISizeAndStepsThroughEveryView)
{
    for (const auto& [scale, expectedSide] : { std::pair { 0.5f, 500 }, std::pair { 0.666f, 666 }, std::pair { 1.0f, 1000 } })
    {
        SCOPED_TRACE (expectedSide);
        setDefaultUISize (scale);
        EditorWalk walk;
        ASSERT_TRUE (walk.start());
        ASSERT_EQ (walk.openEditor(), expectedSide);

        // Each of the five lists shows its own name and table.
        std::vector<Picture> views { walk.settledPicture (listsAndSelector) };
        for (int view = 1; view < 5; ++view)
        {
            walk.dragViewSelector (+1);
            ASSERT_TRUE (walk.waitForChange (listsAndSelector, views.back())) << "no step to view " << view;
            views.push_back (walk.settledPicture (listsAndSelector));
        }

        for (size_t a = 0; a < views.size(); ++a)
            for (size_t b = a + 1; b < views.size(); ++b)
                EXPECT_FALSE (looksTheSame (views[a], views[b])) << "views " << a << " and " << b << " look alike";

        // The last list is the end of the run; dragging back returns through the same pictures.
        walk.dragViewSelector (+1);
        EXPECT_TRUE (looksTheSame (walk.settledPicture (listsAndSelector), views[4]));

        for (int view = 3; view >= 0; --view)
        {
            walk.dragViewSelector (-1);
            EXPECT_TRUE (walk.waitForPicture (listsAndSelector, views[(size_t) view])) << "back to view " << view;
        }

        walk.closeEditor();
        EXPECT_TRUE (walk.host.complaints().empty()) << walk.host.complaints().front();
    }

    setDefaultUISize (0.666f);
}

TEST_F (ClapEditorWalkTest, ViewAndSelectionOutliveTheWindowAndTheStateTravelsWithItOpen)
{
    setDefaultUISize (1.0f);
    EditorWalk walk;
    ASSERT_TRUE (walk.start());
    ASSERT_EQ (walk.openEditor(), 1000);
    const auto samplesView = walk.settledPicture (listsAndSelector);

    // The amplitude list: a row added by a double click below the rows, then selected.
    walk.dragViewSelector (+1);
    ASSERT_TRUE (walk.waitForChange (listsAndSelector, samplesView));
    const auto empty = walk.settledPicture (listsAndSelector);
    walk.doubleClick (500, 900);
    walk.moveAway();
    ASSERT_TRUE (walk.waitForChange (listsAndSelector, empty)) << "no row added";
    const auto unselected = walk.settledPicture (listsAndSelector);
    walk.click (140, 670);
    walk.moveAway();
    ASSERT_TRUE (walk.waitForChange (listsAndSelector, unselected)) << "the clicked row shows no selection";
    const auto selected = walk.settledPicture (listsAndSelector);

    // Saved with the window open, the state is whole and loads back unchanged.
    const auto saved = walk.state();
    ASSERT_FALSE (saved.empty());

    // A new window shows the view and selection the instance holds.
    walk.closeEditor();
    ASSERT_EQ (walk.openEditor(), 1000);
    walk.moveAway();
    EXPECT_TRUE (walk.waitForPicture (listsAndSelector, selected));

    ASSERT_TRUE (walk.restore (saved));
    ASSERT_TRUE (walk.host.pumpTimerTicks());
    EXPECT_EQ (walk.state(), saved);

    // A fresh instance given that state opens on the first list, as a new instance does.
    walk.closeEditor();
    EditorWalk second;
    ASSERT_TRUE (second.start());
    ASSERT_TRUE (second.restore (saved));
    ASSERT_EQ (second.openEditor(), 1000);
    second.moveAway();
    EXPECT_TRUE (second.waitForPicture (listsAndSelector, samplesView));
    EXPECT_EQ (second.state(), saved);

    setDefaultUISize (0.666f);
}

TEST_F (ClapEditorWalkTest, StepEditorAndSendPopupsOpenFromTheirControls)
{
    for (const auto& [scale, side] : { std::pair { 0.5f, 500 }, std::pair { 1.0f, 1000 } })
    {
        SCOPED_TRACE (side);
        setDefaultUISize (scale);
        EditorWalk walk;
        ASSERT_TRUE (walk.start());
        ASSERT_EQ (walk.openEditor(), side);
        walk.moveAway();

        // Each send's edit button opens its settings over the window; a click
        // beside the popup closes it again.
        for (const int buttonY : { 795, 952 })
        {
            SCOPED_TRACE (buttonY);
            const auto before = walk.settledPicture (middle);
            walk.click (51, buttonY);
            walk.moveAway();
            ASSERT_TRUE (walk.waitForChange (middle, before)) << "no settings popup";
            walk.click (20, 20);
            walk.moveAway();
            EXPECT_TRUE (walk.waitForPicture (middle, before)) << "the popup stayed";
        }

        // A double click below the amplitude list's rows adds one; a double
        // click on the row opens its step editor.
        const auto samplesView = walk.settledPicture (listsAndSelector);
        walk.dragViewSelector (+1);
        ASSERT_TRUE (walk.waitForChange (listsAndSelector, samplesView)) << "no step to the amplitude list";
        const auto noRow = walk.settledPicture (listsAndSelector);
        walk.doubleClick (500, 900);
        walk.moveAway();
        ASSERT_TRUE (walk.waitForChange (listsAndSelector, noRow)) << "no row added";
        const auto band = walk.settledPicture (editorBand);
        walk.doubleClick (140, 670);
        walk.moveAway();
        EXPECT_TRUE (walk.waitForChange (editorBand, band)) << "no step editor";

        walk.closeEditor();
        EXPECT_TRUE (walk.host.complaints().empty()) << walk.host.complaints().front();
    }

    setDefaultUISize (0.666f);
}

// The window's top band in the large layout: the presets bar, the macros, the
// master gain, the options button and the plain panel's labels among them.
constexpr Area topBand { 0, 0, 1000, 320 };
// The amplitude list's first three rows, and the first row's gain cell.
constexpr Area firstRows { 123, 655, 600, 90 };
constexpr std::pair<int, int> firstRowGain { 208, 670 };

/** How the top band looks in a window opened at each size. */
std::map<int, Picture> topBandAsOpened()
{
    std::map<int, Picture> pictures;
    for (const auto& [scale, side] : { std::pair { 0.5f, 500 }, std::pair { 0.666f, 666 }, std::pair { 1.0f, 1000 } })
    {
        setDefaultUISize (scale);
        EditorWalk walk;
        EXPECT_TRUE (walk.start());
        EXPECT_EQ (walk.openEditor(), side);
        pictures[side] = walk.settledPicture (topBand);
    }

    setDefaultUISize (0.666f);
    return pictures;
}

TEST_F (ClapEditorWalkTest, EachUISizeFromTheOptionsMenuResizesTheHostWindowAndTheLayout)
{
    const auto opened = topBandAsOpened();
    EditorWalk walk;
    ASSERT_TRUE (walk.start());
    ASSERT_EQ (walk.openEditor(), 666);

    // Large, then Small, then Medium: each a window of its own size, laid out
    // as a window opened at that size is.
    for (const auto& [item, side] : { std::pair { 2, 1000 }, std::pair { 0, 500 }, std::pair { 1, 666 } })
    {
        SCOPED_TRACE (side);
        ASSERT_TRUE (walk.chooseUISize (item)) << "the options menu never showed its UI sizes";
        ASSERT_TRUE (walk.followGrantedSize (side)) << "the host was not asked for " << side;
        EXPECT_EQ (walk.sizeOf (walk.window), (std::pair { side, side }));
        EXPECT_EQ (walk.sizeOf (walk.editorWindow()), (std::pair { side, side }));
        EXPECT_TRUE (looksTheSame (walk.settledPicture (topBand), opened.at (side)));
    }

    EXPECT_TRUE (walk.host.complaints().empty()) << walk.host.complaints().front();
}

TEST_F (ClapEditorWalkTest, AUISizeTheHostRefusesLeavesTheWindowAndTheLayoutAsTheyWere)
{
    const auto opened = topBandAsOpened();
    Host::Options options;
    options.acceptResize = false;
    EditorWalk walk (options);
    ASSERT_TRUE (walk.start());
    ASSERT_EQ (walk.openEditor(), 666);

    ASSERT_TRUE (walk.chooseUISize (2)) << "the options menu never showed its UI sizes";
    ASSERT_TRUE (walk.host.pumpUntil ([&] { return ! walk.host.resizeRequests().empty(); })) << "the host was not asked";
    ASSERT_TRUE (walk.repainted());

    EXPECT_EQ (walk.sizeOf (walk.window), (std::pair { 666, 666 }));
    EXPECT_EQ (walk.sizeOf (walk.editorWindow()), (std::pair { 666, 666 }));
    EXPECT_TRUE (looksTheSame (walk.settledPicture (topBand), opened.at (666)));
}

TEST_F (ClapEditorWalkTest, KeysReachTheListAndTypedTextAValueCellOfAWindowMappedLate)
{
    setDefaultUISize (1.0f);
    EditorWalk walk;
    ASSERT_TRUE (walk.start());
    ASSERT_EQ (walk.openEditor (true), 1000);

    // The amplitude list with three rows, the first selected.
    const auto samplesView = walk.settledPicture (listsAndSelector);
    walk.dragViewSelector (+1);
    ASSERT_TRUE (walk.waitForChange (listsAndSelector, samplesView)) << "no step to the amplitude list";
    for (const int belowRows : { 900, 960 })
    {
        const auto before = walk.settledPicture (firstRows);
        walk.doubleClick (500, belowRows);
        walk.moveAway();
        ASSERT_TRUE (walk.waitForChange (firstRows, before)) << "no row added";
    }
    walk.click (140, 670);
    walk.moveAway();
    const auto firstSelected = walk.settledPicture (firstRows);

    // Down selects the second row, as a click on it does.
    walk.key (XK_Down);
    ASSERT_TRUE (walk.waitForChange (firstRows, firstSelected)) << "the key never reached the list";
    const auto afterDown = walk.settledPicture (firstRows);
    walk.click (140, 700);
    walk.moveAway();
    EXPECT_TRUE (looksTheSame (walk.settledPicture (firstRows), afterDown));

    // A double click opens the gain cell's entry, which asks the host's window
    // for the keyboard; what is typed there becomes the row's gain.
    const auto requestsForTheList = walk.focusRequests();
    walk.doubleClick (firstRowGain.first, firstRowGain.second);
    ASSERT_TRUE (walk.host.pumpUntil ([&] { return walk.focusRequests() > requestsForTheList; }))
        << "the host's window was never asked for the keyboard";
    walk.settledPicture (firstRows); // what followed the request taken in
    for (const auto symbol : { XK_minus, XK_1, XK_2, XK_Return })
        walk.key (symbol);
    walk.moveAway();

    EXPECT_TRUE (walk.host.pumpUntil ([&]
    {
        const auto bytes = walk.state();
        return std::string (bytes.begin(), bytes.end()).find ("gain=\"-12") != std::string::npos;
    })) << "the typed gain never arrived";

    // A window manager that focuses on click moves the keyboard from the
    // editor to the host's window with each press, and the editor takes it
    // back; the editor hears of that only once the double click has opened
    // the entry. The entry stays open and takes what is typed. (A pause
    // first, longer than a double click, so this one counts on its own.)
    walk.settle (500);
    XSetInputFocus (walk.display, walk.window, RevertToParent, CurrentTime);
    const auto requestsBefore = walk.focusRequests();
    walk.doubleClick (firstRowGain.first, firstRowGain.second);
    ASSERT_TRUE (walk.host.pumpUntil ([&] { return walk.focusRequests() > requestsBefore; }))
        << "the entry never asked the host's window for the keyboard";
    walk.settledPicture (firstRows); // what followed the request taken in
    for (const auto symbol : { XK_minus, XK_6, XK_Return })
        walk.key (symbol);
    walk.moveAway();

    EXPECT_TRUE (walk.host.pumpUntil ([&]
    {
        const auto bytes = walk.state();
        return std::string (bytes.begin(), bytes.end()).find ("gain=\"-6") != std::string::npos;
    })) << "the typed gain never arrived after the keyboard went to the host's window and back";

    setDefaultUISize (0.666f);
}

TEST_F (ClapEditorWalkTest, AnEditMarksTheProjectChangedAndTheHostsRestoreDoesNot)
{
    // The same from a host that offers timers and never answers request_callback.
    for (bool answersCallbacks : { true, false })
    {
        SCOPED_TRACE (answersCallbacks ? "host answers callbacks" : "host never answers callbacks");
        setDefaultUISize (1.0f);
        Host::Options options;
        options.answersCallbacks = answersCallbacks;
        EditorWalk walk (options);
        ASSERT_TRUE (walk.start());
        ASSERT_EQ (walk.openEditor(), 1000);

        // The host puts its project back with the window open: nothing to save.
        ASSERT_TRUE (walk.restore (walk.state()));
        walk.settle (800);
        EXPECT_EQ (walk.host.markDirtyCount, 0);

        // A row added is an edit: the host hears of it, once.
        const auto samplesView = walk.settledPicture (listsAndSelector);
        walk.dragViewSelector (+1);
        ASSERT_TRUE (walk.waitForChange (listsAndSelector, samplesView)) << "no step to the amplitude list";
        const auto oneRow = walk.settledPicture (listsAndSelector);
        walk.doubleClick (500, 900);
        walk.moveAway();
        ASSERT_TRUE (walk.waitForChange (listsAndSelector, oneRow)) << "no row added";
        EXPECT_TRUE (walk.host.pumpUntil ([&] { return walk.host.markDirtyCount > 0; })) << "the host never heard of the edit";
        walk.settle (800);
        EXPECT_EQ (walk.host.markDirtyCount, 1);

        // Restored again, the project holds nothing new.
        ASSERT_TRUE (walk.restore (walk.state()));
        walk.settle (800);
        EXPECT_EQ (walk.host.markDirtyCount, 1);
        if (! answersCallbacks)
            EXPECT_LE (walk.host.callbackRequests.load(), 1) << "asked again while its callback was pending";
    }

    setDefaultUISize (0.666f);
}

int main (int argc, char** argv)
{
    return runAll (argc, argv);
}

