#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace vxm
{
/** One GET request to the content server, made on a background thread and
    cancellable from the message thread, so closing the editor never waits for
    a slow or silent server. Only a 2xx reply counts: an error page is never
    taken for a version or an archive. */
class ContentRequest
{
public:
    explicit ContentRequest (juce::URL url);
    ~ContentRequest();

    /** Connects and reads the reply's status (blocks the calling thread). */
    juce::Result open (int connectionTimeoutMs);

    /** The reply's announced length in bytes, or -1 when the server sends none. */
    juce::int64 getTotalLength() const;

    /** Reads the next bytes of the reply: the count read, 0 at the end of the
        reply, or -1 when the transfer broke off or was cancelled. */
    int read (void* destination, int maxBytes);

    /** Reads the whole reply as text, failing when it is longer than maxBytes. */
    juce::Result readText (juce::String& text, int maxBytes);

    /** Ends a blocking open or read early; safe from any thread. */
    void cancel();

    bool wasCancelled() const noexcept { return cancelled.load(); }

private:
    const juce::URL url;
    std::atomic<bool> cancelled { false };
    juce::CriticalSection streamLock;
    std::unique_ptr<juce::WebInputStream> stream;

    JUCE_DECLARE_NON_COPYABLE (ContentRequest)
};
} // namespace vxm
