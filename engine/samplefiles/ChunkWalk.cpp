#include "engine/samplefiles/ChunkWalk.h"

#include "engine/samplefiles/FileBytes.h"
#include "engine/samplefiles/SampleFileHeader.h"

#include <cstring>

namespace vxm
{
namespace
{
/** Four letters, digits or underscores, spaces only at the end, as every
    chunk id in use is ("fmt ", "_PMX"); what a misplaced walk lands on, part
    of an id and part of a size, rarely is. */
bool isChunkId (const juce::uint8* id)
{
    for (int i = 0; i < 4; ++i)
    {
        const auto c = id[i];
        const auto isLetterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        const auto isTrailingSpace = c == ' ' && i > 0 && (i == 3 || id[i + 1] == ' ');

        if (! isLetterOrDigit && c != '_' && ! isTrailingSpace)
            return false;
    }

    return true;
}
} // namespace

juce::String ChunkWalk::quotedId (const juce::uint8* id)
{
    return juce::String::fromUTF8 ((const char*) id, 4)
        .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _")
        .trim()
        .quoted();
}

bool ChunkWalk::next()
{
    if (position + 8 > end)
        return false;

    if (chunks++ == SampleFileHeader::maxChunks)
    {
        whyItStopped = SampleFileHeader::tooMany (SampleFileHeader::maxChunks, "chunks before its audio");
        return false;
    }

    // One read holds both places.
    juce::uint8 bytes[9];
    const auto lookBack = afterOddChunk ? 1 : 0;
    if (! FileBytes::readAt (input, (juce::int64) position - lookBack, bytes, 8 + lookBack))
        return false;

    const auto unpadded = lookBack == 1 && ! isChunkId (bytes + 1) && isChunkId (bytes);
    const auto* header = unpadded ? bytes : bytes + lookBack;
    position -= unpadded ? 1 : 0;

    std::memcpy (id, header, 4);
    type = juce::ByteOrder::littleEndianInt (header);
    length = bigEndian ? juce::ByteOrder::bigEndianInt (header + 4) : juce::ByteOrder::littleEndianInt (header + 4);
    body = position + 8;
    return true;
}

bool ChunkWalk::stepPast()
{
    if (length > fileEnd - body)
    {
        // A walk that went astray lands on bytes that name no chunk: where it
        // landed is what can be told.
        whyItStopped = "The file is damaged: "
                       + (isChunkId (id) ? "its " + quotedId (id) + " chunk" : "a chunk at byte " + juce::String (position))
                       + " runs past the end of the file.";
        return false;
    }

    position = body + length + (length & 1);
    afterOddChunk = (length & 1) != 0;
    return true;
}

} // namespace vxm
