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

/** A valid 8-bit RGB picture of one colour, made row by row: each row is the
    first pixel and then "same as the pixel to the left" (filter 1), so even a
    large side costs one row of memory and compresses to a few bytes a row. */
inline juce::MemoryBlock flatPngOf (int side, juce::Colour colour)
{
    std::vector<juce::uint8> row ((size_t) side * 3 + 1, 0);
    row[0] = 1;
    row[1] = colour.getRed();
    row[2] = colour.getGreen();
    row[3] = colour.getBlue();

    juce::MemoryOutputStream pixels;
    {
        juce::GZIPCompressorOutputStream deflater (pixels, 9);
        for (int y = 0; y < side; ++y)
            deflater.write (row.data(), row.size());
    }

    return pngOf ({ { "IHDR", headerOf ((juce::uint32) side, (juce::uint32) side, 8, 2) },
                    { "IDAT", pixels.getMemoryBlock() },
                    { "IEND", {} } });
}

} // namespace vxmtest
