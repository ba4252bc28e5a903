/*
 * Walks an AIFF or AIFF-C file's chunks until it has both the sample format from COMM and the
 * audio's position from SSND, in whichever order they come. The walk yields each chunk's bounds,
 * and readAiffCommon turns COMM into a PcmLayout. PcmLayout::complete then combines the format,
 * the audio's bounds and the claimed frame count. A failure at any stage returns nothing and
 * leaves its reason in the caller's string.
 */
#include "engine/samplefiles/AiffFileHeader.h"

#include "engine/samplefiles/ChunkWalk.h"
#include "engine/samplefiles/FileBytes.h"
#include "engine/samplefiles/SampleFileHeader.h"

#include <cmath>
#include <limits>

namespace vxm
{
namespace
{
/** The rate an 80-bit extended float gives, or 0 for one that is no rate. */
double extendedFloatValue (const juce::uint8* bytes)
{
    // The mask drops the sign bit, which shares these two bytes with the exponent and is tested
    // separately below.
    const auto exponent = (int) (juce::ByteOrder::bigEndianShort (bytes) & 0x7fff);
    const auto mantissa = juce::ByteOrder::bigEndianInt64 (bytes + 2);

    if ((bytes[0] & 0x80) != 0 || exponent == 0 || exponent == 0x7fff)
        return 0.0;

    // The mantissa is read as a whole number with its leading 1 in bit 63, hence the extra 63
    // beside the exponent's bias of 16383. For 44100 Hz the exponent is 16398 and the mantissa
    // 44100 * 2^48, so the scale is 2^-48.
    return std::ldexp ((double) mantissa, exponent - 16383 - 63);
}

/** The COMM chunk's layout and the frames it claims, or nothing with why in `problem`. */
std::optional<PcmLayout> readAiffCommon (juce::InputStream& input, bool isAiffC, juce::uint64 body, juce::uint64 length,
                                         juce::uint64& claimedFrames, juce::String& problem)
{
    // 18 bytes hold the fields both forms share, and AIFF-C adds a four-byte compression id. A
    // longer chunk is read only this far.
    juce::uint8 comm[22] = {};
    if (length < 18 || ! FileBytes::readAt (input, (juce::int64) body, comm, (int) std::min<juce::uint64> (length, sizeof (comm))))
    {
        problem = SampleFileHeader::damaged;
        return {};
    }

    const auto channels = (int) juce::ByteOrder::bigEndianShort (comm);
    const auto bits = (int) juce::ByteOrder::bigEndianShort (comm + 6);
    const auto rate = extendedFloatValue (comm + 8);
    claimedFrames = juce::ByteOrder::bigEndianInt (comm + 2);

    if (problem = SampleFileHeader::checkChannelsAndRate (channels, rate); problem.isNotEmpty())
        return {};

    // Plain AIFF, and AIFF-C's uncompressed kinds; the rest are named.
    auto encoding = PcmLayout::Encoding::pcmBigEndian;
    // An AIFF-C chunk too short to hold a compression id keeps the big-endian PCM default.
    if (isAiffC && length >= 22)
    {
        // An id is four characters, not a number, so it is read in the byte order the tags are
        // compared in, unlike the big-endian fields around it.
        const auto compression = juce::ByteOrder::littleEndianInt (comm + 18);

        if (compression == FileBytes::tag ("sowt"))
            encoding = PcmLayout::Encoding::pcmLittleEndian;
        else if (compression == FileBytes::tag ("fl32") || compression == FileBytes::tag ("FL32"))
            encoding = PcmLayout::Encoding::floatBigEndian;
        else if (compression == FileBytes::tag ("fl64") || compression == FileBytes::tag ("FL64"))
            problem = SampleFileHeader::doubleFloats;
        else if (compression != FileBytes::tag ("NONE") && compression != FileBytes::tag ("twos"))
            problem = "The file's audio is encoded as " + ChunkWalk::quotedId (comm + 18) + ", which cannot be read.";

        if (problem.isNotEmpty())
            return {};
    }

    PcmLayout layout;
    layout.encoding = encoding;
    layout.channels = channels;
    layout.bits = bits;
    // The layout holds whole hertz, so a fractional rate is rounded: 22254.5454 becomes 22255.
    layout.sampleRate = (juce::uint32) std::lround (rate);

    if (! (layout.isFloat() ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32)))
    {
        problem = SampleFileHeader::unreadableSamples;
        return {};
    }

    return layout;
}
} // namespace

std::optional<PcmLayout> AiffFileHeader::read (juce::InputStream& input, juce::String& problem)
{
    const auto fileSize = input.getTotalLength();
    juce::uint8 head[12];
    // A file shorter than 12 bytes gives 0, which matches neither form, so head is never used
    // unfilled.
    const auto formType = FileBytes::readAt (input, 0, head, 12) ? juce::ByteOrder::littleEndianInt (head + 8) : 0;

    if (formType != FileBytes::tag ("AIFF") && formType != FileBytes::tag ("AIFC"))
    {
        problem = SampleFileHeader::damaged;
        return {};
    }

    const auto fileEnd = (juce::uint64) fileSize;
    const juce::uint64 formSize = juce::ByteOrder::bigEndianInt (head + 4);
    // The form size leaves out its own 8-byte header: 992 means an end at 1000. A size larger than
    // the file is cut to the file's end.
    const auto end = formSize > fileEnd - 8 ? fileEnd : 8 + formSize;

    std::optional<PcmLayout> layout;
    juce::uint64 claimedFrames = 0;
    std::optional<juce::uint64> dataStart, dataSize;
    ChunkWalk walk (input, 12, end, fileEnd, true);

    // Chunks after the later of the two are never visited, so damage there does not matter.
    while (! (layout.has_value() && dataStart.has_value()) && walk.next())
    {
        const auto body = walk.body;
        const auto length = walk.length;

        if (walk.type == FileBytes::tag ("COMM") && ! layout.has_value())
        {
            layout = readAiffCommon (input, formType == FileBytes::tag ("AIFC"), body, length, claimedFrames, problem);

            if (! layout.has_value())
                return {};
        }
        else if (walk.type == FileBytes::tag ("SSND") && ! dataStart.has_value())
        {
            juce::uint8 offset[4];
            // The audio follows two four-byte fields, of which only the first, the offset, is
            // read. Requiring 8 bytes also keeps the unsigned length - 8 below from wrapping.
            if (length < 8 || ! FileBytes::readAt (input, (juce::int64) body, offset, 4))
            {
                problem = SampleFileHeader::damaged;
                return {};
            }

            const juce::uint64 skip = juce::ByteOrder::bigEndianInt (offset);
            if (skip > length - 8)
            {
                problem = SampleFileHeader::damaged;
                return {};
            }

            // With a length of 1008 and an offset of 0, the audio starts 8 bytes into the body and
            // is 1000 bytes long.
            dataStart = body + 8 + skip;
            dataSize = length - 8 - skip;
        }

        // When SSND itself runs past the file's end, its bounds are already set, and they go to
        // complete along with the walk's reason for stopping.
        if (! walk.stepPast())
            break;
    }

    problem = PcmLayout::complete (layout, dataStart, dataSize, claimedFrames, fileSize, walk.whyItStopped);

    // The plain header's sizes are signed 32-bit, as JUCE's reader reads them.
    if (problem.isEmpty() && layout->frames * layout->bytesPerFrame() > std::numeric_limits<juce::int32>::max() - 64)
        problem = "The file is too long: AIFF audio over 2 GB cannot be loaded.";

    return problem.isEmpty() ? layout : std::nullopt;
}

} // namespace vxm
