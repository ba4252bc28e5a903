#pragma once

// PNG files made chunk by chunk, whole or damaged in the ways a crafted or
// broken content pack can damage a skin picture. Checksums and zlib streams
// are computed here, so a test changes only what it means to break.

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace vxmtest
{
inline juce::uint32 pngCrc (const juce::uint8* bytes, size_t size)
{
    juce::uint32 crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) != 0 ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

struct PngChunk
{
    std::string type;
    juce::MemoryBlock body;
};

inline juce::MemoryBlock zlibOf (const void* data, size_t size)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream deflater (out, 9);
        deflater.write (data, size);
    }
    return out.getMemoryBlock();
}

inline juce::MemoryBlock pngOf (const std::vector<PngChunk>& chunks)
{
    juce::MemoryOutputStream out;
    const juce::uint8 signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    out.write (signature, sizeof (signature));

    for (const auto& chunk : chunks)
    {
        juce::MemoryBlock typed (chunk.type.data(), 4);
        typed.append (chunk.body.getData(), chunk.body.getSize());
        out.writeIntBigEndian ((int) chunk.body.getSize());
        out.write (typed.getData(), typed.getSize());
        out.writeIntBigEndian ((int) pngCrc (static_cast<const juce::uint8*> (typed.getData()), typed.getSize()));
    }

    return out.getMemoryBlock();
}

inline juce::MemoryBlock headerOf (juce::uint32 width, juce::uint32 height, int depth, int colourType, int interlace = 0)
{
    juce::MemoryOutputStream out;
    out.writeIntBigEndian ((int) width);
    out.writeIntBigEndian ((int) height);
    const juce::uint8 rest[] { (juce::uint8) depth, (juce::uint8) colourType, 0, 0, (juce::uint8) interlace };
    out.write (rest, sizeof (rest));
    return out.getMemoryBlock();
}

} // namespace vxmtest
