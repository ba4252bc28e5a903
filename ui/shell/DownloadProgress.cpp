/*
 * Runs one content download and draws its state. start() creates the ContentDownload, whose status
 * reports arrive in show(); that stores the report, gives the dialog its OK button back at the
 * end, repaints and then tells onStatusChange. The text getters and paint() derive everything from
 * the stored status, so they agree with each other at any moment.
 */
#include "ui/shell/DownloadProgress.h"

#include "qlw/uikit/AudioProcessorEditorWithModals.h"
#include "qlw/utility/Fonts.h"

namespace vxm
{
namespace
{
constexpr int barWidth = 200;
constexpr int barHeight = 20;
constexpr int stripHeight = 20;

// Without a length the bar shows a block that moves on with every 64 KiB.
constexpr int blockWidth = 40;
constexpr juce::int64 blockStepBytes = 65536;
} // namespace

DownloadProgress::DownloadProgress (qlw::Legacy::AudioProcessorEditorWithModals* e, const ContentServer& s,
                                    const juce::File& folder)
    : editor (e), server (s), contentFolder (folder)
{
    setInterceptsMouseClicks (false, false);
}

DownloadProgress::~DownloadProgress() = default;

void DownloadProgress::start()
{
    // The download object is kept after it ends, so a failed run also blocks a second start.
    if (download != nullptr)
        return;

    // The callback captures this; download is the last member declared, so it is destroyed before
    // the status that show() writes.
    download = std::make_unique<ContentDownload> (server.getArchive(), contentFolder,
                                                  [this] (const ContentDownload::Status& s) { show (s); });
    download->start();
}

bool DownloadProgress::hasEnded() const noexcept
{
    return status.phase == ContentDownload::Phase::done || status.phase == ContentDownload::Phase::failed;
}

void DownloadProgress::show (const ContentDownload::Status& newStatus)
{
    // Stored first, because hasEnded(), the repaint and the listener all read the member.
    status = newStatus;

    if (hasEnded() && editor != nullptr)
        editor->getModal().setOKButtonEnabled (true);

    repaint();

    if (onStatusChange != nullptr)
        onStatusChange();
}

juce::String DownloadProgress::getStatusText() const
{
    using Phase = ContentDownload::Phase;

    switch (status.phase)
    {
        case Phase::downloading: return "Downloading Factory Content";
        case Phase::unpacking:   return "Unpacking Factory Content";
        case Phase::done:        return "Factory Content Downloaded and Installed";
        case Phase::failed:      return status.failedPhase == Phase::unpacking ? "Factory Content Not Installed"
                                                                               : "Factory Content Download Failed";
        case Phase::idle:        break;
    }

    return {};
}

juce::String DownloadProgress::getDetailText() const
{
    if (status.phase == ContentDownload::Phase::done)
        return "Restart plugin to complete the process.";

    if (status.phase == ContentDownload::Phase::failed)
        return status.failure;

    return {};
}

bool DownloadProgress::showsBar() const noexcept
{
    return status.phase == ContentDownload::Phase::downloading || status.phase == ContentDownload::Phase::unpacking;
}

juce::String DownloadProgress::getBarText() const
{
    if (! showsBar())
        return {};

    // A negative fraction means the total is unknown, so the bar gives the amount received instead
    // of a percentage.
    if (status.fraction < 0.0f)
        return juce::File::descriptionOfSizeInBytes (status.bytesReceived);

    return juce::String (status.fraction * 100.0f, 1) + "%";
}

void DownloadProgress::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    const auto strip = area.removeFromTop (stripHeight);

    g.setColour (juce::Colours::white);
    g.setFont (qlw::Fonts::semiBold (16.0f));
    g.drawText (getStatusText(), strip, juce::Justification::centred, true);

    if (const auto detail = getDetailText(); detail.isNotEmpty())
    {
        g.setFont (qlw::Fonts::semiBold (13.0f));
        // Overlaps the strip's lowest 5 pixels and runs on into the bar's area; the two do not
        // clash, as detail text exists only once the work has ended and the bar only before.
        g.drawText (detail, strip.translated (0, 15), juce::Justification::centred, true);
    }

    if (! showsBar())
        return;

    const auto bar = area.withSizeKeepingCentre (barWidth, barHeight);
    g.setColour (juce::Colours::red.withAlpha (0.7f));

    if (status.fraction >= 0.0f)
    {
        // A fraction of 0.5 gives 100 pixels, which the 2-pixel inset turns into a 96 by 16 fill
        // inside the frame.
        const auto filled = juce::jmax (0, (int) (status.fraction * (float) barWidth));
        g.fillRect (bar.withWidth (filled).reduced (2));
    }
    else
    {
        const auto travel = barWidth - blockWidth;
        // The block bounces: it moves 8 pixels per 64 KiB over a travel of 160, so a round trip
        // takes 40 steps. At 25 blocks received, step is 200, past the far end, and the offset
        // folds back to 320 - 200 = 120.
        const auto step = (int) ((status.bytesReceived / blockStepBytes) % (2 * travel / 8)) * 8;
        const auto offset = step <= travel ? step : 2 * travel - step;
        g.fillRect (bar.withX (bar.getX() + offset).withWidth (blockWidth).reduced (2));
    }

    g.setColour (juce::Colours::white);
    g.drawRect (bar, 1);
    g.setFont (qlw::Fonts::regular (12.0f));
    g.drawText (getBarText(), bar, juce::Justification::centred, true);
}
} // namespace vxm
