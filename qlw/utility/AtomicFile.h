#pragma once

#include <juce_core/juce_core.h>

namespace qlw
{
/** Writes that survive the host dying half-way. Every file goes to a hidden
    temporary beside its destination (".name.XXXXXXXX-PID-HOST.tmp": a leading
    dot and an extension nothing of ours lists, a random tag, the writer's
    process id and a tag for the machine boot and process namespace that id
    belongs to), is flushed to the disk, and only then renamed over the
    destination, so a reader sees the old file or the new one and never a part.
    A copy never deletes its destination first.

    Each write first removes the temporaries that killed writers left in its
    folder (see removeAbandonedTemporaries).

    Failures are short sentences for the user; the destination is then left
    as it was and the temporary is removed. Any thread. */
class AtomicFile
{
public:
    static juce::Result write (const juce::File& destination, const void* data, size_t size);
    static juce::Result writeText (const juce::File& destination, const juce::String& text);

    /** Copies `source` over `destination`. Copying a file onto itself leaves it alone. */
    static juce::Result copy (const juce::File& source, const juce::File& destination);

    /** Renames `from` over `to` in one step and makes the rename durable. */
    static bool renameOver (const juce::File& from, const juce::File& to);

    /** Flushes a finished file's data to the disk. */
    static bool syncToDisk (const juce::File& file);

    /** True for the names of the temporaries this class makes, and made
        before the writer's process id was part of the name (".name.XXXXXXXX.tmp"). */
    static bool isTemporaryName (const juce::String& fileName);

    /** Makes an empty temporary of this class's naming for `destination`, in
        its folder, for a writer that fills it by other means; it is then its
        caller's to remove. None if it could not be made. */
    static juce::File createTemporary (const juce::File& destination);

    /** Removes the temporaries in `folder` (not below it) that no live writer
        holds: the process named in one is gone from this machine since its
        last boot, or the temporary was left untouched longer than any write
        takes (a writer touches it at every chunk; this also covers names
        from before the process id was in them, and from other machines
        sharing the folder). Only regular files named as ours are removed. */
    static void removeAbandonedTemporaries (const juce::File& folder);

    /** Longer than a live write ever leaves its temporary untouched. */
    static constexpr juce::int64 abandonedAfterSeconds = 60 * 60;

    /** For the crash tests: called before every step that changes what is on
        disk (each chunk written, each rename, each removal), so a test can
        stop the process at exactly that point. Null in the product. Set it
        before any write starts; the writers only read it. */
    using StepObserver = void (*)();
    static StepObserver stepObserver;

    static void step()
    {
        if (stepObserver != nullptr)
            stepObserver();
    }
};
} // namespace qlw
