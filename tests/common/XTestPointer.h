#pragma once

// The X server's one pointer and keyboard, driven through XTest as a musician
// drives them, at places of the editor's large layout (1000 pixels a side)
// scaled to the window's side. Plain Xlib: the CLAP harness links no JUCE; a
// JUCE test includes it after JUCE, whose names the X macros would break.

#include "tests/common/XWindowPictures.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace vxmtest
{
/** How long a walk lets the editor take in a step, where the hosts' walks differ. */
struct XTestPace
{
    int afterMoveAway = 30;   // milliseconds once the pointer is parked beside the editor
    int afterMenuMove = 30;   // milliseconds after each move over an open menu
    bool clickMovesAway = true;
};

class XTestPointer
{
public:
    /** The editor's pixels in a rectangle of its window (in pixels, not the large layout). */
    using PixelsIn = std::function<Picture (int x, int y, int width, int height)>;

    /** `settleFor` lets the editor run for that many milliseconds between two
        steps, as a musician's hand takes its time; `waitUntil` lets it run
        until a condition holds, and `pixelsIn` reads what it shows, for the
        steps that wait for the editor to show something (a menu open). */
    XTestPointer (std::function<void (int)> settleFor, WaitUntil waitUntilToUse, PixelsIn pixelsInToUse, XTestPace paceToUse = {})
        : settleEditor (std::move (settleFor)), waitUntil (std::move (waitUntilToUse)), pixelsIn (std::move (pixelsInToUse)), pace (paceToUse)
    {
    }

    void moveToPixel (int x, int y, int settleMilliseconds = 30)
    {
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        XSync (display, False);
        settleEditor (settleMilliseconds);
    }

    /** Moves the pointer to a point of the large layout inside the editor. */
    void moveTo (int largeX, int largeY) { moveToPixel (toPixels (largeX), toPixels (largeY)); }

    /** Parks the pointer beside the editor, so no hover shows in a picture. */
    void moveAway() { moveToPixel (side + 50, side + 50, pace.afterMoveAway); }

    void button (bool down)
    {
        XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
        XSync (display, False);
        settleEditor (30);
    }

    void click (int largeX, int largeY)
    {
        moveTo (largeX, largeY);
        button (true);
        button (false);
        if (pace.clickMovesAway)
            moveAway();
    }

    void doubleClick (int largeX, int largeY)
    {
        moveTo (largeX, largeY);
        for (int i = 0; i < 2; ++i)
        {
            XTestFakeButtonEvent (display, 1, True, CurrentTime);
            XTestFakeButtonEvent (display, 1, False, CurrentTime);
        }
        XSync (display, False);
        settleEditor (60);
    }

    void key (KeySym symbol)
    {
        const auto code = XKeysymToKeycode (display, symbol);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        XSync (display, False);
        settleEditor (40);
    }

    /** A sideways drag on the view selector: one list further per run of more than 10 pixels. */
    void dragViewSelector (int direction)
    {
        const int x = toPixels (direction > 0 ? 30 : 100), y = toPixels (637);
        moveToPixel (x, y);
        button (true);
        moveToPixel (x + 3 * direction, y);
        moveToPixel (x + 18 * direction, y);
        button (false);
        moveAway();
    }

    /** Chooses an item of the options menu's "UI Size" submenu as a musician
        does: a click on "Options", the pointer over "UI Size", a click on the
        item; each step once the editor shows the menu the last one opened,
        however long it takes. False when a menu never showed. */
    bool chooseUISize (int item)
    {
        const auto x = toPixels (optionsButton.first), y = toPixels (optionsButton.second);
        // The menu opens right of where "Options" was clicked, its "UI Size"
        // row level with the submenu, which opens left of it.
        const auto menuRows = [&] { return pixelsIn (x + menuItemX - 20, y + uiSizeItemY - 2 * subMenuItemStep, 40, 4 * subMenuItemStep); };
        const auto subMenuRows = [&] { return pixelsIn (x + subMenuItemX - 20, y + uiSizeItemY, 40, 3 * subMenuItemStep); };

        const auto withoutMenu = menuRows();
        click (optionsButton.first, optionsButton.second);
        if (! waitUntil ([&] { return ! looksTheSame (menuRows(), withoutMenu); }))
            return false;

        // JUCE opens a submenu once the pointer has rested on its item for a
        // while; until then the pointer must stay on the item, or the menu
        // forgets it.
        const auto withoutSubMenu = subMenuRows();
        moveToPixel (x + menuItemX, y + uiSizeItemY, pace.afterMenuMove);
        if (! waitUntil ([&] { return ! looksTheSame (subMenuRows(), withoutSubMenu); }))
            return false;

        moveToPixel (x + subMenuItemX, y + uiSizeItemY, pace.afterMenuMove);
        moveToPixel (x + subMenuItemX, y + uiSizeItemY + subMenuItemStep * item, pace.afterMenuMove);
        // JUCE takes a release over a menu for a choice only once the menu
        // has been open for a quarter of a second. This one has been seen, so
        // it was open before the pause began: the pause is a least, however
        // slow the machine.
        settleEditor (300);
        button (true);
        button (false);

        // Beside the largest window, whichever size was chosen.
        const auto away = std::max (side, 1000) + 50;
        moveToPixel (away, away, pace.afterMenuMove);
        return true;
    }

    // The "Options" button in the large layout, and the menus in pixels from
    // where it was clicked (menus keep their size at every UI scale).
    static constexpr std::pair<int, int> optionsButton { 757, 62 };
    static constexpr int menuItemX = 80, uiSizeItemY = 58, subMenuItemX = -150, subMenuItemStep = 22;

    Display* display = nullptr;
    int side = 0; // the editor's side in pixels

private:
    int toPixels (int large) const { return large * side / 1000; }

    std::function<void (int)> settleEditor;
    WaitUntil waitUntil;
    PixelsIn pixelsIn;
    XTestPace pace;
};
} // namespace vxmtest
