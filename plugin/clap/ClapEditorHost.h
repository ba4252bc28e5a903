#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace vxm::clap
{
/** Holds the processor's editor inside the host's X11 window.

    The holder is the desktop component: `attach` makes it a child window of the
    host's window, and the editor sits in it at (0, 0). Sizes cross the boundary
    in host pixels (JUCE's global desktop scale applied); the host's own scale
    reaches the editor as its scale factor. When the editor resizes itself the
    holder follows and asks the host to resize its window. Main thread only. */
class EditorHost final : public juce::Component
{
public:
    using ResizeRequest = std::function<bool (int hostWidth, int hostHeight)>;

    EditorHost (juce::AudioProcessor& processor, ResizeRequest requestHostResize);
    ~EditorHost() override;

    bool hasEditor() const noexcept { return editor != nullptr; }

    bool attach (unsigned long parentWindow);

    void setHostScale (double scale);
    double getHostScale() const noexcept { return hostScale; }

    juce::Rectangle<int> getHostSize() const;
    bool canResize() const;

    /** The host size nearest to the one asked for that the editor accepts. */
    juce::Rectangle<int> adjustHostSize (int width, int height) const;
    bool setHostSize (int width, int height);

    /** The editor's fixed width/height ratio, or 0 for none. */
    double getFixedAspectRatio() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

private:
    juce::Rectangle<int> contentBounds() const;
    static int toHost (float logical);
    static float fromHost (int physical);

    juce::AudioProcessor& processor;
    ResizeRequest requestHostResize;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    double hostScale = 1.0;
    bool resizingEditor = false;
    bool followingEditor = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorHost)
};
} // namespace vxm::clap
