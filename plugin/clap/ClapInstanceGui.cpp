/*
 * Answers the host's window calls by passing them to one EditorHost, which lives from guiCreate to
 * guiDestroy. guiCreate builds it around the processor, guiSetParent then attaches it to the
 * host's window, and the size, scale and visibility calls act on it in place. While it is null,
 * every call that needs it returns false. Size requests also run the other way, from the editor to
 * the host, through the callback given in guiCreate.
 */
#include "plugin/clap/ClapInstance.h"

#include "plugin/XErrorTrap.h"

#include <cmath>
#include <cstring>

// The gui extension: the editor inside the host's X11 window. The host may
// destroy its window, and the editor's inside it, before it tells the editor:
// each call that changes the editor's window does so inside an XErrorTrap
// (creating, attaching and destroying are EditorHost's own).
namespace vxm::clap
{
bool Instance::guiApiSupported (const char* api, bool floating) const
{
    return api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0 && ! floating
           && processor != nullptr && processor->hasEditor();
}

bool Instance::guiCreate (const char* api, bool floating)
{
    enterMainThreadCall ("gui.create");

    // A second create fails while an editor exists, so the host must destroy the first one before
    // it can have another.
    if (! guiApiSupported (api, floating) || editorHost != nullptr)
        return false;

    editorHost = std::make_unique<EditorHost> (*processor, [this] (int width, int height)
    {
        return hostGui != nullptr && hostGui->request_resize != nullptr
               && hostGui->request_resize (host, (uint32_t) width, (uint32_t) height);
    });

    // Dropped again when no editor came of it, since a leftover EditorHost would make every later
    // create fail.
    if (! editorHost->hasEditor())
    {
        editorHost.reset();
        return false;
    }

    return true;
}

void Instance::guiDestroy()
{
    expectMainThread ("gui.destroy");
    editorHost.reset();
}

bool Instance::guiSetScale (double scale)
{
    // The negated comparison also turns away NaN, which a plain `scale <= 0.0` would let through.
    if (editorHost == nullptr || ! (scale > 0.0) || ! std::isfinite (scale))
        return false;

    // Named so that it lasts until the function returns; an unnamed temporary would end before the
    // call below.
    const XErrorTrap errorsOfOurs;
    editorHost->setHostScale (scale);
    return true;
}

bool Instance::guiGetSize (uint32_t& width, uint32_t& height) const
{
    if (editorHost == nullptr)
        return false;

    const auto size = editorHost->getHostSize();
    width = (uint32_t) size.getWidth();
    height = (uint32_t) size.getHeight();
    return true;
}

bool Instance::guiCanResize() const
{
    return editorHost != nullptr && editorHost->canResize();
}

bool Instance::guiResizeHints (clap_gui_resize_hints& hints) const
{
    if (editorHost == nullptr)
        return false;

    hints = {};
    hints.can_resize_horizontally = hints.can_resize_vertically = editorHost->canResize();

    if (const auto ratio = editorHost->getFixedAspectRatio(); hints.can_resize_horizontally && ratio > 0.0)
    {
        hints.preserve_aspect_ratio = true;
        // The ratio is width over height in thousandths: 1.5 becomes 1500 to 1000.
        hints.aspect_ratio_width = (uint32_t) std::lround (ratio * 1000.0);
        hints.aspect_ratio_height = 1000;
    }

    return true;
}

bool Instance::guiAdjustSize (uint32_t& width, uint32_t& height) const
{
    if (editorHost == nullptr)
        return false;

    // Capped before the cast, as a huge unsigned value could turn negative as an int: 4000000000
    // becomes 32768.
    const auto limit = [] (uint32_t v) { return (int) std::min<uint32_t> (v, 1u << 15); };
    const auto adjusted = editorHost->adjustHostSize (limit (width), limit (height));
    width = (uint32_t) adjusted.getWidth();
    height = (uint32_t) adjusted.getHeight();
    return true;
}

bool Instance::guiSetSize (uint32_t width, uint32_t height)
{
    expectMainThread ("gui.set_size");

    // Oversized requests are refused here, not capped as in guiAdjustSize; 32768 itself still
    // passes.
    if (editorHost == nullptr || width == 0 || height == 0 || width > (1u << 15) || height > (1u << 15))
        return false;

    const XErrorTrap errorsOfOurs;
    return editorHost->setHostSize ((int) width, (int) height);
}

bool Instance::guiSetParent (const clap_window& window)
{
    enterMainThreadCall ("gui.set_parent");

    // The api is checked first because the window handle is a union, and `x11` is only meaningful
    // for an X11 window.
    if (editorHost == nullptr || window.api == nullptr || std::strcmp (window.api, CLAP_WINDOW_API_X11) != 0)
        return false;

    return editorHost->attach (window.x11);
}

bool Instance::guiShow()
{
    if (editorHost == nullptr)
        return false;

    const XErrorTrap errorsOfOurs;
    editorHost->setVisible (true);
    return true;
}

bool Instance::guiHide()
{
    if (editorHost == nullptr)
        return false;

    const XErrorTrap errorsOfOurs;
    editorHost->setVisible (false);
    return true;
}
} // namespace vxm::clap
