#pragma once

#include <juce_core/juce_core.h>

namespace vxm
{
/** The byte reads every sample format's header walk makes. */
struct FileBytes
{
    /** A four-letter id as it reads in a file, for comparing with one read. */
    static juce::uint32 tag (const char* name) noexcept { return juce::ByteOrder::littleEndianInt (name); }

    /** Reads exactly `size` bytes at `position`; false when the stream ends first. */
    static bool readAt (juce::InputStream& input, juce::int64 position, void* destination, int size)
    {
        return input.setPosition (position) && input.read (destination, size) == size;
    }
};

} // namespace vxm
