/*
 * Fetches a short text reply on a background thread, turns it into a version number and, if that
 * beats the installed one, posts it to the message thread. `start` launches `run`, which hands its
 * number to `deliver` through a weak reference, so a posted result finds no object once the check
 * is destroyed. A failed request, a reply that is no number or a version that is not newer ends
 * the thread without a call.
 */
#include "ui/content/ContentVersionCheck.h"

namespace vxm
{
namespace
{
constexpr int versionCheckTimeoutMs = 10000;
constexpr int versionCheckIdleMs = 30000;
constexpr int longestReply = 64;
} // namespace

ContentVersionCheck::ContentVersionCheck (const juce::URL& versionQuery, int installed,
                                          std::function<void (int)> onNewer)
    : juce::Thread ("vexmore content version check"),
      request (versionQuery),
      installedVersion (installed),
      onNewerVersion (std::move (onNewer))
{
    self = this; // made here, on the message thread; the check thread only copies it
}

ContentVersionCheck::~ContentVersionCheck()
{
    // The exit flag and the cancel come before the wait: stopThread (-1) has no time limit of its
    // own.
    signalThreadShouldExit();
    request.cancel();
    stopThread (-1);
}

void ContentVersionCheck::start()
{
    if (! started)
    {
        started = true;
        startThread();
    }
}

std::optional<int> ContentVersionCheck::parseVersion (const juce::String& reply)
{
    const auto text = reply.trim();

    // Nine digits at most keep the number within an int: 999999999 fits, ten digits might not.
    if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
        return std::nullopt;

    return text.getIntValue();
}

int ContentVersionCheck::readInstalledVersion (const juce::File& contentFolder)
{
    const auto file = contentFolder.getChildFile (".contentVersion");
    return file.existsAsFile() ? file.loadFileAsString().getIntValue() : 0;
}

void ContentVersionCheck::run()
{
    juce::String reply;

    if (request.readText (reply, longestReply, { versionCheckTimeoutMs, versionCheckIdleMs }).failed())
        return;

    const auto serverVersion = parseVersion (reply);

    if (! serverVersion.has_value() || *serverVersion <= installedVersion || threadShouldExit())
        return;

    juce::MessageManager::callAsync ([weak = self, version = *serverVersion]
    {
        if (auto* check = weak.get())
            check->deliver (version);
    });
}

void ContentVersionCheck::deliver (int serverVersion)
{
    if (onNewerVersion != nullptr)
        onNewerVersion (serverVersion);
}
} // namespace vxm
