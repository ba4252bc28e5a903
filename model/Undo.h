#pragma once

#include "qlw/utility/SharedTimer.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <functional>
#include <vector>

namespace vxm
{

/** The user's undo: twice a second the whole document is taken as text and
    kept when it differs from the newest text held; undo drops the newest
    text and reloads the one before it. There is no redo.

    The owner supplies the document text and the reload, so this class knows
    nothing of the processor. The reload may leave parts of the document as
    they are (the preset loader keeps the current master gain); a restored
    snapshot is therefore re-read once it is loaded, so the next tick finds
    nothing new and repeated undos keep walking back.

    Plug-in parameters are kept beside the text, and only as the musician set
    them: the host moves them too (automation, its own restores), and a lane
    playing back would otherwise fill the history with its values and push the
    musician's edits out of it. A snapshot keeps a parameter's value from the
    snapshot before it unless the musician changed that parameter since, and an
    undo sets only the parameters whose kept values differ between the two
    snapshots, so it never drags automated ones back to old values.

    Message thread only.
*/
class Undo : public qlw::SharedTimer,
             public juce::ChangeBroadcaster
{
public:
    using TakeStateText = std::function<juce::String()>;
    using RestoreStateText = std::function<void (const juce::String&)>;
    /** A count the owner raises with every change to the document. */
    using DocumentVersion = std::function<juce::uint64()>;

    /** The plug-in parameters, normalised, by index. Without them the text is
        the whole document. */
    struct Parameters
    {
        /** Every parameter's value as it is now. */
        std::function<std::vector<float>()> currentValues;
        /** The indices the musician changed since the last call; the call forgets them. */
        std::function<std::vector<int>()> takeMusicianChanges;
        /** Sets one parameter back, as the musician's own edit the host hears of. */
        std::function<void (int index, float value)> setValue;
    };

    /** The snapshot timer runs only while an editor shows the document (see
        editorOpened); its first tick stores the first snapshot. With a
        document version, a tick takes the document's text only when the
        version moved since the last snapshot: writing out a large document
        twice a second while nobody edits it would load the message thread for
        nothing. Without one, every tick takes it. Host changes to the
        parameters need not move the version. */
    Undo (TakeStateText takeStateText, RestoreStateText restoreStateText, DocumentVersion documentVersion = {},
          Parameters parameters = {});
    ~Undo() override;

    /** Takes a snapshot unless a gesture is under way. */
    void timerCallback() override;

    /** An editor opened or closed (one the host keeps hidden counts as
        closed). Only an editor edits the document as the musician, so the
        timer runs while one is open: a host with many instances and every
        window closed is not woken for them. Each takes a
        snapshot, so what changed while no editor was open (a program the host
        chose) and an edit made just before the window closed are both steps. */
    void editorOpened();
    void editorClosed();

    bool canUndo() const;
    void undo();
    /** Forgets every snapshot; the next tick stores the current document as the first. */
    void reset();

    /** Set while a gesture (a drag, a held mouse button) is under way, so that
        its intermediate states never become snapshots and the whole gesture
        is one undo step. */
    std::atomic<bool> suspended { false };

    static constexpr size_t maxSnapshots = 150;

private:
    struct Snapshot
    {
        juce::String text;
        std::vector<float> parameters; // as the musician left them, normalised

        bool operator== (const Snapshot& other) const { return text == other.text && parameters == other.parameters; }
    };

    std::vector<float> currentParameterValues() const;
    std::vector<int> takeMusicianChanges() const;

    TakeStateText takeStateText;
    RestoreStateText restoreStateText;
    DocumentVersion documentVersion;
    Parameters parameters;
    juce::uint64 snapshotVersion = 0;  // the document version the newest snapshot was taken at
    std::deque<Snapshot> history; // newest first
    int openEditors = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Undo)
};

} // namespace vxm
