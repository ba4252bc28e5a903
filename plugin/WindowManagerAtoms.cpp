#include "plugin/WindowManagerAtoms.h"

// JUCE's X11 declarations (its display connection and its table of atoms) are
// only visible with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace vxm
{
void internWindowManagerAtoms()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstance();
    auto* display = windowSystem != nullptr && windowSystem->isX11Available() ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return;

    using juce::XWindowSystemUtilities::Atoms;
    auto& atoms = const_cast<Atoms&> (windowSystem->getAtoms());

    // The atoms JUCE looks up without creating them, each with the slot of JUCE's
    // table that holds it. JUCE read its table when it opened the connection,
    // before anything here could make them, so the table is filled in too.
    const std::pair<const char*, Atom*> lookedUp[] {
        { "WM_PROTOCOLS", &atoms.protocols },
        { "WM_TAKE_FOCUS", &atoms.protocolList[Atoms::TAKE_FOCUS] },
        { "WM_DELETE_WINDOW", &atoms.protocolList[Atoms::DELETE_WINDOW] },
        { "_NET_WM_PING", &atoms.protocolList[Atoms::PING] },
        { "WM_CHANGE_STATE", &atoms.changeState },
        { "WM_STATE", &atoms.state },
        { "_NET_WM_WINDOW_TYPE", &atoms.windowType },
        { "_NET_WM_STATE", &atoms.windowState },
        { "_NET_WM_STATE_HIDDEN", &atoms.windowStateHidden },
    };

    const juce::XWindowSystemUtilities::ScopedXLock lock;

    for (const auto& [name, slot] : lookedUp)
        if (const auto atom = juce::X11Symbols::getInstance()->xInternAtom (display, name, False); atom != None)
            *slot = atom;
   #endif
}
} // namespace vxm
