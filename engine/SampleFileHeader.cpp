#include "engine/SampleFileHeader.h"

#include "engine/SampleFileTypes.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <system_error>

namespace vxm
{
namespace
{
using juce::int64;
using juce::uint16;
using juce::uint32;
using juce::uint64;
using juce::uint8;

const juce::String damaged = "The file's format header is damaged.";
const juce::String unreadableSamples = "The file's sample format is not one that can be read.";
const juce::String claimsTooMuch = "The file claims more audio than it holds.";

/** Chunks walked before the format and the audio must both have turned up;
    real files carry a handful. */
constexpr int maxChunks = 10000;
const juce::String tooManyChunks = "The file has over " + juce::String (maxChunks) + " chunks before its audio, more than can be read.";

uint32 tag (const char* name)
{
    return juce::ByteOrder::littleEndianInt (name);
}

bool isOneOf (int value, std::initializer_list<int> allowed)
{
    return std::find (allowed.begin(), allowed.end(), value) != allowed.end();
}

/** Reads exactly `size` bytes at `position`; false when the stream ends first. */
bool readAt (juce::InputStream& input, int64 position, void* destination, int size)
{
    return input.setPosition (position) && input.read (destination, size) == size;
}

/** Four letters, digits or underscores, spaces only at the end, as every
    chunk id in use is ("fmt ", "_PMX"); what a misplaced walk lands on, part
    of an id and part of a size, rarely is. */
bool isChunkId (const uint8* id)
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

/** A chunk or compression id for a message, in quotes, with only what can be printed. */
juce::String quotedId (const uint8* id)
{
    return juce::String::fromUTF8 ((const char*) id, 4)
        .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _")
        .trim()
        .quoted();
}

/** What the header said, once checked: enough to write a plain header. */
struct Layout
{
    enum class Encoding { pcmLittleEndian, pcmBigEndian, floatLittleEndian, floatBigEndian };

    Encoding encoding = Encoding::pcmLittleEndian;
    int channels = 0;
    int bits = 0;
    uint32 sampleRate = 0;
    int64 dataStart = 0;
    int64 frames = 0;

    int64 bytesPerFrame() const { return (int64) channels * bits / 8; }
};

juce::String checkChannelsAndRate (int64 channels, double sampleRate)
{
    if (channels < 1 || channels > SampleFileHeader::maxChannels)
        return "The file has " + juce::String (channels) + " channels; at most "
               + juce::String (SampleFileHeader::maxChannels) + " can be played.";

    if (! (sampleRate >= SampleFileHeader::minSampleRate && sampleRate <= SampleFileHeader::maxSampleRate))
        return "The file's sample rate is out of range.";

    return {};
}

/** The audio the header claims, held to the bytes there are for it: from
    the start of the audio to the end of its chunk and of the file. */
juce::String checkClaim (Layout& layout, uint64 claimedFrames, uint64 chunkBytes, int64 fileSize)
{
    const auto frameBytes = (uint64) layout.bytesPerFrame();
    const auto inFile = layout.dataStart <= fileSize ? (uint64) (fileSize - layout.dataStart) : 0;

    if (claimedFrames > std::min (chunkBytes, inFile) / frameBytes)
        return claimsTooMuch;

    if (claimedFrames > (uint64) SampleFileHeader::maxFrames)
        return "The file is too long: at most " + juce::String (SampleFileHeader::maxFrames) + " frames can be loaded.";

    // A row of no frames would look loaded and play nothing.
    if (claimedFrames == 0)
        return "The file holds no audio: its audio chunk is empty.";

    layout.frames = (int64) claimedFrames;
    return {};
}

/** Why a chunk walk's findings are no sample to read, or empty with the audio's
    place set in `layout`: a format header and audio must both have been found,
    and the audio must hold what the header claims. A walk that stopped
    early, at a chunk that runs past the end of the file or at the most chunks
    walked, says why, since that, not a missing chunk, is what is wrong. */
juce::String completeLayout (std::optional<Layout>& layout, std::optional<uint64> dataStart, std::optional<uint64> dataSize,
                             uint64 claimedFrames, int64 fileSize, const juce::String& whyTheWalkStopped)
{
    if (whyTheWalkStopped.isNotEmpty() && (! layout.has_value() || ! dataStart.has_value()))
        return whyTheWalkStopped;

    if (! layout.has_value())
        return "The file has no format header.";

    if (! dataStart.has_value() || ! dataSize.has_value())
        return "The file holds no audio.";

    layout->dataStart = (int64) *dataStart;
    return checkClaim (*layout, claimedFrames, *dataSize, fileSize);
}

juce::String nameOfWavEncoding (uint16 format)
{
    switch (format)
    {
        case 0x0002: return "ADPCM";
        case 0x0006: return "A-law";
        case 0x0007: return "mu-law";
        case 0x0011: return "IMA ADPCM";
        case 0x0031: return "GSM";
        case 0x0055: return "MP3";
        default:     return "code " + juce::String (format);
    }
}

//==============================================================================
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
    ChunkWalk (juce::InputStream& source, uint64 firstChunk, uint64 formEnd, uint64 fileSize, bool bigEndianSizes)
        : input (source), position (firstChunk), end (formEnd), fileEnd (fileSize), bigEndian (bigEndianSizes)
    {
    }

    /** Reads the next chunk's header; false at the end of the form, or where
        the walk stops early. */
    bool next()
    {
        if (position + 8 > end)
            return false;

        if (chunks++ == maxChunks)
        {
            whyItStopped = tooManyChunks;
            return false;
        }

        // One read holds both places.
        uint8 bytes[9];
        const auto lookBack = afterOddChunk ? 1 : 0;
        if (! readAt (input, (int64) position - lookBack, bytes, 8 + lookBack))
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

    /** Moves past the chunk, of `length` bytes (which the caller may have
        settled otherwise than its header did); false when it runs past the
        end of the file. */
    bool stepPast()
    {
        if (length > fileEnd - body)
        {
            // A walk that went astray lands on bytes that name no chunk:
            // where it landed is what can be told.
            whyItStopped = "The file is damaged: "
                           + (isChunkId (id) ? "its " + quotedId (id) + " chunk"
                                             : "a chunk at byte " + juce::String (position))
                           + " runs past the end of the file.";
            return false;
        }

        position = body + length + (length & 1);
        afterOddChunk = (length & 1) != 0;
        return true;
    }

    // The chunk next() found.
    uint32 type = 0;
    uint64 length = 0;
    uint64 body = 0;

    juce::String whyItStopped;

private:
    juce::InputStream& input;
    uint64 position;
    const uint64 end, fileEnd;
    const bool bigEndian;
    uint8 id[4] = {};
    int chunks = 0;
    bool afterOddChunk = false;
};

//==============================================================================
/** WAV and RF64, walked once. */
std::optional<Layout> readWav (juce::InputStream& input, int64 fileSize, juce::String& problem)
{
    uint8 head[12];
    if (! readAt (input, 0, head, 12) || juce::ByteOrder::littleEndianInt (head + 8) != tag ("WAVE"))
    {
        problem = damaged;
        return {};
    }

    const auto isRf64 = juce::ByteOrder::littleEndianInt (head) == tag ("RF64");
    const auto fileEnd = (uint64) fileSize;
    uint64 riffSize = juce::ByteOrder::littleEndianInt (head + 4);
    uint64 rf64DataSize = 0;
    uint64 position = 12;

    if (isRf64)
    {
        // ds64 comes first and holds the sizes the 32-bit fields cannot.
        uint8 ds64[8 + 16];
        if (! readAt (input, 12, ds64, (int) sizeof (ds64)) || juce::ByteOrder::littleEndianInt (ds64) != tag ("ds64")
            || juce::ByteOrder::littleEndianInt (ds64 + 4) < 16)
        {
            problem = damaged;
            return {};
        }

        const uint64 length = juce::ByteOrder::littleEndianInt (ds64 + 4);
        riffSize = juce::ByteOrder::littleEndianInt64 (ds64 + 8);
        rf64DataSize = juce::ByteOrder::littleEndianInt64 (ds64 + 16);
        position = 20 + length + (length & 1);
    }

    // A recorder that never finished its file leaves the RIFF size at 0 or at
    // all ones; such a file is read to its end. RF64 keeps its size in ds64,
    // where an unfinished file leaves 0 as well.
    const auto sizeUnknown = riffSize == 0 || (! isRf64 && riffSize == 0xffffffffu);
    const auto end = sizeUnknown || riffSize > fileEnd - 8 ? fileEnd : 8 + riffSize;

    std::optional<Layout> layout;
    int64 blockAlign = 0;
    std::optional<uint64> dataStart, dataSize;
    ChunkWalk walk (input, position, end, fileEnd, false);

    while (! (layout.has_value() && dataStart.has_value()) && walk.next())
    {
        const auto type = walk.type;
        const auto body = walk.body;
        auto& length = walk.length;

        if (type == tag ("fmt ") && ! layout.has_value())
        {
            uint8 fmt[40] = {};
            if (length < 16 || ! readAt (input, (int64) body, fmt, (int) std::min<uint64> (length, sizeof (fmt))))
            {
                problem = damaged;
                return {};
            }

            auto format = juce::ByteOrder::littleEndianShort (fmt);
            const auto channels = (int) juce::ByteOrder::littleEndianShort (fmt + 2);
            const auto rate = juce::ByteOrder::littleEndianInt (fmt + 4);
            const auto byteRate = juce::ByteOrder::littleEndianInt (fmt + 8);
            const auto align = (int) juce::ByteOrder::littleEndianShort (fmt + 12);
            const auto bits = (int) juce::ByteOrder::littleEndianShort (fmt + 14);

            if (format == 0xfffe)
            {
                if (length < 40)
                {
                    problem = damaged;
                    return {};
                }

                format = (uint16) juce::ByteOrder::littleEndianInt (fmt + 24);
            }

            if (format != 1 && format != 3)
            {
                problem = "The file's audio is encoded as " + nameOfWavEncoding (format) + ", which cannot be read.";
                return {};
            }

            if (auto why = checkChannelsAndRate (channels, (double) rate); why.isNotEmpty())
            {
                problem = why;
                return {};
            }

            if (format == 3 && bits == 64)
            {
                problem = "The file holds 64-bit floating-point audio, which cannot be read; 32-bit can.";
                return {};
            }

            if (! (format == 1 ? isOneOf (bits, { 8, 16, 24, 32 }) : bits == 32))
            {
                problem = unreadableSamples;
                return {};
            }

            if (align != channels * bits / 8 || (int64) byteRate != (int64) align * rate)
            {
                problem = damaged;
                return {};
            }

            Layout read;
            read.encoding = format == 3 ? Layout::Encoding::floatLittleEndian : Layout::Encoding::pcmLittleEndian;
            read.channels = channels;
            read.bits = bits;
            read.sampleRate = rate;
            layout = read;
            blockAlign = align;
        }
        else if (type == tag ("data") && ! dataStart.has_value())
        {
            // A recorder streaming its file leaves the size at all ones, and a
            // file cut short keeps the size it was meant to have: the audio
            // runs to the end of the file, in whole frames.
            if (length == 0xffffffffu)
                length = isRf64 ? rf64DataSize : fileEnd - body;

            length = std::min (length, fileEnd - body);
            dataStart = body;
            dataSize = length;
        }

        if (! walk.stepPast())
            break;
    }

    const auto claimedFrames = layout.has_value() && dataSize.has_value() ? *dataSize / (uint64) blockAlign : 0;
    problem = completeLayout (layout, dataStart, dataSize, claimedFrames, fileSize, walk.whyItStopped);
    return problem.isEmpty() ? layout : std::nullopt;
}

//==============================================================================
/** The rate an 80-bit extended float gives, or 0 for one that is no rate. */
double extendedFloatValue (const uint8* bytes)
{
    const auto exponent = (int) (juce::ByteOrder::bigEndianShort (bytes) & 0x7fff);
    const auto mantissa = juce::ByteOrder::bigEndianInt64 (bytes + 2);

    if ((bytes[0] & 0x80) != 0 || exponent == 0 || exponent == 0x7fff)
        return 0.0;

    return std::ldexp ((double) mantissa, exponent - 16383 - 63);
}

/** AIFF and AIFF-C, walked once. */
std::optional<Layout> readAiff (juce::InputStream& input, int64 fileSize, juce::String& problem)
{
    uint8 head[12];
    const auto formType = readAt (input, 0, head, 12) ? juce::ByteOrder::littleEndianInt (head + 8) : 0;

    if (formType != tag ("AIFF") && formType != tag ("AIFC"))
    {
        problem = damaged;
        return {};
    }

    const auto fileEnd = (uint64) fileSize;
    const uint64 formSize = juce::ByteOrder::bigEndianInt (head + 4);
    const auto end = formSize > fileEnd - 8 ? fileEnd : 8 + formSize;

    std::optional<Layout> layout;
    uint64 claimedFrames = 0;
    std::optional<uint64> dataStart, dataSize;
    ChunkWalk walk (input, 12, end, fileEnd, true);

    while (! (layout.has_value() && dataStart.has_value()) && walk.next())
    {
        const auto type = walk.type;
        const auto body = walk.body;
        const auto length = walk.length;

        if (type == tag ("COMM") && ! layout.has_value())
        {
            uint8 comm[22] = {};
            if (length < 18 || ! readAt (input, (int64) body, comm, (int) std::min<uint64> (length, sizeof (comm))))
            {
                problem = damaged;
                return {};
            }

            const auto channels = (int) juce::ByteOrder::bigEndianShort (comm);
            const auto bits = (int) juce::ByteOrder::bigEndianShort (comm + 6);
            const auto rate = extendedFloatValue (comm + 8);
            claimedFrames = juce::ByteOrder::bigEndianInt (comm + 2);

            if (auto why = checkChannelsAndRate (channels, rate); why.isNotEmpty())
            {
                problem = why;
                return {};
            }

            // Plain AIFF, and AIFF-C's uncompressed kinds; the rest are named.
            auto encoding = Layout::Encoding::pcmBigEndian;
            if (formType == tag ("AIFC") && length >= 22)
            {
                const auto compression = juce::ByteOrder::littleEndianInt (comm + 18);

                if (compression == tag ("sowt"))
                    encoding = Layout::Encoding::pcmLittleEndian;
                else if (compression == tag ("fl32") || compression == tag ("FL32"))
                    encoding = Layout::Encoding::floatBigEndian;
                else if (compression == tag ("fl64") || compression == tag ("FL64"))
                    problem = "The file holds 64-bit floating-point audio, which cannot be read; 32-bit can.";
                else if (compression != tag ("NONE") && compression != tag ("twos"))
                    problem = "The file's audio is encoded as " + quotedId (comm + 18) + ", which cannot be read.";

                if (problem.isNotEmpty())
                    return {};
            }

            const auto isFloat = encoding == Layout::Encoding::floatBigEndian;
            if (! (isFloat ? bits == 32 : isOneOf (bits, { 8, 16, 24, 32 })))
            {
                problem = unreadableSamples;
                return {};
            }

            Layout read;
            read.encoding = encoding;
            read.channels = channels;
            read.bits = bits;
            read.sampleRate = (uint32) std::lround (rate);
            layout = read;
        }
        else if (type == tag ("SSND") && ! dataStart.has_value())
        {
            uint8 offset[4];
            if (length < 8 || ! readAt (input, (int64) body, offset, 4))
            {
                problem = damaged;
                return {};
            }

            const uint64 skip = juce::ByteOrder::bigEndianInt (offset);
            if (skip > length - 8)
            {
                problem = damaged;
                return {};
            }

            dataStart = body + 8 + skip;
            dataSize = length - 8 - skip;
        }

        if (! walk.stepPast())
            break;
    }

    problem = completeLayout (layout, dataStart, dataSize, claimedFrames, fileSize, walk.whyItStopped);

    // The plain header's sizes are signed 32-bit, as JUCE's reader reads them.
    if (problem.isEmpty() && layout->frames * layout->bytesPerFrame() > std::numeric_limits<juce::int32>::max() - 64)
        problem = "The file is too long: AIFF audio over 2 GB cannot be loaded.";

    return problem.isEmpty() ? layout : std::nullopt;
}

//==============================================================================
/** Where a FLAC stream's "fLaC" marker is, past the ID3v2 tags some taggers put
    first and the decoder skips by their stated size; -1 when it is not there. */
int64 flacMarkerPosition (juce::InputStream& input)
{
    int64 position = 0;

    for (int tags = 0; tags < maxChunks; ++tags)
    {
        uint8 head[10];
        if (! readAt (input, position, head, 4))
            return -1;

        if (juce::ByteOrder::littleEndianInt (head) == tag ("fLaC"))
            return position;

        if (head[0] != 'I' || head[1] != 'D' || head[2] != '3' || ! readAt (input, position, head, 10))
            return -1;

        int64 size = 0;
        for (int i = 6; i < 10; ++i)
            size = (size << 7) | (head[i] & 0x7f);

        position += 10 + size;
    }

    return -1;
}

/** FLAC's 24-bit lengths are unsigned; JUCE's own reading extends the sign. */
uint32 unsigned24Bit (const uint8* bytes)
{
    return (uint32) bytes[0] << 16 | (uint32) bytes[1] << 8 | bytes[2];
}

juce::String nameOfFlacBlock (int type)
{
    switch (type)
    {
        case 0:  return "stream information";
        case 1:  return "padding";
        case 2:  return "application";
        case 3:  return "seek table";
        case 4:  return "comment";
        case 5:  return "cue sheet";
        case 6:  return "picture";
        default: return "metadata";
    }
}

/** Why a FLAC stream can give no audio, its metadata blocks walked as the
    decoder walks them: each skipped by its stated length, up to the one
    marked last, with the audio frames after it. A block that runs past the
    end of the file leaves the decoder nothing to decode; JUCE's reader then
    reports the length STREAMINFO gave and reads silence. Empty when the
    audio is where it should be, and for a stream with no marker where one
    belongs, which is left to the decoder to refuse. */
juce::String checkFlacStream (juce::InputStream& input, int64 fileSize)
{
    auto position = flacMarkerPosition (input);

    if (position < 0)
        return {};

    position += 4;

    for (int blocks = 0;; ++blocks)
    {
        if (blocks == maxChunks)
            return "The file has over " + juce::String (maxChunks) + " metadata blocks, more than can be read.";

        uint8 header[4];
        if (! readAt (input, position, header, 4))
            return damaged;

        const auto type = header[0] & 0x7f;
        const auto length = (int64) unsigned24Bit (header + 1);
        const auto body = position + 4;

        if (length > fileSize - body)
            return "The file is damaged: its " + nameOfFlacBlock (type) + " block runs past the end of the file.";

        uint8 blockSizes[4];
        if (type == 0 && length >= 4 && readAt (input, body, blockSizes, 4))
        {
            const auto smallest = (int) juce::ByteOrder::bigEndianShort (blockSizes);
            const auto largest = (int) juce::ByteOrder::bigEndianShort (blockSizes + 2);

            if (smallest > largest)
                return "The file's format header is damaged: its smallest block (" + juce::String (smallest)
                       + " frames) is larger than its largest (" + juce::String (largest) + ").";
        }

        position = body + length;

        if ((header[0] & 0x80) != 0)
            break;
    }

    if (position >= fileSize)
        return "The file holds no audio: it ends after its header.";

    return {};
}

//==============================================================================
/** The header JUCE's reader is given in place of the file's own: RF64 for
    little-endian audio, so no size can overflow, AIFF-C for big-endian. */
juce::MemoryBlock plainHeader (const Layout& layout)
{
    juce::MemoryOutputStream out;
    const auto dataBytes = layout.frames * layout.bytesPerFrame();
    const auto isFloat = layout.encoding == Layout::Encoding::floatLittleEndian
                         || layout.encoding == Layout::Encoding::floatBigEndian;

    if (layout.encoding == Layout::Encoding::pcmLittleEndian || layout.encoding == Layout::Encoding::floatLittleEndian)
    {
        constexpr int64 headerBytes = 12 + 36 + 24 + 8;
        out.write ("RF64", 4);
        out.writeInt (-1);
        out.write ("WAVE", 4);
        out.write ("ds64", 4);
        out.writeInt (28);
        out.writeInt64 (headerBytes - 8 + dataBytes);
        out.writeInt64 (dataBytes);
        out.writeInt64 (layout.frames);
        out.writeInt (0);
        out.write ("fmt ", 4);
        out.writeInt (16);
        out.writeShort ((short) (isFloat ? 3 : 1));
        out.writeShort ((short) layout.channels);
        out.writeInt ((int) layout.sampleRate);
        out.writeInt ((int) (layout.sampleRate * (uint32) layout.bytesPerFrame()));
        out.writeShort ((short) layout.bytesPerFrame());
        out.writeShort ((short) layout.bits);
        out.write ("data", 4);
        out.writeInt (-1);
        jassert (out.getPosition() == headerBytes);
    }
    else
    {
        // The rate as an 80-bit float: a whole number of hertz, exactly.
        const auto rate = (uint64) layout.sampleRate;
        int highestBit = 63;
        while (((rate >> highestBit) & 1) == 0)
            --highestBit;

        out.write ("FORM", 4);
        out.writeIntBigEndian ((int) (4 + 8 + 22 + 16 + dataBytes));
        out.write ("AIFC", 4);
        out.write ("COMM", 4);
        out.writeIntBigEndian (22);
        out.writeShortBigEndian ((short) layout.channels);
        out.writeIntBigEndian ((int) layout.frames);
        out.writeShortBigEndian ((short) layout.bits);
        out.writeShortBigEndian ((short) (16383 + highestBit));
        out.writeInt64BigEndian ((juce::int64) (rate << (63 - highestBit)));
        out.write (isFloat ? "fl32" : "NONE", 4);
        out.write ("SSND", 4);
        out.writeIntBigEndian ((int) (8 + dataBytes));
        out.writeIntBigEndian (0);
        out.writeIntBigEndian (0);
    }

    return out.getMemoryBlock();
}

/** A stream of a length set when it is made, read piece by piece from
    wherever its bytes are. Positions are held inside it as a memory stream
    holds them, so the header checks and the readers see a file's bytes the
    same way whichever stream they are given (the fuzz target's or a file's). */
class FixedLengthStream : public juce::InputStream
{
public:
    int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    int64 getPosition() override { return position; }

    bool setPosition (int64 newPosition) override
    {
        position = juce::jlimit ((int64) 0, length, newPosition);
        return true;
    }

    int read (void* destination, int maxBytes) override
    {
        auto* out = static_cast<char*> (destination);
        int done = 0;

        while (done < maxBytes && position < length)
        {
            const auto got = readPiece (out + done, position, (int) std::min<int64> (maxBytes - done, length - position));

            if (got <= 0)
                break;

            done += got;
            position += got;
        }

        return done;
    }

protected:
    /** Reads at most `size` bytes from `at`, which lies inside the stream, as
        far as the piece holding it goes; 0 or less when none can be read. */
    virtual int readPiece (char* destination, int64 at, int size) = 0;

    int64 length = 0;

private:
    int64 position = 0;
};

/** The plain header, then the checked audio bytes of the file, nothing else. */
class CheckedAudioStream final : public FixedLengthStream
{
public:
    CheckedAudioStream (std::unique_ptr<juce::InputStream> source, const Layout& layout)
        : file (std::move (source)), header (plainHeader (layout)), dataStart (layout.dataStart)
    {
        length = (int64) header.getSize() + layout.frames * layout.bytesPerFrame();
    }

private:
    int readPiece (char* destination, int64 at, int size) override
    {
        const auto headerSize = (int64) header.getSize();

        if (at >= headerSize)
            return file->setPosition (dataStart + at - headerSize) ? file->read (destination, size) : 0;

        const auto fromHeader = (int) std::min<int64> (size, headerSize - at);
        std::memcpy (destination, juce::addBytesToPointer (header.getData(), at), (size_t) fromHeader);
        return fromHeader;
    }

    std::unique_ptr<juce::InputStream> file;
    const juce::MemoryBlock header;
    const int64 dataStart;
};

//==============================================================================
/** Why a path of this kind is no sample file; empty for a regular file. */
juce::String whyNotARegularFile (mode_t mode)
{
    if (S_ISREG (mode))
        return {};

    if (S_ISDIR (mode))
        return "The path is a folder, not a file.";

    const auto* kind = S_ISFIFO (mode) ? ": it is a named pipe."
                       : S_ISSOCK (mode) ? ": it is a socket."
                       : S_ISCHR (mode) || S_ISBLK (mode) ? ": it is a device."
                                                           : ".";
    return juce::String ("The path is not a regular file") + kind;
}

/** Why the file could not be looked at or opened, from the system's error. */
juce::String whyNotOpened (int error)
{
    switch (error)
    {
        case ENOENT:
        case ENOTDIR:
            return "The file cannot be found.";
        case ELOOP:
            return "The file could not be opened: too many levels of symbolic links.";
        case EACCES:
        case EPERM:
            return "The file could not be opened: permission denied.";
        default:
        {
            const auto reason = juce::String (std::generic_category().message (error));
            return "The file could not be opened: " + reason.substring (0, 1).toLowerCase() + reason.substring (1) + ".";
        }
    }
}

/** A regular file, read by position through its own descriptor, of the
    length it had when it was opened: what grows later is not read, and what
    is cut off reads as the end. */
class RegularFileStream final : public FixedLengthStream
{
public:
    /** The file, or nullptr with the reason in `problem`. Only a regular file
        is opened, and it is opened without blocking: a pipe would hold this
        thread until something wrote to it, and reading a device never ends.
        Its kind is checked before it is opened, since opening some devices
        does something, and the opened descriptor again, so a file swapped
        for a pipe in between is still refused. */
    static std::unique_ptr<juce::InputStream> open (const juce::File& file, juce::String& problem)
    {
        const auto path = file.getFullPathName();
        struct stat info;

        if (::stat (path.toRawUTF8(), &info) != 0)
        {
            problem = whyNotOpened (errno);
            return {};
        }

        if (problem = whyNotARegularFile (info.st_mode); problem.isNotEmpty())
            return {};

        const auto descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

        if (descriptor < 0)
        {
            problem = whyNotOpened (errno);
            return {};
        }

        std::unique_ptr<RegularFileStream> stream (new RegularFileStream (descriptor));

        if (::fstat (descriptor, &info) != 0)
            problem = whyNotOpened (errno);
        else
            problem = whyNotARegularFile (info.st_mode);

        if (problem.isNotEmpty())
            return {};

        // Read as any file is: some network and user-space file systems
        // answer a read "try again" rather than wait, when asked not to.
        ::fcntl (descriptor, F_SETFL, ::fcntl (descriptor, F_GETFL) & ~O_NONBLOCK);

        stream->length = std::max<int64> (0, (int64) info.st_size);
        return stream;
    }

    ~RegularFileStream() override { ::close (descriptor); }

private:
    explicit RegularFileStream (int openDescriptor) : descriptor (openDescriptor) {}

    int readPiece (char* destination, int64 at, int size) override
    {
        for (;;)
        {
            const auto got = ::pread (descriptor, destination, (size_t) size, (off_t) at);

            if (got >= 0 || errno != EINTR)
                return (int) got;
        }
    }

    const int descriptor;
};

std::unique_ptr<juce::AudioFormatReader> readerFor (juce::AudioFormat& format, std::unique_ptr<juce::InputStream> stream)
{
    // On success the reader owns the stream; on failure it is still ours.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.get(), false));
    if (reader != nullptr)
        stream.release();
    return reader;
}

//==============================================================================
/** Bytes of a FLAC stream's audio read, at most, to find a frame that
    decodes: twice the largest frame (65535 frames of eight 32-bit channels,
    stored as they are). */
constexpr int64 flacProbeBytes = int64 { 4 } << 20;

const juce::String changesFormat = "The file's audio changes its format partway through.";

/** The frames of a FLAC stream as JUCE's reader will be handed them, decoded
    by libFLAC, the decoder behind that reader, from the start of the audio up
    to the length the reader reports.

    That reader hands out silence for whatever the decoder could not decode,
    and libFLAC itself hands out a frame whose checksum fails as silence, so
    a stream whose frames are all damaged would load as silence with no
    word: one frame must decode whole, its checksum right, within
    `flacProbeBytes` of the audio (bytes the decoder skips to find a frame,
    and headers it refuses, are no matter: it finds the next).

    The reader also takes every frame to have the channels, bit depth and
    rate STREAMINFO gave it. A frame of fewer channels leaves it reading
    pointers the decoder never set (a crash), one of another depth is scaled
    as the wrong one (a 24-bit frame read as 16-bit is 48 dB too loud), one
    of another rate plays at the wrong pitch: each frame is held to what the
    reader reports. */
class FlacFrameWalk
{
public:
    /** Why the reader's frames are not what it will play; empty when they are. */
    static juce::String check (juce::InputStream& input, const juce::AudioFormatReader& reader)
    {
        FlacFrameWalk walk (input, reader);
        walk.decodeAsTheReaderWill();

        if (walk.shapeChanged)
            return changesFormat;

        return walk.decodedWhole ? juce::String() : "The file's audio could not be decoded.";
    }

private:
    FlacFrameWalk (juce::InputStream& source, const juce::AudioFormatReader& reader)
        : input (source), channels (reader.numChannels), bits (reader.bitsPerSample), rate (reader.sampleRate),
          framesToRead (reader.lengthInSamples)
    {
    }

    void decodeAsTheReaderWill()
    {
        auto* decoder = FLAC__stream_decoder_new();

        // Unable to tell (no memory for a decoder): JUCE's reader decides.
        if (decoder == nullptr)
        {
            decodedWhole = true;
            return;
        }

        if (FLAC__stream_decoder_init_stream (decoder, read, nullptr, nullptr, nullptr, nullptr, write, nullptr, error, this)
            == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        {
            FLAC__stream_decoder_process_until_end_of_metadata (decoder);
            readLimit = bytesRead + flacProbeBytes;

            // Each call decodes one frame, or searches to the next sync code;
            // the end of the stream, of the bytes allowed, or of the frames
            // the reader reads ends the walk.
            while (! shapeChanged && framesHandedOut < framesToRead)
            {
                const auto state = FLAC__stream_decoder_get_state (decoder);

                if ((state != FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC && state != FLAC__STREAM_DECODER_READ_FRAME)
                    || ! FLAC__stream_decoder_process_single (decoder))
                    break;
            }
        }

        FLAC__stream_decoder_delete (decoder);
    }

    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        auto& walk = *static_cast<FlacFrameWalk*> (client);

        if (walk.bytesRead >= walk.readLimit)
        {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }

        const auto wanted = (int) std::min<int64> ((int64) *bytes, std::min<int64> (walk.readLimit - walk.bytesRead, 1 << 16));
        const auto got = std::max (0, walk.input.read (buffer, wanted));
        walk.bytesRead += got;
        *bytes = (size_t) got;
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[],
                                                 void* client)
    {
        auto& walk = *static_cast<FlacFrameWalk*> (client);
        const auto& header = frame->header;

        if (header.channels != walk.channels || header.bits_per_sample != walk.bits || header.sample_rate != walk.rate)
        {
            walk.shapeChanged = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        if (! walk.checksumFailed && header.blocksize > 0 && ! walk.decodedWhole)
        {
            // Found: the rest of the stream is walked for its shapes alone.
            walk.decodedWhole = true;
            walk.readLimit = std::numeric_limits<int64>::max();
        }

        walk.checksumFailed = false;
        walk.framesHandedOut += header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // Told just before the frame it concerns is handed out as silence.
    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client)
    {
        if (status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH)
            static_cast<FlacFrameWalk*> (client)->checksumFailed = true;
    }

    juce::InputStream& input;
    const uint32 channels, bits;
    const double rate;
    const int64 framesToRead;
    int64 framesHandedOut = 0;
    int64 bytesRead = 0;
    int64 readLimit = std::numeric_limits<int64>::max();
    bool checksumFailed = false;
    bool decodedWhole = false;
    bool shapeChanged = false;
};

/** The extension JUCE's format manager finds a decoder's format by; empty
    for a type that has no decoder. */
const char* decoderExtension (SampleFileTypes::Decoder decoder)
{
    switch (decoder)
    {
        case SampleFileTypes::Decoder::wav: return ".wav";
        case SampleFileTypes::Decoder::aiff: return ".aiff";
        case SampleFileTypes::Decoder::flac: return ".flac";
        case SampleFileTypes::Decoder::oggVorbis: return ".ogg";
        case SampleFileTypes::Decoder::none: return "";
    }

    return "";
}

//==============================================================================
/** "2 channels", "1 channel". */
juce::String channelCount (int channels)
{
    return juce::String (channels) + (channels == 1 ? " channel" : " channels");
}

/** Why the links of a chained Ogg Vorbis stream (streams joined end to end,
    as some tools save them) cannot be played as one sample; empty when they
    can. vorbisfile, the decoder behind JUCE's reader, opens the stream here
    as the reader opened it and finds the same links; the reader reports the
    first link's channels and rate and takes every link to have them, so a
    link of fewer channels leaves it reading pointers that were never set (a
    crash), one of more loses what the first did not have, and one of
    another rate plays at the wrong pitch. */
juce::String checkOggLinks (juce::InputStream& input, const juce::AudioFormatReader& reader)
{
    ov_callbacks callbacks {};
    callbacks.read_func = [] (void* destination, size_t size, size_t count, void* source) -> size_t
    {
        return (size_t) std::max (0, static_cast<juce::InputStream*> (source)->read (destination, (int) (size * count))) / size;
    };
    callbacks.seek_func = [] (void* source, ogg_int64_t offset, int whence) -> int
    {
        auto& stream = *static_cast<juce::InputStream*> (source);
        offset += whence == SEEK_CUR ? stream.getPosition() : whence == SEEK_END ? stream.getTotalLength() : 0;
        stream.setPosition (offset);
        return 0;
    };
    callbacks.tell_func = [] (void* source) -> long { return (long) static_cast<juce::InputStream*> (source)->getPosition(); };

    OggVorbis_File file;
    input.setPosition (0);

    // Unable to tell (the reader opened it, so no memory): JUCE's reader decides.
    if (ov_open_callbacks (&input, &file, nullptr, 0, callbacks) != 0)
        return {};

    const auto first = (int) reader.numChannels;
    const auto firstRate = (long) reader.sampleRate;
    juce::String why;

    for (int link = 0; link < ov_streams (&file) && why.isEmpty(); ++link)
    {
        const auto* info = ov_info (&file, link);

        if (info == nullptr || (info->channels == first && info->rate == firstRate))
            continue;

        const auto otherChannels = info->channels != first;
        const auto otherRate = info->rate != firstRate;
        const auto describe = [&] (int channels, long rate)
        {
            return (otherChannels ? "of " + channelCount (channels) : juce::String())
                   + (otherChannels && otherRate ? " " : "") + (otherRate ? "at " + juce::String (rate) + " Hz" : juce::String());
        };

        why = "The file joins Ogg Vorbis streams " + describe (first, firstRate) + " and " + describe (info->channels, info->rate)
              + "; re-save it as a single stream to load it.";
    }

    ov_clear (&file);
    return why;
}

/** Runs `check` on the reader's own stream from its start, and leaves the
    stream where the reader's decoder had it. */
juce::String checkOnTheReadersStream (juce::AudioFormatReader& reader,
                                      const std::function<juce::String (juce::InputStream&, const juce::AudioFormatReader&)>& check)
{
    auto& stream = *reader.input;
    const auto readerPosition = stream.getPosition();
    stream.setPosition (0);
    auto why = check (stream, reader);
    stream.setPosition (readerPosition);
    return why;
}

} // namespace

//==============================================================================
juce::int64 SampleFileHeader::mostFramesOfFlac (juce::InputStream& input)
{
    // STREAMINFO, when it comes first as it should: its largest block and
    // smallest frame. A frame is at least ten bytes (header, one constant
    // subframe, checksum) and carries at most 65535 frames of audio.
    int64 largestBlock = 65535, smallestFrame = 10;
    uint8 info[8 + 34];

    const auto marker = flacMarkerPosition (input);

    if (marker >= 0 && readAt (input, marker, info, (int) sizeof (info)) && (info[4] & 0x7f) == 0)
    {
        const auto block = (int64) juce::ByteOrder::bigEndianShort (info + 10);
        const auto frame = (int64) unsigned24Bit (info + 12);

        if (block >= 16)
            largestBlock = block;

        smallestFrame = std::max (smallestFrame, frame);
    }

    return (input.getTotalLength() / smallestFrame + 1) * largestBlock;
}

juce::int64 SampleFileHeader::mostFramesOfOggVorbis (juce::int64 streamBytes)
{
    return (std::max<int64> (streamBytes, 0) + 1) * 4096;
}

std::unique_ptr<juce::AudioFormatReader> SampleFileHeader::openReader (const juce::File& file,
                                                                       juce::AudioFormatManager& formats,
                                                                       juce::String& problem)
{
    auto input = RegularFileStream::open (file, problem);

    if (input == nullptr)
        return {};

    // The extension names the decoder in any case, and AIFF-C is read as the
    // AIFF it extends; JUCE's own table knows neither ".aifc" nor MP3's absence.
    juce::AudioFormat* format = nullptr;
    if (const auto* type = SampleFileTypes::typeOf (file.getFileName()))
        format = formats.findFormatForFileExtension (decoderExtension (type->decoder));

    if (format == nullptr)
    {
        problem = "Only WAV, AIFF, FLAC and Ogg Vorbis files can be read.";
        return {};
    }

    return openReader (std::move (input), *format, problem);
}

std::unique_ptr<juce::AudioFormatReader> SampleFileHeader::openReader (std::unique_ptr<juce::InputStream> input,
                                                                       juce::AudioFormat& format,
                                                                       juce::String& problem)
{
    problem.clear();
    const auto fileSize = input->getTotalLength();
    uint8 magic[4] = {};
    readAt (*input, 0, magic, 4);
    const auto kind = juce::ByteOrder::littleEndianInt (magic);
    const auto isWav = dynamic_cast<juce::WavAudioFormat*> (&format) != nullptr;
    const auto isAiff = dynamic_cast<juce::AiffAudioFormat*> (&format) != nullptr;

    if (isWav || isAiff)
    {
        if (isWav ? (kind != tag ("RIFF") && kind != tag ("RF64")) : kind != tag ("FORM"))
        {
            problem = juce::String ("The file is damaged, or not ") + (isWav ? "a WAV" : "an AIFF") + " file.";
            return {};
        }

        const auto layout = isWav ? readWav (*input, fileSize, problem) : readAiff (*input, fileSize, problem);

        if (! layout.has_value())
            return {};

        auto stream = std::make_unique<CheckedAudioStream> (std::move (input), *layout);
        const auto littleEndian = layout->encoding == Layout::Encoding::pcmLittleEndian
                                  || layout->encoding == Layout::Encoding::floatLittleEndian;

        std::unique_ptr<juce::AudioFormatReader> reader;
        if (littleEndian)
        {
            juce::WavAudioFormat wav;
            reader = readerFor (wav, std::move (stream));
        }
        else
        {
            juce::AiffAudioFormat aiff;
            reader = readerFor (aiff, std::move (stream));
        }

        // The header was written for it; a refusal here is our own fault.
        jassert (reader != nullptr && reader->lengthInSamples == layout->frames);

        if (reader == nullptr)
            problem = damaged;

        return reader;
    }

    // FLAC and Ogg Vorbis: what the reader reports is held to what the
    // stream can carry before the cache takes any memory for it.
    const auto isFlac = dynamic_cast<juce::FlacAudioFormat*> (&format) != nullptr;

    if (isFlac)
    {
        problem = checkFlacStream (*input, fileSize);

        if (problem.isNotEmpty())
            return {};
    }

    const auto mostFrames = isFlac ? mostFramesOfFlac (*input) : mostFramesOfOggVorbis (fileSize);
    input->setPosition (0);

    auto reader = readerFor (format, std::move (input));

    if (reader == nullptr)
    {
        problem = "The file is damaged, or not the " + format.getFormatName() + " its name says.";
        return {};
    }

    if (auto why = checkChannelsAndRate (reader->numChannels, reader->sampleRate); why.isNotEmpty())
    {
        problem = why;
        return {};
    }

    if (reader->lengthInSamples < 0 || reader->lengthInSamples > mostFrames)
    {
        problem = claimsTooMuch;
        return {};
    }

    if (reader->lengthInSamples > maxFrames)
    {
        problem = "The file is too long: at most " + juce::String (maxFrames) + " frames can be loaded.";
        return {};
    }

    // A row of no frames would look loaded and play nothing. An Ogg stream
    // cut inside its first audio page reports none, as does a FLAC stream
    // with no length whose frames the reader could not decode.
    if (reader->lengthInSamples == 0)
    {
        problem = isFlac ? "The file holds no audio that can be decoded."
                         : "The file holds no complete audio: it is cut short, or empty.";
        return {};
    }

    // FLAC frames and Ogg links, as the reader will read them.
    if (auto why = checkOnTheReadersStream (*reader, isFlac ? FlacFrameWalk::check : checkOggLinks); why.isNotEmpty())
    {
        problem = why;
        return {};
    }

    return reader;
}

} // namespace vxm
