#pragma once

#include "ui/content/ContentRequest.h"
#include "ui/content/ContentUnpacker.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace vxm
{
/** Downloads the factory-content archive to a temporary file beside the
    content folder and unpacks it
    into the content folder, on a thread of its own. Every change of state is
    posted to the message thread. Destroying the download cancels it and waits
    for the thread; the content folder is then as it was, and statuses still on
    their way to the message thread are dropped. The temporary archive never
    outlives the download. */
class ContentDownload : private juce::Thread
{
public:
    enum class Phase
    {
        idle,
        downloading,
        unpacking,
        done,
        failed
    };

    struct Status
    {
        Phase phase = Phase::idle;

        /** The share of the current phase done, 0 to 1; negative while a
            download's length is unknown (the server sent none). */
        float fraction = 0.0f;

        juce::int64 bytesReceived = 0;

        /** For a failure: the phase that failed and a sentence saying why. */
        Phase failedPhase = Phase::idle;
        juce::String failure;
    };

    ContentDownload (const juce::URL& archive, const juce::File& contentFolder,
                     std::function<void (const Status&)> onStatus,
                     juce::int64 sizeCap = ContentUnpacker::defaultSizeCap,
                     ContentRequest::Timeouts timeouts = {});
    ~ContentDownload() override;

    /** Starts the work; a second call does nothing. */
    void start();

private:
    void run() override;
    Status downloadAndUnpack();
    juce::Result transfer (const juce::File& target);
    void report (const Status& status);
    void deliver (const Status& status);

    ContentRequest request;
    const juce::File contentFolder;
    const juce::int64 sizeCap;
    const ContentRequest::Timeouts timeouts;
    const std::function<void (const Status&)> onStatus;
    bool started = false;
    juce::WeakReference<ContentDownload> self;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ContentDownload)
    JUCE_DECLARE_NON_COPYABLE (ContentDownload)
};
} // namespace vxm
