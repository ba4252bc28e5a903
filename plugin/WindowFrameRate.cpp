// JUCE's window system class is only declared with the X headers, so they come first.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/WindowFrameRate.h"

#include "plugin/XErrorTrap.h"

#include <optional>
#include <utility>
#include <vector>

namespace vxm
{
bool WindowFrameRate::set (juce::ComponentPeer& peer, int framesPerSecond)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstance();
    const auto window = (::Window) reinterpret_cast<uintptr_t> (peer.getNativeHandle());
    if (windowSystem == nullptr || ! windowSystem->isX11Available() || windowSystem->getDisplay() == nullptr || window == 0)
        return true;

    // The window goes with the host's, whenever the host likes; JUCE's own
    // reading of its place below asks about it too.
    const XErrorTrap errorsOfOurs (windowSystem->getDisplay());

    // Every window JUCE makes on Linux is a LinuxComponentPeer, of which the
    // ComponentPeer is the first base: the one pointer is both.
    auto* linuxPeer = reinterpret_cast<juce::LinuxComponentPeer*> (&peer);
    auto* xlib = juce::X11Symbols::getInstance();

    // Where the X server has the window, in its parent.
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        if (xlib->xGetGeometry (windowSystem->getDisplay(), (::Drawable) window, &root, &x, &y, &width, &height, &border, &depth) == 0)
            return true;  // gone: nothing to slow
    }

    // That answer came after every event the server had for the connection
    // by then, the news of the window's own making and placing among them:
    // JUCE reads those only once the connection next has something to read,
    // which on a busy machine can be after the rate below, and its news puts
    // the display's rate back. The window takes its news now, as JUCE would.
    for (int news = 0; news < 16; ++news)
    {
        XEvent event {};
        {
            const juce::XWindowSystemUtilities::ScopedXLock xLock;
            if (! xlib->xCheckTypedWindowEvent (windowSystem->getDisplay(), window, ConfigureNotify, &event)
                && ! xlib->xCheckTypedWindowEvent (windowSystem->getDisplay(), window, ReparentNotify, &event)
                && ! xlib->xCheckTypedWindowEvent (windowSystem->getDisplay(), window, GravityNotify, &event))
                break;
        }
        windowSystem->handleWindowMessage (linuxPeer, event);
    }

    // Against where the window thinks it is: news of a move would make the
    // window take the server's place.
    const auto held = (peer.getBounds().toDouble() * peer.getPlatformScaleFactor()).getSmallestIntegerContainer();
    if (std::abs (held.getX() - x) > 1 || std::abs (held.getY() - y) > 1
        || std::abs (held.getWidth() - (int) width) > 1 || std::abs (held.getHeight() - (int) height) > 1)
        return false;

    // The list JUCE keeps of the displays: only the rate changes, and only
    // until the window has read it. A rate of 0 leaves each display's own.
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).displays;
    const auto rateFor = [] (const juce::Displays::Display& display, int rate)
    {
        const auto own = display.verticalFrequencyHz.value_or (0.0);
        return rate <= 0 ? own : own >= 1.0 ? juce::jmin (own, (double) rate) : (double) rate;
    };

    const auto tell = [&] (auto rateOf)
    {
        std::vector<std::optional<double>> displayRates;
        for (auto& display : displays)
            displayRates.push_back (std::exchange (display.verticalFrequencyHz, rateOf (display)));

        XEvent moved {};
        moved.xgravity.type = GravityNotify;
        moved.xgravity.window = window;
        moved.xgravity.event = window;

        windowSystem->handleWindowMessage (linuxPeer, moved);

        for (size_t i = 0; i < displayRates.size(); ++i)
            displays.getReference ((int) i).verticalFrequencyHz = displayRates[i];
    };

    // JUCE keeps its frame timer when the timer's interval in milliseconds
    // equals the new rate in frames a second: 10 frames a second never take
    // on a display of 100 (10 ms). So the window first hears of a rate that
    // meets neither the interval it may have now nor the rate wanted, and so
    // restarts its timer on the wanted rate in any case.
    const auto target = displays.isEmpty() ? framesPerSecond
                                           : juce::roundToInt (rateFor (displays.getReference (0), framesPerSecond));
    const auto fallback = target > 0 ? target : 100; // JUCE's rate for a display that names none
    auto step = fallback + 1;
    while (1000 / step == fallback)
        ++step;

    tell ([step] (const juce::Displays::Display&) { return std::optional<double> ((double) step); });
    tell ([&] (const juce::Displays::Display& display)
    {
        return framesPerSecond > 0 ? std::optional<double> (rateFor (display, framesPerSecond)) : display.verticalFrequencyHz;
    });
   #else
    juce::ignoreUnused (peer, framesPerSecond);
   #endif
    return true;
}
} // namespace vxm
