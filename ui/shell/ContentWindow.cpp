#include "ui/shell/ContentWindow.h"

#include "plugin/PluginProcessor.h"
#include "qlw/uikit/AudioProcessorEditorWithModals.h"

namespace vxm
{
namespace
{
const juce::String downloadText ("Download Factory Content");
const juce::String noServerText ("This build has no content server");

juce::File samplesFolder()
{
    return getContentFolder().getChildFile ("Samples");
}
} // namespace

ContentWindow::ContentWindow (qlw::Legacy::AudioProcessorEditorWithModals& e, const ContentServer& s)
    : editor (e), server (s), progress (&e, s, getContentFolder())
{
    openLocationButton.onClick = [this] { revealContentFolder(); };
    openLocationButton.setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (openLocationButton);

    if (server.isAvailable())
    {
        downloadButton.setButtonText (downloadText);
        downloadButton.onClick = [this] { startDownload(); };
    }
    else
    {
        downloadButton.setButtonText (noServerText);
        downloadButton.setEnabled (false);
    }

    addAndMakeVisible (downloadButton);
    addAndMakeVisible (progress);
}

ContentWindow::~ContentWindow()
{
    openLocationButton.setLookAndFeel (nullptr);
}

bool ContentWindow::isContentInstalled()
{
    return samplesFolder().getChildFile ("Silence.wav").existsAsFile();
}

void ContentWindow::checkForUpdate (std::function<void()> onUpdateAvailable)
{
    onUpdate = std::move (onUpdateAvailable);
    installedVersion = ContentVersionCheck::readInstalledVersion (getContentFolder());

    if (! server.isAvailable() || versionCheck != nullptr)
        return;

    versionCheck = std::make_unique<ContentVersionCheck> (server.getVersionQuery(), installedVersion,
                                                          [this] (int) { showUpdateNotice(); });
    versionCheck->start();
}

void ContentWindow::showUpdateNotice()
{
    removeChildComponent (&openLocationButton);
    addAndMakeVisible (notice);
    resized();

    if (onUpdate != nullptr)
        onUpdate();
}

juce::StringArray ContentWindow::revealCommand (const juce::File& folder)
{
    return { "xdg-open", folder.getFullPathName() };
}

bool ContentWindow::revealContentFolder()
{
    auto folder = samplesFolder();

    if (! folder.isDirectory())
        folder = folder.getParentDirectory();

    if (! folder.isDirectory())
        return false;

    // Reap the last file manager's starter if it has ended.
    if (fileManager != nullptr)
        fileManager->isRunning();

    fileManager = std::make_unique<juce::ChildProcess>();
    return fileManager->start (revealCommand (folder), 0);
}

void ContentWindow::startDownload()
{
    editor.getModal().setOKButtonEnabled (false);
    openLocationButton.setEnabled (false);
    downloadButton.setVisible (false);
    progress.setVisible (true);
    progress.start();
}

void ContentWindow::resized()
{
    // The dialog body has one size at every UI scale.
    constexpr double scale = 1.0;
    layout->setBoundsFromKey (openLocationButton, "OpenFactoryLocation", scale);
    layout->setBoundsFromKey (downloadButton, "DownloadContent", scale);
    layout->setBoundsFromKey (progress, "DownloadProgress", scale);
    notice.setBounds (openLocationButton.getBounds().expanded (20));
}
} // namespace vxm
