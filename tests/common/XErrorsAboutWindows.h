#pragma once

// The errors the X server sends about some windows, whichever client's
// requests failed and whatever handler they reached or did not: read through
// the RECORD extension on connections of its own. Plain Xlib: the CLAP harness
// links no JUCE; a JUCE test includes it after JUCE, whose names the X macros
// would break. Link libXtst.

#include <X11/Xlib.h>
#include <X11/extensions/record.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vxmtest
{
class XErrorsAboutWindows
{
public:
    explicit XErrorsAboutWindows (std::vector<Window> windowsToWatch) : windows (std::move (windowsToWatch))
    {
        int major = 0, minor = 0;
        if (control == nullptr || data == nullptr || XRecordQueryVersion (control, &major, &minor) == 0)
            return;

        auto* range = XRecordAllocRange();
        range->errors.first = 1;
        range->errors.last = 255;
        XRecordClientSpec clients = XRecordAllClients;
        context = XRecordCreateContext (control, 0, &clients, 1, &range, 1);
        XFree (range);
        XSync (control, False);

        if (context != 0 && XRecordEnableContextAsync (data, context, note, reinterpret_cast<XPointer> (this)) == 0)
        {
            XRecordFreeContext (control, context);
            context = 0;
        }
    }

    ~XErrorsAboutWindows()
    {
        if (context != 0)
        {
            XRecordDisableContext (control, context);
            XSync (control, False);
            XRecordProcessReplies (data);
            XRecordFreeContext (control, context);
        }
        if (data != nullptr)
            XCloseDisplay (data);
        if (control != nullptr)
            XCloseDisplay (control);
    }

    XErrorsAboutWindows (const XErrorsAboutWindows&) = delete;
    XErrorsAboutWindows& operator= (const XErrorsAboutWindows&) = delete;

    /** False where the server has no RECORD extension. */
    bool isRecording() const { return context != 0; }

    /** Every error about the windows the server has sent so far, as
        "error <code> of request <major opcode>". Errors sent just now may not
        have reached the recording yet: sync the connection that made the
        requests first. */
    std::vector<std::string> sent()
    {
        if (context != 0)
            XRecordProcessReplies (data);
        return seen;
    }

private:
    static void note (XPointer self, XRecordInterceptData* intercepted)
    {
        auto& recorder = *reinterpret_cast<XErrorsAboutWindows*> (self);
        const auto* bytes = intercepted->data;

        // An error is 32 bytes: 0, its code, the sequence, the resource, the minor and major opcodes.
        if (intercepted->category == XRecordFromServer && bytes != nullptr && intercepted->data_len * 4 >= 32 && bytes[0] == 0)
        {
            uint32_t resource = 0;
            std::memcpy (&resource, bytes + 4, sizeof (resource));
            if (std::find (recorder.windows.begin(), recorder.windows.end(), (Window) resource) != recorder.windows.end())
                recorder.seen.push_back ("error " + std::to_string (bytes[1]) + " of request " + std::to_string (bytes[10]));
        }

        XRecordFreeData (intercepted);
    }

    std::vector<Window> windows;
    Display* control = XOpenDisplay (nullptr);
    Display* data = XOpenDisplay (nullptr);
    XRecordContext context = 0;
    std::vector<std::string> seen;
};
} // namespace vxmtest
