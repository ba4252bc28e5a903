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

    // The slot of JUCE's table that holds each atom, in the order of the names.
    // JUCE read its table when it opened the connection, before anything here
    // could make them, so the table is filled in too.
    const std::array<Atom*, windowManagerAtomNames.size()> slots {
        &atoms.protocols,
        &atoms.protocolList[Atoms::TAKE_FOCUS],
        &atoms.protocolList[Atoms::DELETE_WINDOW],
        &atoms.protocolList[Atoms::PING],
        &atoms.changeState,
        &atoms.state,
        &atoms.windowType,
        &atoms.windowState,
        &atoms.windowStateHidden,
    };

    const juce::XWindowSystemUtilities::ScopedXLock lock;

    for (size_t i = 0; i < slots.size(); ++i)
        if (const auto atom = juce::X11Symbols::getInstance()->xInternAtom (display, windowManagerAtomNames[i], False); atom != None)
            *slots[i] = atom;
   #endif
}
} // namespace vxm
