#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vxm
{
/** Unpacks a downloaded factory-content archive into the content folder, or
    leaves the folder exactly as it was.

    The archive's directory and every entry are checked before anything is
    written: a damaged or partly listed directory, ZIP64 records, encryption,
    an unknown compression, an absolute path, a path that climbs out with
    "..", a name made only of dots or that is no plain text, a symbolic link,
    the unpacker's own working-folder names, more than the size cap in total,
    or an archive without ".contentVersion" refuses the whole archive. The
    entries are then written one by one, each size and CRC-32 checked, into a
    staging folder beside the content folder (where no entry can name it),
    and only a complete staging is moved into place; a move that fails puts
    back every file it replaced before removing what the pack added.

    Before the move a journal of it is written in the working folder, and the
    version file moves last. An install killed half-way is finished (its
    version file was in place) or rolled back from the kept originals by
    `recover`, which also removes the working folders of dead installs. */
class ContentUnpacker
{
public:
    /** The most an archive may unpack to. */
    static constexpr juce::int64 defaultSizeCap = juce::int64 (2) << 30;

    struct Options
    {
        juce::int64 sizeCap = defaultSizeCap;

        /** Called before entry `index` of `count` is written. */
        std::function<void (int index, int count)> onEntry;

        /** Polled while writing; true abandons the unpacking unchanged. */
        std::function<bool()> shouldStop;
    };

    /** The name of the version file at the top of the pack. */
    static constexpr const char* versionFileName = ".contentVersion";

    /** Finishes or undoes every install into this content folder that died
        half-way and removes its working folder; an install still running,
        here or in another process, is left alone. Removes beside the content
        folder the temporaries of writers that are gone (a download's
        archive). Any thread. */
    static void recover (const juce::File& contentFolder);

    /** Failure messages are short sentences for the content window. */
    static juce::Result unpack (const juce::File& archive, const juce::File& contentFolder, const Options& options);
};
} // namespace vxm
