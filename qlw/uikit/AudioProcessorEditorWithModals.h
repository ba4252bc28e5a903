#pragma once

#include "qlw/laf/SharedLookAndFeel.h"
#include "qlw/uikit/About.h"
#include "qlw/uikit/Modal.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qlw::Legacy
{
/** The maker's editor base: the kit's look-and-feel (JUCE's default while the
    editor is open), the credits and the one dialog that every prompt of the
    editor goes through. The derived editor adds the modal as its front-most
    child and gives it its whole bounds on every layout. */
class AudioProcessorEditorWithModals : public juce::AudioProcessorEditor
{
public:
    explicit AudioProcessorEditorWithModals (juce::AudioProcessor& processor);
    ~AudioProcessorEditorWithModals() override;

    Modal& getModal() noexcept { return modal; }
    About& getAbout() noexcept { return about; }
    QLWLaF& getKitLookAndFeel() noexcept { return lookAndFeel.get(); }

    /** The credits over the whole window; a click outside them closes them. */
    void showAbout();

    /** A picture of the whole window, for the dialog to blur behind itself. */
    juce::Image snapshotForDialog();

private:
    SharedLookAndFeel lookAndFeel;
    About about;
    Modal modal;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorEditorWithModals)
};
} // namespace qlw::Legacy
