// Skin pictures, as the editor opens them: the PNG checker, then libpng on
// the clean copy it makes.
//
// A byte changed anywhere in a PNG almost always breaks its chunk's checksum
// or its zlib stream, and the checker refuses it at the first look; left to
// plain mutations the fuzzer would hardly ever reach the decoder. So the
// mutator below also changes what the chunks mean and writes them whole again:
// bytes with every checksum made right, the image rows inflated, changed and
// deflated again, and new headers (colour type, depth, size, interlacing) with
// rows of the length they need. Plain mutations stay among them, so the
// refusals are fuzzed too.

#include "tests/common/PngFiles.h"
#include "tests/fuzz/FuzzTarget.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

extern "C" size_t LLVMFuzzerMutate (uint8_t* data, size_t size, size_t maxSize);

namespace
{
using Bytes = std::vector<uint8_t>;

struct Chunk
{
    std::string type;
    Bytes body;
};

juce::uint32 bigEndianAt (const uint8_t* p) { return juce::ByteOrder::bigEndianInt (p); }

void putBigEndian (uint8_t* p, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (uint8_t) (value >> (24 - 8 * i));
}

/** The whole chunks after the signature, up to the first that does not fit. */
std::vector<Chunk> chunksOf (const uint8_t* data, size_t size)
{
    std::vector<Chunk> chunks;
    for (size_t at = 8; size >= at + 12;)
    {
        const auto length = (size_t) bigEndianAt (data + at);
        if (length > size - at - 12)
            break;
        chunks.push_back ({ std::string (reinterpret_cast<const char*> (data + at + 4), 4),
                            Bytes (data + at + 8, data + at + 8 + length) });
        at += 12 + length;
    }
    return chunks;
}

/** Writes the chunks after a signature, each with its right checksum; 0 when they do not fit. */
size_t writeChunks (const std::vector<Chunk>& chunks, uint8_t* data, size_t maxSize)
{
    static const uint8_t signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    size_t needed = sizeof (signature);
    for (const auto& c : chunks)
        needed += 12 + c.body.size();
    if (needed > maxSize)
        return 0;

    std::memcpy (data, signature, sizeof (signature));
    size_t at = sizeof (signature);
    for (const auto& c : chunks)
    {
        putBigEndian (data + at, (juce::uint32) c.body.size());
        std::memcpy (data + at + 4, c.type.data(), 4);
        if (! c.body.empty())
            std::memcpy (data + at + 8, c.body.data(), c.body.size());
        putBigEndian (data + at + 8 + c.body.size(), vxmtest::pngCrc (data + at + 4, 4 + c.body.size()));
        at += 12 + c.body.size();
    }
    return at;
}

/** Makes the checksum of every whole chunk right, in place. */
void fixChecksums (uint8_t* data, size_t size)
{
    for (size_t at = 8; size >= at + 12;)
    {
        const auto length = (size_t) bigEndianAt (data + at);
        if (length > size - at - 12)
            break;
        putBigEndian (data + at + 8 + length, vxmtest::pngCrc (data + at + 4, 4 + length));
        at += 12 + length;
    }
}

Bytes inflatedRows (const std::vector<Chunk>& chunks)
{
    juce::MemoryOutputStream compressed;
    for (const auto& c : chunks)
        if (c.type == "IDAT")
            compressed.write (c.body.data(), c.body.size());

    juce::MemoryInputStream source (compressed.getData(), compressed.getDataSize(), false);
    juce::GZIPDecompressorInputStream inflater (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
    Bytes rows (1 << 16);
    rows.resize ((size_t) juce::jmax (0, inflater.read (rows.data(), (int) rows.size())));
    return rows;
}

/** The chunks with their image data replaced by the rows, deflated as one chunk
    where the first one was (before the end chunk if there was none). */
std::vector<Chunk> withRows (const std::vector<Chunk>& chunks, const Bytes& rows, int level)
{
    juce::MemoryOutputStream deflated;
    {
        juce::GZIPCompressorOutputStream deflater (deflated, level);
        deflater.write (rows.data(), rows.size());
    }
    const auto* bytes = static_cast<const uint8_t*> (deflated.getData());
    Chunk idat { "IDAT", Bytes (bytes, bytes + deflated.getDataSize()) };

    std::vector<Chunk> result;
    bool placed = false;
    for (const auto& c : chunks)
    {
        if (c.type == "IDAT" || (c.type == "IEND" && ! placed))
        {
            if (! placed)
                result.push_back (idat);
            placed = true;
            if (c.type == "IDAT")
                continue;
        }
        result.push_back (c);
    }
    if (! placed)
        result.push_back (idat);
    return result;
}

/** The bytes of the rows a header promises, filter bytes included, as the PNG format lays them out. */
size_t rowBytesOf (juce::uint32 width, juce::uint32 height, int bitsPerPixel, bool interlaced, std::vector<size_t>& rowStarts)
{
    struct Pass { juce::uint32 x0, y0, dx, dy; };
    const auto passes = interlaced ? std::vector<Pass> { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 },
                                                         { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } }
                                   : std::vector<Pass> { { 0, 0, 1, 1 } };
    size_t total = 0;

    for (const auto& p : passes)
    {
        const auto w = width > p.x0 ? (width - p.x0 + p.dx - 1) / p.dx : 0;
        const auto h = height > p.y0 ? (height - p.y0 + p.dy - 1) / p.dy : 0;
        for (juce::uint32 y = 0; w > 0 && y < h; ++y)
        {
            rowStarts.push_back (total);
            total += 1 + ((size_t) w * (size_t) bitsPerPixel + 7) / 8;
        }
    }
    return total;
}

/** A new header of a colour type and depth libpng reads, small sides, rows of
    exactly its length (the old rows, cut or grown) and a palette when it needs one. */
std::vector<Chunk> withNewHeader (std::vector<Chunk> chunks, std::minstd_rand& random)
{
    struct Kind { int colourType, channels; std::vector<int> depths; };
    static const Kind kinds[] { { 0, 1, { 1, 2, 4, 8, 16 } }, { 2, 3, { 8, 16 } }, { 3, 1, { 1, 2, 4, 8 } },
                                { 4, 2, { 8, 16 } }, { 6, 4, { 8, 16 } } };
    const auto& kind = kinds[random() % 5];
    const auto depth = kind.depths[random() % kind.depths.size()];
    const auto width = (juce::uint32) (1 + random() % 48), height = (juce::uint32) (1 + random() % 48);
    const auto interlaced = random() % 2 == 1;

    std::vector<size_t> rowStarts;
    auto rows = inflatedRows (chunks);
    const auto old = rows.size();
    rows.resize (rowBytesOf (width, height, kind.channels * depth, interlaced, rowStarts));
    for (auto i = old; i < rows.size(); ++i)
        rows[i] = (uint8_t) random();
    for (const auto start : rowStarts)
        rows[start] %= 5;

    const auto header = vxmtest::headerOf (width, height, depth, kind.colourType, interlaced ? 1 : 0);
    const auto* h = static_cast<const uint8_t*> (header.getData());
    chunks.erase (std::remove_if (chunks.begin(), chunks.end(), [] (const Chunk& c) { return c.type == "IHDR" || c.type == "PLTE"; }),
                  chunks.end());
    chunks.insert (chunks.begin(), Chunk { "IHDR", Bytes (h, h + header.getSize()) });

    if (kind.colourType == 3 || random() % 4 == 0)
    {
        Bytes palette (3 * (1 + random() % (kind.colourType == 3 ? (1u << depth) : 256u)));
        for (auto& b : palette)
            b = (uint8_t) random();
        chunks.insert (chunks.begin() + 1, Chunk { "PLTE", palette });
    }

    return withRows (chunks, rows, 9);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vxmfuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    vxmfuzz::fuzzSkinPicture (data, size);
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator (uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    std::minstd_rand random (seed);

    switch (random() % 8)
    {
        case 0: // bytes alone: broken checksums, the checker's refusals
            return LLVMFuzzerMutate (data, size, maxSize);

        case 1:
        case 2:
        case 3: // bytes, then every checksum right again: lengths, types, header fields
            size = LLVMFuzzerMutate (data, size, maxSize);
            fixChecksums (data, size);
            return size;

        default: break;
    }

    const auto chunks = chunksOf (data, size);
    std::vector<Chunk> changed;

    if (random() % 4 == 0)
    {
        changed = withNewHeader (chunks, random);
    }
    else
    {
        // The rows, changed as bytes (filter types, lengths, pixels).
        auto rows = inflatedRows (chunks);
        const auto used = rows.size();
        rows.resize (used * 2 + 64);
        rows.resize (LLVMFuzzerMutate (rows.data(), used, rows.size()));
        changed = withRows (chunks, rows, (int) (random() % 10));
    }

    if (const auto written = writeChunks (changed, data, maxSize); written > 0)
        return written;

    size = LLVMFuzzerMutate (data, size, maxSize);
    fixChecksums (data, size);
    return size;
}
