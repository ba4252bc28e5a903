#include "ui/shell/ContentDownload.h"

#include <cstdlib>

namespace vxm
{
namespace
{
constexpr int connectionTimeoutMs = 15000;
constexpr juce::uint32 progressIntervalMs = 40;

// A read returns only once its buffer is full, so the chunk sets how often progress can move.
constexpr int chunkBytes = 16384;

// A folder of our own in the system's temporary folder (mode 0700, made
// atomically), so nobody else can place a link where the archive is written.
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

juce::File makePrivateTemporaryFolder()
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("vexmore-download-XXXXXX").getFullPathName().toStdString();

    if (::mkdtemp (pattern.data()) == nullptr)
        return {};

    return juce::File (juce::String (pattern));
}
} // namespace

ContentDownload::ContentDownload (const juce::URL& archive, const juce::File& folder,
                                  std::function<void (const Status&)> callback, juce::int64 cap)
    : juce::Thread ("vexmore content download"),
      request (archive),
      contentFolder (folder),
      sizeCap (cap),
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
    const auto temporaryFolder = makePrivateTemporaryFolder();

    if (temporaryFolder == juce::File())
        return failure (Phase::downloading, "Could not write the download to disk.");

    const juce::ScopeGuard removeArchive { [&] { temporaryFolder.deleteRecursively(); } };
    const auto archive = temporaryFolder.getChildFile ("vexmore_Factory_Content.zip");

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
    if (auto opened = request.open (connectionTimeoutMs); opened.failed())
        return opened;

    const auto total = request.getTotalLength();

    if (total > sizeCap)
        return juce::Result::fail ("The download is larger than the size limit.");

    juce::FileOutputStream out (target);

    if (out.failedToOpen())
        return juce::Result::fail ("Could not write the download to disk.");

    juce::HeapBlock<char> buffer (chunkBytes);
    juce::int64 received = 0;
    // The first bytes are shown at once, later ones at most every interval.
    auto lastReport = juce::Time::getMillisecondCounter() - progressIntervalMs;

    for (;;)
    {
        const auto count = request.read (buffer.get(), chunkBytes);

        if (count < 0 || threadShouldExit())
            return juce::Result::fail ("The transfer broke off before the end.");

        if (count == 0)
            break;

        received += count;

        if (received > sizeCap)
            return juce::Result::fail ("The download is larger than the size limit.");

        if (! out.write (buffer.get(), (size_t) count))
            return juce::Result::fail ("Could not write the download to disk.");

        // A bounded number of posts however large the pack is.
        const auto now = juce::Time::getMillisecondCounter();

        if (now - lastReport >= progressIntervalMs)
        {
            lastReport = now;
            report (progressOf (Phase::downloading, total > 0 ? (float) received / (float) total : -1.0f, received));
        }
    }

    out.flush();

    if (out.getStatus().failed())
        return juce::Result::fail ("Could not write the download to disk.");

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
