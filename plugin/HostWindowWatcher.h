#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vxm
{
/** Tells the editor whether the host's window around it is on screen.

    Hosts on Linux often hide a plug-in's window instead of closing it: they
    unmap their own window and leave the editor's child window inside it, where
    JUCE still counts it as showing. This watches the chain of windows the
    editor's window sits in, over an X connection of its own (JUCE's drops the
    events of windows that are not its own), and reports each change of whether
    the editor's window can be seen. It opens that connection only once the
    editor has a window, and costs nothing between the host's map changes.
    Elsewhere it does nothing. Message thread only. */
class HostWindowWatcher final : public juce::ComponentMovementWatcher
{
public:
    using ShowingChanged = std::function<void (bool showing)>;

    HostWindowWatcher (juce::Component& editor, ShowingChanged onShowingChanged);
    ~HostWindowWatcher() override;

private:
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override;
    void componentVisibilityChanged() override {}

    void readEvents();
    void watchAncestors();
    void closeConnection();

    juce::Component& editor;
    ShowingChanged onShowingChanged;
    void* display = nullptr;      // our own X connection
    int connectionFd = -1;
    unsigned long window = 0;     // the editor's top-level X window
    bool showing = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostWindowWatcher)
};
} // namespace vxm
