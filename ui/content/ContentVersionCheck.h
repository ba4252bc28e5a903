#pragma once

#include "ui/content/ContentRequest.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <optional>

namespace vxm
{
/** Asks the content server for the current pack version on a thread of its
    own. Destroying the check cancels the request and waits for the thread, and
    a result still on its way to the message thread is dropped. */
class ContentVersionCheck : private juce::Thread
{
public:
    /** `onNewerVersion` runs on the message thread, only when the server
        reports a version greater than `installedVersion`. */
    ContentVersionCheck (const juce::URL& versionQuery, int installedVersion,
                         std::function<void (int serverVersion)> onNewerVersion);
    ~ContentVersionCheck() override;

    void start();

    /** True once a started check has ended, whatever its outcome. */
    bool hasEnded() const { return started && ! isThreadRunning(); }

    /** The pack version in a reply: a whole decimal number and nothing else
        but surrounding white space. An error page that starts with digits
        ("404 page not found") is no version. */
    static std::optional<int> parseVersion (const juce::String& reply);

    /** The installed pack version: the number at the start of the folder's
        ".contentVersion", 0 when the file is missing or holds none. */
    static int readInstalledVersion (const juce::File& contentFolder);

private:
    void run() override;
    void deliver (int serverVersion);

    ContentRequest request;
    const int installedVersion;
    const std::function<void (int)> onNewerVersion;
    bool started = false;
    juce::WeakReference<ContentVersionCheck> self;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ContentVersionCheck)
    JUCE_DECLARE_NON_COPYABLE (ContentVersionCheck)
};
} // namespace vxm
