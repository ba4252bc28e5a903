#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vxm
{
/** Asks the host's window to pass keys on whenever a part of the processor's
    open editor takes keyboard focus: a text entry opened by a click, a list
    clicked for its arrow keys.

    On Linux the editor's window sits inside a window of the host's, embedded
    the XEmbed way. A host that embeds so (a GTK socket, say) keeps the keyboard
    with its own window and forwards keys only to an embedded window that asked
    for focus with XEMBED_REQUEST_FOCUS; JUCE's windows answer that protocol but
    never ask. This asks on JUCE's behalf. Elsewhere it does nothing.

    Message thread only. */
class EmbeddedKeyboardFocus final : private juce::FocusChangeListener
{
public:
    explicit EmbeddedKeyboardFocus (juce::AudioProcessor& processor);
    ~EmbeddedKeyboardFocus() override;

    /** Sends XEMBED_REQUEST_FOCUS to the window the peer's window is embedded in. */
    static void requestFocusFromEmbedder (juce::ComponentPeer& peer);

private:
    void globalFocusChanged (juce::Component* focused) override;

    juce::AudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddedKeyboardFocus)
};
} // namespace vxm
