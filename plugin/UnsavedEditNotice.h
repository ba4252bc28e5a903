#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace vxm
{
/** Tells the host that its project holds work to save: once per burst of edits
    made to the document through the editor or the Controller.

    The host hears of parameter edits by itself and restores its states itself,
    so neither counts. An edit is judged by the document's text against the text
    the host last restored or was last told of: marks that come from elsewhere
    (a sample that failed to load) and edits that end where they began tell the
    host nothing. A gesture under way is waited out, so a drag is one notice.

    Message thread (a host's restore holds the message manager lock). */
class UnsavedEditNotice : private juce::ValueTree::Listener,
                          private juce::Timer
{
public:
    struct Callbacks
    {
        /** The document as the host stores it, less its parameters and load marks. */
        std::function<juce::String()> editedText;
        /** True while a drag or a held button is still changing the document. */
        std::function<bool()> gestureUnderWay;
        /** Tells the host once; called on the message thread. */
        std::function<void()> tellHost;
    };

    explicit UnsavedEditNotice (Callbacks callbacks);
    ~UnsavedEditNotice() override;

    /** Edits to this tree, its rows and their properties are document edits. */
    void watch (const juce::ValueTree& tree);

    /** A part of the document outside the watched trees changed (a macro name). */
    void documentChanged();

    /** The document as it is now is the host's own: after a restore or a load
        made for the host. A check already pending finds nothing new. */
    void takeAsTheHosts();

    /** How long a burst of edits is gathered before the host hears of it. */
    static constexpr int gatherMilliseconds = 200;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { documentChanged(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { documentChanged(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { documentChanged(); }
    void timerCallback() override;

    Callbacks callbacks;
    // Each its own object: a tree's listeners stay with the object they were
    // added to, and a moved tree loses them.
    std::vector<std::unique_ptr<juce::ValueTree>> watched;
    // The text the host has: restored by it, or told of as changed.
    juce::String hostsText;
    int gesturesWaited = 0;
    static constexpr int longestGestureWait = 50;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnsavedEditNotice)
};
} // namespace vxm
