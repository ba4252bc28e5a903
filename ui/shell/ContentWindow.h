#pragma once

#include "ui/content/ContentServer.h"
#include "ui/content/ContentVersionCheck.h"
#include "ui/shell/DownloadProgress.h"

#include "qlw/laf/QLWLaF.h"
#include "qlw/layout/LayoutHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class VexmoreAudioProcessor;

namespace qlw::Legacy
{
class AudioProcessorEditorWithModals;
}

namespace vxm
{
/** The factory-content window, shown inside the editor's modal dialog when the
    pack is missing or a newer one is on the server: a button that opens the
    content folder, a button that downloads the pack, the progress display, and
    the notice that stands in for the first button when an update is offered.
    The editor owns one for its whole life; closing the editor cancels any
    check, download or unpacking still running. */
class ContentWindow : public juce::Component,
                      private juce::Timer
{
public:
    /** `editor` owns the dialog this window is shown in. A build with no
        content server skips the version check and offers no download. */
    explicit ContentWindow (qlw::Legacy::AudioProcessorEditorWithModals& editor,
                            const ContentServer& server = ContentServer::configured());
    ~ContentWindow() override;

    /** True when the pack's marker, "Samples"/"Silence.wav", is in the content folder. */
    static bool isContentInstalled();

    /** The title of the prompt that says the pack is missing. */
    static constexpr const char* missingContentTitle = "Missing Factory Content";

    /** Whether an editor should say the pack is missing. With a server that
        can deliver it, at every opening; without one the prompt can only point
        at the folder, so it is shown once per run of the host and a user who
        fills the folder with samples of their own is not asked at every
        opening. Asking uses nothing up: only missingContentPromptShown does,
        so an editor closed before it could show the prompt leaves it to the
        next one. Message thread. */
    static bool shouldPromptForMissingContent (const ContentServer& server = ContentServer::configured());
    /** The missing-content prompt is on screen now. Message thread. */
    static void missingContentPromptShown();

    /** Reads the installed version and asks the server for the current one on
        a thread of its own; `onUpdateAvailable` runs on the message thread, and
        only when the server's version is newer. The window then shows the
        update notice in place of the open-location button. */
    void checkForUpdate (std::function<void()> onUpdateAvailable);
    /** True once a started check has its answer, whatever it was; a newer
        version's notice is then posted to the message thread already. */
    bool hasUpdateCheckEnded() const { return versionCheck != nullptr && versionCheck->hasEnded(); }

    /** Opens the content folder's "Samples" in the desktop's file manager,
        making the folder first when it is missing (it is ours: a fresh
        install has none yet). False when the folder could not be made or the
        file manager could not be started; the window then says why, and it
        says so too when the file manager ends with an error. */
    bool revealContentFolder();

    /** Why the last click on the open-location button opened nothing; hidden
        while there is nothing to say. */
    juce::Label& getRevealProblemLabel() noexcept { return revealProblem; }
    /** True until the file manager's starter has ended and its result is known. */
    bool isWatchingFileManager() const { return isTimerRunning(); }

    /** The file manager's command for a folder: a program and its arguments,
        started without a shell, so no character of the path has a meaning. */
    static juce::StringArray revealCommand (const juce::File& folder);

    void resized() override;

    juce::TextButton& getOpenLocationButton() noexcept { return openLocationButton; }
    juce::TextButton& getDownloadButton() noexcept { return downloadButton; }
    juce::Label& getNoticeLabel() noexcept { return notice; }
    /** Where samples go, in place of the download button when there is no server. */
    juce::Label& getSamplesFolderLabel() noexcept { return samplesFolderNote; }
    DownloadProgress& getProgress() noexcept { return progress; }
    int getInstalledVersion() const noexcept { return installedVersion; }

private:
    void startDownload();
    void showUpdateNotice();
    void showRevealProblem (const juce::String& text);
    void timerCallback() override;

    juce::TextButton openLocationButton { "Open Factory Content Location" };
    juce::TextButton downloadButton;
    juce::Label notice { "newContent", "An updated version of the factory content is available!" };
    juce::Label samplesFolderNote { "samplesFolder" };
    juce::Label revealProblem { "revealProblem" };
    qlw::Legacy::AudioProcessorEditorWithModals& editor;
    const ContentServer server;
    DownloadProgress progress;
    std::function<void()> onUpdate;
    int installedVersion = 0;
    qlw::QLWLaF lookAndFeel;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;
    std::unique_ptr<ContentVersionCheck> versionCheck;
    std::unique_ptr<juce::ChildProcess> fileManager;
    int fileManagerPolls = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContentWindow)
};
} // namespace vxm
