#pragma once

#include "ui/content/ContentDownload.h"
#include "ui/content/ContentServer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qlw::Legacy
{
class AudioProcessorEditorWithModals;
}

namespace vxm
{
/** Shows the factory-content download and unpacking, which it also runs: a
    status line, a bar with the share done ("42.5%"), and the closing texts.
    It lies over the download button and lets every click through. */
class DownloadProgress : public juce::Component
{
public:
    /** `editor` owns the dialog the display sits in: the dialog's OK button
        comes back when the work has ended, however it ended. */
    DownloadProgress (qlw::Legacy::AudioProcessorEditorWithModals* editor, const ContentServer& server,
                      const juce::File& contentFolder);
    ~DownloadProgress() override;

    /** Starts the download; only the first call does anything. */
    void start();

    bool hasStarted() const noexcept { return download != nullptr; }
    bool hasEnded() const noexcept;
    const ContentDownload::Status& getStatus() const noexcept { return status; }

    /** The texts and the bar as `paint` draws them: the status line, the
        line below it (empty when none), and the bar's text (empty without a bar). */
    juce::String getStatusText() const;
    juce::String getDetailText() const;
    juce::String getBarText() const;
    bool showsBar() const noexcept;

    /** Called on the message thread after every change the display shows. */
    std::function<void()> onStatusChange;

    void paint (juce::Graphics&) override;

private:
    void show (const ContentDownload::Status& newStatus);

    qlw::Legacy::AudioProcessorEditorWithModals* const editor;
    const ContentServer server;
    const juce::File contentFolder;
    ContentDownload::Status status;
    std::unique_ptr<ContentDownload> download;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownloadProgress)
};
} // namespace vxm
