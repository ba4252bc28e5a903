#pragma once

// The X server's one pointer and keyboard, driven through XTest as a musician
// drives them, at places of the editor's large layout (1000 pixels a side)
// scaled to the window's side. Plain Xlib: the CLAP harness links no JUCE; a
// JUCE test includes it after JUCE, whose names the X macros would break.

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
    /** `settleFor` lets the editor take in what happened and paint it, for that many milliseconds. */
    explicit XTestPointer (std::function<void (int)> settleFor, XTestPace paceToUse = {})
        : settleEditor (std::move (settleFor)), pace (paceToUse)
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
        does: a click on "Options", the pointer over "UI Size", a click on the item. */
    void chooseUISize (int item)
    {
        click (optionsButton.first, optionsButton.second);
        const auto x = toPixels (optionsButton.first), y = toPixels (optionsButton.second);
        settleEditor (150);
        moveToPixel (x + menuItemX, y + uiSizeItemY, pace.afterMenuMove);
        settleEditor (400);
        moveToPixel (x + subMenuItemX, y + uiSizeItemY, pace.afterMenuMove);
        moveToPixel (x + subMenuItemX, y + uiSizeItemY + subMenuItemStep * item, pace.afterMenuMove);
        settleEditor (200);
        button (true);
        button (false);

        // Beside the largest window, whichever size was chosen.
        const auto away = std::max (side, 1000) + 50;
        moveToPixel (away, away, pace.afterMenuMove);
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
    XTestPace pace;
};
} // namespace vxmtest
