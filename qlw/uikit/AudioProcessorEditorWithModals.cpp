/*
 * Shows the credits in the editor's one dialog, over a picture of the whole window taken just
 * before it opens.
 */
#include "qlw/uikit/AudioProcessorEditorWithModals.h"

namespace qlw::Legacy
{
AudioProcessorEditorWithModals::AudioProcessorEditorWithModals (juce::AudioProcessor& processor)
    : juce::AudioProcessorEditor (processor)
{
}

AudioProcessorEditorWithModals::~AudioProcessorEditorWithModals() = default;

juce::Image AudioProcessorEditorWithModals::snapshotForDialog()
{
    auto* top = getTopLevelComponent();
    return top->createComponentSnapshot (top->getLocalBounds(), true, 1.0f);
}

void AudioProcessorEditorWithModals::showAbout()
{
    // The options only point at this local image, so that pointer is good no longer than this
    // call.
    auto snapshot = snapshotForDialog();

    Modal::Options options;
    options.image = &snapshot;
    options.flags = Modal::closeOnClickOutside | Modal::contentNotInset;
    // An editor 300 wide gives a dialog of 280.
    options.width = juce::jmin (400, getWidth() - 20);
    options.height = juce::jmin (250, getHeight() - 20);
    options.content = &about;
    modal.show (options);

    about.getWindow().showFromTop();
}
} // namespace qlw::Legacy
