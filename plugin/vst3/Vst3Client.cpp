// JUCE's VST3 client, compiled here in place of the copy juce_add_plugin
// would compile, for one change on Linux: the client's message thread does not
// connect to the X server when it starts.
//
// The client starts that thread when a host makes the first instance, and the
// thread opened the display at once (":0.0" when DISPLAY is unset), although no
// editor may ever be made: a host rendering on a machine without a display, or
// whose display goes away, had the module connect to a server it never needed
// and die with it. The X connection is now made on first use, when the first
// editor creates its window; the message thread runs JUCE's messages as before
// and picks up the display's events from then on.

#include <juce_core/system/juce_TargetPlatform.h>

#if JUCE_LINUX || JUCE_BSD
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
 #include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
/** Stands in for the window system where the client's message thread starts:
    asking for it there opens nothing. Everything else still reaches the real one. */
struct WindowSystemOnFirstUse
{
    static void getInstance() noexcept {}
};
} // namespace juce

 // Only the client's code below sees this name; JUCE's own headers were read above.
 #define XWindowSystem WindowSystemOnFirstUse
#endif

#include <juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp>

#if JUCE_LINUX || JUCE_BSD
 #undef XWindowSystem
#endif
