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

    // Where the X server has the window, in its parent, against where the window
    // thinks it is: news of a move would make the window take the server's place.
    {
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        if (juce::X11Symbols::getInstance()->xGetGeometry (windowSystem->getDisplay(), (::Drawable) window, &root, &x, &y,
                                                           &width, &height, &border, &depth) == 0)
            return true;  // gone: nothing to slow

        const auto held = (peer.getBounds().toDouble() * peer.getPlatformScaleFactor()).getSmallestIntegerContainer();
        if (std::abs (held.getX() - x) > 1 || std::abs (held.getY() - y) > 1
            || std::abs (held.getWidth() - (int) width) > 1 || std::abs (held.getHeight() - (int) height) > 1)
            return false;
    }

    // The list JUCE keeps of the displays: only the rate changes, and only
    // until the window has read it.
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).displays;
    std::vector<std::optional<double>> displayRates;

    if (framesPerSecond > 0)
    {
        for (auto& display : displays)
        {
            const auto own = display.verticalFrequencyHz.value_or (0.0);
            const auto wanted = own >= 1.0 ? juce::jmin (own, (double) framesPerSecond) : (double) framesPerSecond;
            displayRates.push_back (std::exchange (display.verticalFrequencyHz, wanted));
        }
    }

    XEvent moved {};
    moved.xgravity.type = GravityNotify;
    moved.xgravity.window = window;
    moved.xgravity.event = window;

    // Every window JUCE makes on Linux is a LinuxComponentPeer, of which the
    // ComponentPeer is the first base: the one pointer is both.
    windowSystem->handleWindowMessage (reinterpret_cast<juce::LinuxComponentPeer*> (&peer), moved);

    for (size_t i = 0; i < displayRates.size(); ++i)
        displays.getReference ((int) i).verticalFrequencyHz = displayRates[i];
   #else
    juce::ignoreUnused (peer, framesPerSecond);
   #endif
    return true;
}
} // namespace vxm
