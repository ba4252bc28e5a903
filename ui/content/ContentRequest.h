#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace vxm
{
/** One GET request to the content server, made on a background thread and
    cancellable from any other, so closing the editor never waits for a slow
    or silent server. Only a 2xx reply counts: an error page is never taken
    for a version or an archive. A redirect is followed only to an https
    address, so a pack asked for over https never arrives over plain http.

    The transfer runs on libcurl directly, loaded when first needed as JUCE
    loads it, because JUCE's stream follows every redirect, hands its bytes
    over only in full buffers and tells a server that cannot be reached from
    one whose reply is no HTTP by nothing but a status of 0. */
class ContentRequest
{
public:
    explicit ContentRequest (juce::URL url);

    struct Timeouts
    {
        int connectionMs = 15000;

        /** The longest time without a byte of the reply before it is given up. */
        int idleMs = 30000;
    };

    /** Receives the reply's body as it arrives, with the announced length
        (-1 when the server sent none). It is also called without bytes
        (size 0) about once a second while nothing arrives. A failure it
        returns ends the transfer, and `fetch` returns it. */
    using Receiver = std::function<juce::Result (const char* data, size_t size, juce::int64 totalLength)>;

    /** Makes the request and passes the body to the receiver; blocks the
        calling thread. A failure says in a short sentence what went wrong. */
    juce::Result fetch (const Receiver& receiver, const Timeouts& timeouts);

    /** Reads the whole reply as text. A reply longer than maxBytes, or one
        that is not UTF-8 text throughout (a NUL byte, for one), fails. */
    juce::Result readText (juce::String& text, int maxBytes, const Timeouts& timeouts);

    /** Ends a blocking fetch within about a second; safe from any thread. */
    void cancel() noexcept { cancelled.store (true); }

    bool wasCancelled() const noexcept { return cancelled.load(); }

private:
    const juce::URL url;
    std::atomic<bool> cancelled { false };

    JUCE_DECLARE_NON_COPYABLE (ContentRequest)
};
} // namespace vxm
