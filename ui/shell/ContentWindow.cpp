#include "ui/shell/ContentWindow.h"

#include "model/ContentFolder.h"
#include "qlw/uikit/AudioProcessorEditorWithModals.h"
#include "qlw/utility/Fonts.h"
#include "ui/content/ContentUnpacker.h"

#include <utility>

namespace vxm
{
namespace
{
const juce::String downloadText ("Download Factory Content");
const juce::String noServerText ("This build has no content server");

// Shared by every instance in the host process, as the run is.
bool missingContentPromptedThisRun = false;

juce::File samplesFolder()
{
    return getFactorySampleFolder();
}

// The folder as a user would type it, with "~" for their home.
juce::String samplesFolderText()
{
    const auto path = samplesFolder().getFullPathName();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    return path.startsWith (home + "/") ? "~" + path.substring (home.length()) : path;
}

juce::String noFileManagerText()
{
    return "No file manager could open the folder.\nYou will find it at\n" + samplesFolderText();
}
} // namespace

ContentWindow::ContentWindow (qlw::Legacy::AudioProcessorEditorWithModals& e, const ContentServer& s)
    : editor (e), server (s), progress (&e, s, getContentFolder())
{
    // An install the host's death cut short is finished or undone before the
    // editor looks at the pack or its presets.
    ContentUnpacker::recover (getContentFolder());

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
        // Nothing to download: say where the user's own samples belong instead.
        downloadButton.setButtonText (noServerText);
        downloadButton.setEnabled (false);
        samplesFolderNote.setText (noServerText + ".\nYour own samples go in\n" + samplesFolderText(),
                                   juce::dontSendNotification);
        samplesFolderNote.setJustificationType (juce::Justification::centred);
        samplesFolderNote.setColour (juce::Label::textColourId, juce::Colours::white);
        samplesFolderNote.setFont (qlw::Fonts::regular (12.0f));
        // A long home folder is squeezed rather than cut: the path must stay whole.
        samplesFolderNote.setMinimumHorizontalScale (0.6f);
        addAndMakeVisible (samplesFolderNote);
    }

    revealProblem.setJustificationType (juce::Justification::centred);
    revealProblem.setColour (juce::Label::textColourId, juce::Colours::white);
    revealProblem.setFont (qlw::Fonts::regular (12.0f));
    revealProblem.setMinimumHorizontalScale (0.6f);
    addChildComponent (revealProblem);

    addChildComponent (downloadButton);
    downloadButton.setVisible (server.isAvailable());
    addAndMakeVisible (progress);
}

ContentWindow::~ContentWindow()
{
    stopTimer();
    openLocationButton.setLookAndFeel (nullptr);
}

bool ContentWindow::isContentInstalled()
{
    // The Silence row plays without this file and never writes it, so only
    // an installed pack puts it there.
    return getSilenceSample().existsAsFile();
}

bool ContentWindow::shouldPromptForMissingContent (const ContentServer& contentServer)
{
    return contentServer.isAvailable() || ! missingContentPromptedThisRun;
}

void ContentWindow::missingContentPromptShown()
{
    missingContentPromptedThisRun = true;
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
    revealProblem.setVisible (false);
    samplesFolderNote.setVisible (! server.isAvailable());
    stopTimer();

    const auto folder = samplesFolder();

    if (! folder.isDirectory())
    {
        if (const auto made = folder.createDirectory(); made.failed())
        {
            showRevealProblem ("Could not make the folder\n" + samplesFolderText() + "\n" + made.getErrorMessage());
            return false;
        }
    }

    // Reap the last file manager's starter if it has ended.
    if (fileManager != nullptr)
        fileManager->isRunning();

    fileManager = std::make_unique<juce::ChildProcess>();
    if (! fileManager->start (revealCommand (folder), 0))
    {
        showRevealProblem (noFileManagerText());
        return false;
    }

    // The starter hands the folder on and ends at once; a non-zero exit means
    // no file manager took it (none installed, no desktop session).
    fileManagerPolls = 0;
    startTimer (100);
    return true;
}

void ContentWindow::timerCallback()
{
    if (fileManager == nullptr)
    {
        stopTimer();
        return;
    }

    if (fileManager->isRunning())
    {
        // Still running after this long, it is the file manager itself: it opened.
        if (++fileManagerPolls >= 100)
            stopTimer();
        return;
    }

    stopTimer();
    if (fileManager->getExitCode() != 0)
        showRevealProblem (noFileManagerText());
}

void ContentWindow::showRevealProblem (const juce::String& text)
{
    revealProblem.setText (text, juce::dontSendNotification);
    // The problem names the folder too, so it stands in for the samples note.
    samplesFolderNote.setVisible (false);
    revealProblem.setVisible (true);
    resized();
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
    // The dialog body has one size at every UI scale. The skin places the
    // children for a dialog without its picture column: where that column
    // leaves less room, each keeps its height and is narrowed to the width
    // there is, centred, so no button is cut at the edge.
    const auto fit = [this] (juce::Component& child, juce::Rectangle<int> bounds)
    {
        const auto width = juce::jmin (bounds.getWidth(), getWidth());
        child.setBounds (bounds.withWidth (width).withX ((getWidth() - width) / 2)
                             .withBottom (juce::jmin (bounds.getBottom(), getHeight())));
    };

    const auto openBounds = layout->getPosition ("OpenFactoryLocation", { 60, 40, 250, 35 });
    const auto downloadBounds = layout->getPosition ("DownloadContent", { 60, 120, 250, 35 });
    fit (openLocationButton, openBounds);
    fit (downloadButton, downloadBounds);
    fit (progress, layout->getPosition ("DownloadProgress", { 0, 103, 370, 70 }));
    fit (notice, openBounds.expanded (20));

    const auto noteTop = openLocationButton.getBottom() + 8;
    samplesFolderNote.setBounds (0, noteTop, getWidth(), juce::jmax (0, getHeight() - noteTop));

    // Between the two buttons, or where the samples note stood when there is no download.
    const auto problemBottom = downloadButton.isVisible() ? downloadButton.getY() - 2 : getHeight();
    revealProblem.setBounds (0, openLocationButton.getBottom() + 2, getWidth(),
                             juce::jmax (0, problemBottom - openLocationButton.getBottom() - 4));
}
} // namespace vxm
