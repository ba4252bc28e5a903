#include "ui/content/ContentDownload.h"

#include "qlw/utility/AtomicFile.h"

namespace vxm
{
namespace
{
constexpr juce::uint32 progressIntervalMs = 40;

const juce::String diskFailure ("Could not write the download to disk.");
const juce::String tooLarge ("The download is larger than the size limit.");

ContentDownload::Status progressOf (ContentDownload::Phase phase, float fraction, juce::int64 bytes = 0)
{
    ContentDownload::Status status;
    status.phase = phase;
    status.fraction = fraction;
    status.bytesReceived = bytes;
    return status;
}

ContentDownload::Status failure (ContentDownload::Phase phase, const juce::String& why)
{
    ContentDownload::Status status;
    status.phase = ContentDownload::Phase::failed;
    status.failedPhase = phase;
    status.failure = why;
    return status;
}

} // namespace

ContentDownload::ContentDownload (const juce::URL& archive, const juce::File& folder,
                                  std::function<void (const Status&)> callback, juce::int64 cap,
                                  ContentRequest::Timeouts limits)
    : juce::Thread ("vexmore content download"),
      request (archive),
      contentFolder (folder),
      sizeCap (cap),
      timeouts (limits),
      onStatus (std::move (callback))
{
    self = this; // made here, on the message thread; the download thread only copies it
}

ContentDownload::~ContentDownload()
{
    signalThreadShouldExit();
    request.cancel();
    stopThread (-1);
}

void ContentDownload::start()
{
    if (! started)
    {
        started = true;
        startThread();
    }
}

void ContentDownload::run()
{
    report (progressOf (Phase::downloading, 0.0f));

    // Reported only once the temporary archive is gone.
    report (downloadAndUnpack());
}

ContentDownload::Status ContentDownload::downloadAndUnpack()
{
    // Beside the content folder, in a folder of the user's own, named as a
    // temporary of ours: one left by a host that died is removed by the next
    // download or the next start (ContentUnpacker::recover).
    const auto archiveFolder = contentFolder.getParentDirectory();
    if (archiveFolder.createDirectory().failed())
        return failure (Phase::downloading, diskFailure);

    const auto archive = qlw::AtomicFile::createTemporary (archiveFolder.getChildFile ("vexmore_Factory_Content.zip"));

    if (archive == juce::File())
        return failure (Phase::downloading, diskFailure);

    const juce::ScopeGuard removeArchive { [&] { archive.deleteFile(); } };

    if (auto downloaded = transfer (archive); downloaded.failed())
        return failure (Phase::downloading, downloaded.getErrorMessage());

    ContentUnpacker::Options options;
    options.sizeCap = sizeCap;
    options.shouldStop = [this] { return threadShouldExit(); };
    options.onEntry = [this] (int index, int count)
    {
        report (progressOf (Phase::unpacking, (float) index / (float) count));
    };

    if (auto unpacked = ContentUnpacker::unpack (archive, contentFolder, options); unpacked.failed())
        return failure (Phase::unpacking, unpacked.getErrorMessage());

    return progressOf (Phase::done, 1.0f);
}

juce::Result ContentDownload::transfer (const juce::File& target)
{
    juce::FileOutputStream out (target);

    if (out.failedToOpen())
        return juce::Result::fail (diskFailure);

    juce::int64 received = 0, shown = -1, total = -1;
    // The first bytes are shown at once, later ones at most every interval.
    auto lastReport = juce::Time::getMillisecondCounter() - progressIntervalMs;

    const auto fetched = request.fetch ([&] (const char* data, size_t size, juce::int64 length)
    {
        total = length;

        if (total > sizeCap || received + (juce::int64) size > sizeCap)
            return juce::Result::fail (tooLarge);

        if (size > 0 && ! out.write (data, size))
            return juce::Result::fail (diskFailure);

        received += (juce::int64) size;

        // A bounded number of posts however fast the bytes come; a call
        // without bytes shows what arrived too soon after the last post.
        const auto now = juce::Time::getMillisecondCounter();

        if (received != shown && now - lastReport >= progressIntervalMs)
        {
            lastReport = now;
            shown = received;
            report (progressOf (Phase::downloading, total > 0 ? (float) received / (float) total : -1.0f, received));
        }

        return juce::Result::ok();
    }, timeouts);

    if (fetched.failed())
        return fetched;

    out.flush();

    if (out.getStatus().failed())
        return juce::Result::fail (diskFailure);

    if (total >= 0 && received != total)
        return juce::Result::fail ("The transfer broke off before the end.");

    return juce::Result::ok();
}

void ContentDownload::report (const Status& status)
{
    // A cancelled download goes quiet: its owner is on its way out.
    if (threadShouldExit())
        return;

    juce::MessageManager::callAsync ([weak = self, status]
    {
        if (auto* download = weak.get())
            download->deliver (status);
    });
}

void ContentDownload::deliver (const Status& status)
{
    if (onStatus != nullptr)
        onStatus (status);
}
} // namespace vxm
