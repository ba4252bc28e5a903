/*
 * Runs one blocking GET over libcurl. Each hop of a redirect chain gets a fresh handle and a fresh
 * Transfer, the state the callbacks write and fetch reads once perform returns. onBytes hands the
 * body to the receiver, onTick watches the cancel flag and the idle time, and either can stop the
 * transfer by its return value. libcurl's own code then says only that a callback stopped it, so
 * fetch looks at the recorded causes first.
 */
#include "ui/content/ContentRequest.h"

#include <curl/curl.h>

#include <cstring>

namespace vxm
{
namespace
{
const juce::String unreachable ("Could not reach the content server.");
const juce::String brokenOff ("The transfer broke off before the end.");

constexpr int mostRedirects = 5;

// libcurl's entry points, loaded on first use from the library JUCE loads, so
// the plug-in module keeps no link to it and loads on a system without it.
struct Curl
{
    // The static is built once even if several threads arrive together, and a failed load is
    // remembered for the life of the process. A null perform stands for every such failure.
    static const Curl* get()
    {
        static const Curl curl;
        return curl.perform != nullptr ? &curl : nullptr;
    }

    CURL* (*easyInit)() = nullptr;
    CURLcode (*setOption)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*perform)(CURL*) = nullptr;
    CURLcode (*getInfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*cleanup)(CURL*) = nullptr;
    const char* (*errorText)(CURLcode) = nullptr;

private:
    Curl()
    {
        for (auto* name : { "libcurl.so", "libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so.3" })
            if (library.open (name))
                break;

        easyInit  = load<decltype (easyInit)> ("curl_easy_init");
        setOption = load<decltype (setOption)> ("curl_easy_setopt");
        getInfo   = load<decltype (getInfo)> ("curl_easy_getinfo");
        cleanup   = load<decltype (cleanup)> ("curl_easy_cleanup");
        errorText = load<decltype (errorText)> ("curl_easy_strerror");

        // Loaded last, so a non-null perform means the four functions fetch depends on are there
        // too. errorText is not required: describe falls back to the code's number.
        if (easyInit != nullptr && setOption != nullptr && getInfo != nullptr && cleanup != nullptr)
            perform = load<decltype (perform)> ("curl_easy_perform");

        // Once, here, while no transfer runs: curl_easy_init would otherwise do
        // it on its first call, and before libcurl 7.84 that is not thread-safe.
        const auto globalInit = load<CURLcode (*)(long)> ("curl_global_init");

        if (globalInit == nullptr || globalInit (CURL_GLOBAL_DEFAULT) != CURLE_OK)
            perform = nullptr;
    }

    template <typename Function>
    Function load (const char* name)
    {
        return reinterpret_cast<Function> (library.getFunction (name));
    }

    // Stays open as long as the pointers above are in use; closing it would leave them dangling.
    juce::DynamicLibrary library;
};

// What one transfer shares with libcurl's callbacks.
struct Transfer
{
    const Curl& curl;
    CURL* handle;
    const ContentRequest::Receiver& receiver;
    const std::atomic<bool>& cancelled;
    const int idleMs;

    // Counts from construction, so the idle limit also covers connecting and waiting for the first
    // byte of the body.
    juce::uint32 lastByteAt = juce::Time::getMillisecondCounter();
    juce::uint32 lastTickAt = lastByteAt;
    bool checkedStatus = false;
    bool acceptedStatus = false;
    bool timedOut = false;
    juce::Result stoppedBy = juce::Result::ok();

    juce::int64 announcedLength() const
    {
        curl_off_t length = -1;
        return curl.getInfo (handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK ? (juce::int64) length : -1;
    }

    static bool isSuccess (long status) { return status >= 200 && status <= 299; }

    long status() const
    {
        long code = 0;
        curl.getInfo (handle, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    // libcurl passes a size of 1, so count is the number of bytes; returning anything but count
    // makes it abort the transfer.
    static size_t onBytes (char* data, size_t, size_t count, void* context)
    {
        auto& t = *static_cast<Transfer*> (context);

        if (t.cancelled.load())
            return 0;

        // The body of an error page or a redirect is never passed on.
        if (! t.checkedStatus)
        {
            t.checkedStatus = true;
            t.acceptedStatus = isSuccess (t.status());
        }

        if (! t.acceptedStatus)
            return 0;

        t.lastByteAt = t.lastTickAt = juce::Time::getMillisecondCounter();
        t.stoppedBy = t.receiver (data, count, t.announcedLength());
        return t.stoppedBy.wasOk() ? count : 0;
    }

    // Called by libcurl often while bytes flow and about once a second while none do.
    static int onTick (void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto& t = *static_cast<Transfer*> (context);

        if (t.cancelled.load())
            return 1;

        const auto now = juce::Time::getMillisecondCounter();

        // Unsigned subtraction stays right when the millisecond counter wraps: from 4294967290 to
        // 10 is 16 ms.
        if (now - t.lastByteAt >= (juce::uint32) t.idleMs)
        {
            t.timedOut = true;
            return 1;
        }

        // Keeps the receiver informed only once a 2xx body has begun. With the last bytes at 5000
        // ms it is called at about 6000, then 7000; lastByteAt stays at 5000, so these calls do
        // not put off the idle limit.
        if (t.acceptedStatus && now - t.lastTickAt >= 1000)
        {
            t.lastTickAt = now;
            t.stoppedBy = t.receiver (nullptr, 0, t.announcedLength());
            return t.stoppedBy.wasOk() ? 0 : 1;
        }

        return 0;
    }
};

juce::String describe (const Curl& curl, CURLcode code)
{
    switch (code)
    {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        // The connection timeout is the only time limit given to libcurl, so this means no
        // connection was made. A server that falls silent is caught by onTick.
        case CURLE_OPERATION_TIMEDOUT:
            return unreachable;

        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            return "Could not make a secure connection to the content server.";

        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_WEIRD_SERVER_REPLY:
            return "The server's reply is not valid HTTP.";

        case CURLE_GOT_NOTHING:
            return "The server closed the connection without a reply.";

        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
            return brokenOff;

        default:
            return "The transfer failed (" + (curl.errorText != nullptr ? juce::String (curl.errorText (code))
                                                                        : "error " + juce::String ((int) code)) + ").";
    }
}
} // namespace

ContentRequest::ContentRequest (juce::URL u) : url (std::move (u)) {}

juce::Result ContentRequest::fetch (const Receiver& receiver, const Timeouts& timeouts)
{
    const auto* curl = Curl::get();

    if (curl == nullptr || url.isEmpty())
        return juce::Result::fail (unreachable);

    auto address = url.toString (true);

    for (int redirects = 0;; ++redirects)
    {
        if (cancelled.load())
            return juce::Result::fail (brokenOff);

        auto* handle = curl->easyInit();

        if (handle == nullptr)
            return juce::Result::fail (unreachable);

        const std::unique_ptr<CURL, decltype (curl->cleanup)> owner (handle, curl->cleanup);
        Transfer transfer { *curl, handle, receiver, cancelled, timeouts.idleMs };

        curl->setOption (handle, CURLOPT_URL, address.toRawUTF8());
        // Keeps libcurl from using signals for its timeouts, which would disturb a host with many
        // threads.
        curl->setOption (handle, CURLOPT_NOSIGNAL, 1L);
        curl->setOption (handle, CURLOPT_USERAGENT, "vexmore");
        curl->setOption (handle, CURLOPT_FOLLOWLOCATION, 0L); // followed below, only to https
        curl->setOption (handle, CURLOPT_CONNECTTIMEOUT_MS, (long) timeouts.connectionMs);
        curl->setOption (handle, CURLOPT_WRITEFUNCTION, &Transfer::onBytes);
        curl->setOption (handle, CURLOPT_WRITEDATA, &transfer);
        // Progress calls are off by default; without this onTick would never run, and a silent
        // server could be neither cancelled nor timed out.
        curl->setOption (handle, CURLOPT_NOPROGRESS, 0L);
        curl->setOption (handle, CURLOPT_XFERINFOFUNCTION, &Transfer::onTick);
        curl->setOption (handle, CURLOPT_XFERINFODATA, &transfer);

        const auto code = curl->perform (handle);

        // The receiver's own failure comes first, as its message is the one the caller chose.
        if (transfer.stoppedBy.failed())
            return transfer.stoppedBy;

        if (cancelled.load())
            return juce::Result::fail (brokenOff);

        if (transfer.timedOut)
        {
            // Whole seconds, rounded down but at least 1: 30000 ms gives 30, 1500 and 400 both
            // give 1.
            const auto seconds = juce::jmax (1, timeouts.idleMs / 1000);
            return juce::Result::fail ("The server sent nothing for " + juce::String (seconds) + (seconds == 1 ? " second." : " seconds."));
        }

        const auto status = transfer.status();

        // Tested before code: onBytes refuses a redirect's body, so perform may report a write
        // error for a perfectly good redirect. The same holds for error pages below.
        if (status >= 300 && status <= 399)
        {
            char* location = nullptr;
            // libcurl gives the address in absolute form, so a relative Location passes through
            // the https test as well. The text belongs to the handle and is copied before the
            // handle is freed.
            curl->getInfo (handle, CURLINFO_REDIRECT_URL, &location);
            const auto target = location != nullptr ? juce::String::fromUTF8 (location) : juce::String();

            if (target.isEmpty())
                return juce::Result::fail ("The server replied with status " + juce::String (status) + ".");

            if (! target.startsWithIgnoreCase ("https://"))
                return juce::Result::fail ("The server redirected the request to an address that is not https.");

            // Counts from 0: redirects 0 to 4 are followed and the sixth fails, so at most six
            // requests are made.
            if (redirects >= mostRedirects)
                return juce::Result::fail ("The server redirected the request too many times.");

            address = target;
            continue;
        }

        if (status >= 100 && ! Transfer::isSuccess (status))
            return juce::Result::fail ("The server replied with status " + juce::String (status) + ".");

        if (code != CURLE_OK)
            return juce::Result::fail (describe (*curl, code));

        if (status < 100)
            return juce::Result::fail ("The server's reply is not valid HTTP.");

        return juce::Result::ok();
    }
}

juce::Result ContentRequest::readText (juce::String& text, int maxBytes, const Timeouts& timeouts)
{
    juce::MemoryBlock reply;

    const auto fetched = fetch ([&] (const char* data, size_t size, juce::int64)
    {
        reply.append (data, size);
        // Checked after each piece, so a long reply ends early instead of filling memory. With
        // maxBytes 64, 64 bytes pass and 65 fail.
        return (int) reply.getSize() > maxBytes ? juce::Result::fail ("The reply is too long.") : juce::Result::ok();
    }, timeouts);

    if (fetched.failed())
        return fetched;

    // The whole reply is the text: a NUL would end JUCE's string early.
    reply.append ("", 1);
    const auto* bytes = static_cast<const char*> (reply.getData());
    // Leaves out the NUL just appended, which memchr would otherwise find in every reply. Five
    // bytes received make a block of 6 and a length of 5; an empty reply gives length 0 and
    // succeeds with empty text.
    const auto length = reply.getSize() - 1;

    if (std::memchr (bytes, 0, length) != nullptr
        || ! juce::CharPointer_UTF8::isValidString (bytes, (int) length))
        return juce::Result::fail ("The reply is not text.");

    text = juce::String::fromUTF8 (bytes, (int) length);
    return juce::Result::ok();
}
} // namespace vxm
