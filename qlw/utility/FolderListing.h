#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace qlw
{
/** The entries directly inside a folder that a musician or a content pack
    fills, read with the system's own calls in place of JUCE's folder search.

    Only names that are well-formed UTF-8 are listed. JUCE's search copies
    each name it finds into a string sized by decoding the name, and a name
    whose bytes decode short of their length (an overlong zero, C0 80)
    overruns that copy, so a single such file in a folder corrupted the host's
    heap each time the folder was listed. Nor could a musician pick such a name
    from a menu and have it opened again: JUCE decodes it to something else.
    Message thread or any other: nothing here is shared. */
class FolderListing
{
public:
    /** What an entry leads to, links followed. */
    enum class Kind
    {
        folder,
        regularFile,
        other // a pipe, a device, a socket, or a link that leads nowhere
    };

    struct Entry
    {
        juce::String name;
        Kind kind;

        juce::File fileIn (const juce::File& folder) const { return folder.getChildFile (name); }
    };

    /** The entries whose names match `wildcard` as JUCE's search matches a
        single one (a shell pattern, letters of any case), leaving out names
        made only of dots as it does, in the order of the names' bytes, which
        is juce::File's order for well-formed names. The folder's entries give
        names and kinds; only a link, or an entry whose kind the file system
        does not say, is looked up. A folder that cannot be read lists nothing. */
    static std::vector<Entry> read (const juce::File& folder, const char* wildcard = "*");
};
} // namespace qlw
