#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vxm
{

/** What the window shows while sample files are dragged over it: a dark veil
    with the waveform picture in the middle. The owner shows and hides it.
    Message thread only. */
class FileDropOverlay : public juce::Component
{
public:
    FileDropOverlay();
    ~FileDropOverlay() override;

    void paint (juce::Graphics&) override;

    /** The waveform picture, read from its SVG the first time it is asked for. */
    const juce::Drawable* getDropPicture() const;

private:
    // Most sessions drag no file over the window, and reading the picture costs
    // more than the rest of the overlay: it waits until the overlay first paints.
    mutable std::unique_ptr<juce::Drawable> dropPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileDropOverlay)
};

} // namespace vxm
