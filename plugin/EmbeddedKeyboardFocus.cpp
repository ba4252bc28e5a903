// JUCE's X11 declarations (its display connection and its function table) are
// only visible with the X headers, so they come before anything else of JUCE's.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/EmbeddedKeyboardFocus.h"

#include "plugin/XErrorTrap.h"

namespace vxm
{
EmbeddedKeyboardFocus::EmbeddedKeyboardFocus (juce::AudioProcessor& processorToFollow) : processor (processorToFollow)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

EmbeddedKeyboardFocus::~EmbeddedKeyboardFocus()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void EmbeddedKeyboardFocus::globalFocusChanged (juce::Component* focused)
{
    auto* editor = processor.getActiveEditor();
    if (focused == nullptr || editor == nullptr)
        return;

    // The top of the window counts too: the editor gives it the keyboard when
    // the window first shows.
    auto* top = editor->getTopLevelComponent();
    if (focused != top && ! top->isParentOf (focused))
        return;

    if (auto* peer = focused->getPeer())
        requestFocusFromEmbedder (*peer);
}

void EmbeddedKeyboardFocus::requestFocusFromEmbedder ([[maybe_unused]] juce::ComponentPeer& peer)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstance();
    auto* display = windowSystem != nullptr && windowSystem->isX11Available() ? windowSystem->getDisplay() : nullptr;
    const auto window = (::Window) reinterpret_cast<uintptr_t> (peer.getNativeHandle());

    if (display == nullptr || window == 0)
        return;

    // The host may have destroyed its window, and ours with it, on its way to
    // closing the editor: the focus moves as the editor goes.
    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const XErrorTrap errorsOfOurs (display);

    ::Window root = 0, embedder = 0, *children = nullptr;
    unsigned int count = 0;
    if (x->xQueryTree (display, window, &root, &embedder, &children, &count) == 0)
        return;
    if (children != nullptr)
        x->xFree (children);

    // A window of its own on the desktop has nobody to ask.
    if (embedder == 0 || embedder == root)
        return;

    constexpr long xembedRequestFocus = 3;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = embedder;
    event.xclient.message_type = windowSystem->getAtoms().XembedMsgType;
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = xembedRequestFocus;
    x->xSendEvent (display, embedder, False, NoEventMask, &event);
   #endif
}
} // namespace vxm
