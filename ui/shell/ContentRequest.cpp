#include "ui/shell/ContentRequest.h"

namespace vxm
{
ContentRequest::ContentRequest (juce::URL u) : url (std::move (u)) {}

ContentRequest::~ContentRequest()
{
    const juce::ScopedLock sl (streamLock);
    stream.reset();
}

juce::Result ContentRequest::open (int connectionTimeoutMs)
{
    juce::WebInputStream* connecting = nullptr;

    {
        const juce::ScopedLock sl (streamLock);

        if (cancelled.load() || url.isEmpty())
            return juce::Result::fail ("Could not reach the content server.");

        stream = std::make_unique<juce::WebInputStream> (url, false);
        stream->withConnectionTimeout (connectionTimeoutMs);
        connecting = stream.get();
    }

    // Not under the lock: cancel() must be able to break into a slow connect.
    if (! connecting->connect (nullptr) || cancelled.load())
        return juce::Result::fail ("Could not reach the content server.");

    const auto status = connecting->getStatusCode();

    if (status < 100) // no reply at all: refused, unresolved or timed out
        return juce::Result::fail ("Could not reach the content server.");

    if (status < 200 || status > 299)
        return juce::Result::fail ("The server replied with status " + juce::String (status) + ".");

    return juce::Result::ok();
}

juce::int64 ContentRequest::getTotalLength() const
{
    const juce::ScopedLock sl (streamLock);
    return stream != nullptr ? stream->getTotalLength() : -1;
}

int ContentRequest::read (void* destination, int maxBytes)
{
    if (stream == nullptr || cancelled.load())
        return -1;

    // JUCE's stream reads its connection handle without its own lock in these
    // checks, while cancel() clears the handle from the message thread: ask them
    // under ours. The blocking read itself stays outside, so cancel can break in.
    {
        const juce::ScopedLock sl (streamLock);

        if (stream->isExhausted())
            return stream->isError() ? -1 : 0;
    }

    const auto count = stream->read (destination, maxBytes);

    if (count < 0 || cancelled.load())
        return -1;

    if (count == 0)
    {
        const juce::ScopedLock sl (streamLock);

        if (stream->isError())
            return -1;
    }

    return count;
}

juce::Result ContentRequest::readText (juce::String& text, int maxBytes)
{
    juce::MemoryBlock reply;
    char buffer[512];

    for (;;)
    {
        const auto count = read (buffer, (int) sizeof (buffer));

        if (count < 0)
            return juce::Result::fail ("The transfer broke off before the end.");

        if (count == 0)
            break;

        reply.append (buffer, (size_t) count);

        if ((int) reply.getSize() > maxBytes)
            return juce::Result::fail ("The reply is too long.");
    }

    text = reply.toString();
    return juce::Result::ok();
}

void ContentRequest::cancel()
{
    cancelled.store (true);

    const juce::ScopedLock sl (streamLock);

    if (stream != nullptr)
        stream->cancel();
}
} // namespace vxm
