#pragma once

// PNG files made chunk by chunk, whole or damaged in the ways a crafted or
// broken content pack can damage a skin picture. Checksums and zlib streams
// are computed here, so a test changes only what it means to break.

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstring>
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

inline juce::MemoryBlock zlibOf (const void* data, size_t size, int level = 9)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream deflater (out, level);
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

/** The rows a header promises, each led by its filter byte, in the order the
    PNG format lays them out (Adam7's seven passes when interlaced). The row
    with index i (counted over every pass) takes filterOf (i); its bytes are
    noise from `seed`, or zeros for a negative seed. */
template <typename FilterOf>
juce::MemoryBlock pictureRowsOf (int width, int height, int bitsPerPixel, bool interlaced, int seed, FilterOf filterOf)
{
    struct Pass { int x0, y0, dx, dy; };
    const std::vector<Pass> passes = interlaced ? std::vector<Pass> { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 },
                                                                      { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } }
                                                : std::vector<Pass> { { 0, 0, 1, 1 } };
    juce::MemoryOutputStream rows;
    juce::Random random (seed);
    int index = 0;

    for (const auto& p : passes)
    {
        const auto w = width > p.x0 ? (width - p.x0 + p.dx - 1) / p.dx : 0;
        const auto h = height > p.y0 ? (height - p.y0 + p.dy - 1) / p.dy : 0;
        const auto rowBytes = ((size_t) w * (size_t) bitsPerPixel + 7) / 8;
        std::vector<juce::uint8> row (rowBytes);

        for (int y = 0; w > 0 && y < h; ++y)
        {
            rows.writeByte ((char) filterOf (index++));
            if (seed >= 0)
                for (auto& byte : row)
                    byte = (juce::uint8) random.nextInt (256);
            rows.write (row.data(), row.size());
        }
    }

    return rows.getMemoryBlock();
}

/** A sound picture of any size and format the checker knows (grey, RGB, grey
    and alpha or RGBA; not palette), its rows from pictureRowsOf with one filter
    for every row, deflated at `level`. Zero rows deflate fast at any size, so
    a test can make a picture at the limits when it runs. */
inline juce::MemoryBlock picturePngOf (int width, int height, int depth, int colourType, bool interlaced,
                                       int seed = -1, int filter = 0, int level = 1)
{
    const int channels[] { 1, 0, 3, 0, 2, 0, 4 };
    const auto rows = pictureRowsOf (width, height, channels[colourType] * depth, interlaced, seed, [filter] (int) { return filter; });
    return pngOf ({ { "IHDR", headerOf ((juce::uint32) width, (juce::uint32) height, depth, colourType, interlaced ? 1 : 0) },
                    { "IDAT", zlibOf (rows.getData(), rows.getSize(), level) },
                    { "IEND", {} } });
}

/** A valid 8-bit RGB picture of one colour. Its pixel stream is written in
    deflate's codes directly: each row is its first pixel, then "same as the
    byte three to the left" (filter 1), so after one literal zero the rest of
    the row is copies of the byte before, each copy of 258 two bits long. A
    4096-pixel side costs under 100 KB and no pass of a compressor over its
    50 MB of rows. */
inline juce::MemoryBlock flatPngOf (int side, juce::Colour colour)
{
    juce::MemoryOutputStream out;
    juce::uint32 bits = 0;
    int count = 0;
    const auto put = [&] (juce::uint32 value, int length) // deflate's order: least significant bit first
    {
        bits |= value << count;
        for (count += length; count >= 8; count -= 8, bits >>= 8)
            out.writeByte ((char) (bits & 0xff));
    };

    /** A canonical Huffman code of the given lengths, sent most significant bit first. */
    struct Code
    {
        std::vector<int> lengths;
        std::vector<juce::uint32> codes;

        explicit Code (std::vector<int> lengthsToUse) : lengths (std::move (lengthsToUse)), codes (lengths.size())
        {
            int counts[16] {};
            for (auto length : lengths)
                ++counts[length];
            counts[0] = 0;
            juce::uint32 next[16] {}, code = 0;
            for (int bitCount = 1; bitCount < 16; ++bitCount)
                next[bitCount] = code = (code + (juce::uint32) counts[bitCount - 1]) << 1;
            for (size_t symbol = 0; symbol < lengths.size(); ++symbol)
                if (lengths[symbol] > 0)
                    codes[symbol] = next[lengths[symbol]]++;
        }
    };
    const auto send = [&] (const Code& c, int symbol)
    {
        const auto length = c.lengths[(size_t) symbol];
        juce::uint32 reversed = 0;
        for (int i = 0; i < length; ++i)
            reversed |= ((c.codes[(size_t) symbol] >> i) & 1u) << (length - 1 - i);
        put (reversed, length);
    };

    // Literals and lengths: the copy of 258 (symbol 285) in one bit, the rest
    // in nine or ten, which fills the code as the decoder requires. One
    // distance, one byte back, in one bit.
    std::vector<int> literalLengths (286, 10);
    std::fill (literalLengths.begin(), literalLengths.begin() + 227, 9);
    literalLengths[285] = 1;
    const Code literals (literalLengths);
    // The lengths above are sent in a code of their own: 9, 10 and 1 in one, two and two bits.
    std::vector<int> lengthLengths (19, 0);
    lengthLengths[9] = 1;
    lengthLengths[10] = 2;
    lengthLengths[1] = 2;
    const Code lengthCode (lengthLengths);

    out.writeByte ((char) 0x78);
    out.writeByte ((char) 0x01);
    put (1, 1);          // the last block
    put (2, 2);          // its own codes
    put (286 - 257, 5);  // literal and length codes sent
    put (1 - 1, 5);      // distance codes sent
    put (18 - 4, 4);     // code length codes sent, in the order below up to the one for 1
    for (const auto symbol : { 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1 })
        put ((juce::uint32) lengthLengths[(size_t) symbol], 3);
    for (const auto length : literalLengths)
        send (lengthCode, length);
    send (lengthCode, 1); // the one distance code's length

    const auto literal = [&] (int byte) { send (literals, byte); };
    const auto copy = [&] (int length) // at distance 1
    {
        static constexpr int bases[] { 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                       35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258 };
        static constexpr int extras[] { 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                        3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0 };
        int index = 28;
        while (bases[index] > length)
            --index;
        send (literals, 257 + index);
        put ((juce::uint32) (length - bases[index]), extras[index]);
        put (0, 1); // distance code 0, whose code is the one bit 0
    };

    const juce::uint8 head[] { 1, colour.getRed(), colour.getGreen(), colour.getBlue(), 0 };
    const auto zeros = side * 3 - 4; // after the literal zero that ends the head
    juce::uint32 a = 1, b = 0;       // the Adler-32 of the rows

    for (int y = 0; y < side; ++y)
    {
        for (const auto byte : head)
        {
            literal (byte);
            a = (a + byte) % 65521;
            b = (b + a) % 65521;
        }
        for (int left = zeros; left > 0;)
        {
            const auto length = left > 260 ? 258 : (left > 258 ? left - 3 : left);
            if (length >= 3)
                copy (length);
            else
                for (int i = 0; i < length; ++i)
                    literal (0);
            left -= length;
        }
        b = (juce::uint32) ((b + (juce::uint64) a * (juce::uint64) zeros) % 65521);
    }

    literal (256); // end of block
    if (count > 0)
        put (0, 8 - count);
    out.writeIntBigEndian ((int) ((b << 16) | a));

    return pngOf ({ { "IHDR", headerOf ((juce::uint32) side, (juce::uint32) side, 8, 2) },
                    { "IDAT", out.getMemoryBlock() },
                    { "IEND", {} } });
}

/** Two decoded pictures of one size and format, alike to the byte. */
inline bool sameBytes (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < da.height; ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (da.width * da.pixelStride)) != 0)
            return false;
    return true;
}

} // namespace vxmtest
