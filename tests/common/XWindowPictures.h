#pragma once

// What a window shows, read back from the X server, and a way to know that the
// window's owner has painted everything it was sent so far. Plain Xlib: the
// CLAP harness links no JUCE; a JUCE test includes it after JUCE, whose names
// the X macros would break.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace vxmtest
{
/** A rectangle of a window, pixel by pixel (0xRRGGBB), row after row. */
using Picture = std::vector<unsigned long>;

/** The pixels of a rectangle of `drawable`; empty when the server has none to give. */
inline Picture pixelsOf (Display* display, Drawable drawable, int x, int y, int width, int height)
{
    Picture pixels;
    XSync (display, False);

    if (drawable == 0 || width <= 0 || height <= 0)
        return pixels;

    if (auto* image = XGetImage (display, drawable, x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap))
    {
        pixels.reserve ((size_t) width * (size_t) height);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                pixels.push_back (XGetPixel (image, column, row) & 0xffffff);

        XDestroyImage (image);
    }

    return pixels;
}

/** Two pictures that a musician sees as one: every channel of every pixel
    within a few levels (anti-aliased edges come out a shade apart when a
    part of the window is repainted rather than the whole). */
inline bool looksTheSame (const Picture& a, const Picture& b)
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs ((int) ((a[i] >> shift) & 0xff) - (int) ((b[i] >> shift) & 0xff)) > 8)
                return false;

    return true;
}

/** Runs the owner's loop until the condition holds; false if it never does. */
using WaitUntil = std::function<bool (const std::function<bool()>&)>;

/** Has the owner of `window` paint the window's bottom right pixel again, and
    waits until it has: the server fills the pixel with a colour no editor
    draws and tells the owner that the pixel needs painting, as when a window
    that covered it goes. The owner reads that news after every event the
    server sent it before (the pointer's, the keyboard's, its window's), and
    paints the pixel with whatever else it had to paint by then; so once the
    pixel has lost the colour, the window shows what those events brought
    about, however long the owner took. A window not on screen gets no such
    news: false at once. */
inline bool waitForRepaint (Display* display, Window window, const WaitUntil& waitUntil)
{
    constexpr unsigned long unpainted = 0xff00ff;
    XWindowAttributes attributes {};
    XSync (display, False);

    if (window == 0 || XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;

    const auto x = attributes.width - 1, y = attributes.height - 1;
    XSetWindowBackground (display, window, unpainted);
    XClearArea (display, window, x, y, 1, 1, True);
    // No background again, as JUCE makes its windows: a part exposed later
    // keeps what it showed until the owner paints it.
    XSetWindowBackgroundPixmap (display, window, None);
    XSync (display, False);

    return waitUntil ([&]
    {
        const auto pixel = pixelsOf (display, window, x, y, 1, 1);
        return ! pixel.empty() && pixel.front() != unpainted;
    });
}

/** The picture `take` gives once the window has taken in everything it was
    sent: the same twice in a row, each after the owner has painted again
    (a change it posted to itself for later shows by the second). False when
    the owner never painted, or the picture never stopped changing (something
    in it animates). */
inline bool settledPicture (Display* display, Window window, const WaitUntil& waitUntil,
                            const std::function<Picture()>& take, Picture& settled)
{
    if (! waitForRepaint (display, window, waitUntil))
        return false;

    settled = take();
    bool painted = true;
    const auto same = waitUntil ([&]
    {
        painted = waitForRepaint (display, window, waitUntil);
        auto next = take();
        const auto unchanged = next == settled;
        settled = std::move (next);
        return ! painted || unchanged;
    });

    return same && painted;
}
} // namespace vxmtest
