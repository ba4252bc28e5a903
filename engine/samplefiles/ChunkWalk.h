#pragma once

#include <juce_core/juce_core.h>

namespace vxm
{
/** A walk over the chunks of a WAV or AIFF file, one header at a time. A
    chunk is read while its whole header lies inside both the form's size and
    the file; sizes are unsigned, RF64's 64-bit ones included, and no sum of
    them can wrap. A walk that stops early, at a chunk that runs past the end
    of the file or at the most chunks walked, says why.

    Some writers leave out the pad byte after an odd-sized chunk, so the next
    one starts a byte early. That place is taken only when the padded one
    holds no chunk id and it does: a file written to the rule is walked as
    before. */
class ChunkWalk
{
public:
    ChunkWalk (juce::InputStream& source, juce::uint64 firstChunk, juce::uint64 formEnd, juce::uint64 fileSize,
               bool bigEndianSizes)
        : input (source), position (firstChunk), end (formEnd), fileEnd (fileSize), bigEndian (bigEndianSizes)
    {
    }

    /** Reads the next chunk's header; false at the end of the form, or where
        the walk stops early. */
    bool next();

    /** Moves past the chunk, of `length` bytes (which the caller may have
        settled otherwise than its header did); false when it runs past the
        end of the file. */
    bool stepPast();

    /** A chunk or compression id for a message, in quotes, with only what can be printed. */
    static juce::String quotedId (const juce::uint8* id);

    // The chunk next() found.
    juce::uint32 type = 0;
    juce::uint64 length = 0;
    juce::uint64 body = 0;

    juce::String whyItStopped;

private:
    juce::InputStream& input;
    juce::uint64 position;
    const juce::uint64 end, fileEnd;
    const bool bigEndian;
    juce::uint8 id[4] = {};
    int chunks = 0;
    bool afterOddChunk = false;
};

} // namespace vxm
