/*
 * Reads a WAV or RF64 header into a PcmLayout, or gives the reason it cannot. The read settles
 * where the chunks start and end, then walks them until it has both the format and the audio's
 * place. readWavFormat judges the format chunk on the way, and a refusal there ends the walk at
 * once. What was found goes to PcmLayout::complete, whose answer decides whether the layout is
 * returned.
 */
#include "engine/samplefiles/WavFileHeader.h"

#include "engine/samplefiles/ChunkWalk.h"
#include "engine/samplefiles/FileBytes.h"
#include "engine/samplefiles/SampleFileHeader.h"

namespace vxm
{
namespace
{
juce::String nameOfWavEncoding (juce::uint16 format)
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

/** The fmt chunk's layout, or nothing with why in `problem`. */
std::optional<PcmLayout> readWavFormat (juce::InputStream& input, juce::uint64 body, juce::uint64 length, juce::String& problem)
{
    // A 16-byte chunk fills less than half of this, so the rest is zeroed; the bytes from 24 on
    // are used only once the length is known to reach 40.
    juce::uint8 fmt[40] = {};
    if (length < 16 || ! FileBytes::readAt (input, (juce::int64) body, fmt, (int) std::min<juce::uint64> (length, sizeof (fmt))))
    {
        problem = SampleFileHeader::damaged;
        return {};
    }

    auto format = juce::ByteOrder::littleEndianShort (fmt);
    const auto channels = (int) juce::ByteOrder::littleEndianShort (fmt + 2);
    const auto rate = juce::ByteOrder::littleEndianInt (fmt + 4);
    const auto byteRate = juce::ByteOrder::littleEndianInt (fmt + 8);
    const auto align = (int) juce::ByteOrder::littleEndianShort (fmt + 12);
    const auto bits = (int) juce::ByteOrder::littleEndianShort (fmt + 14);

    // With this code the chunk names its real encoding further in, at byte 24, and the low 16 bits
    // there take its place in the checks below.
    if (format == 0xfffe)
    {
        if (length < 40)
        {
            problem = SampleFileHeader::damaged;
            return {};
        }

        format = (juce::uint16) juce::ByteOrder::littleEndianInt (fmt + 24);
    }

    // The first reason found is the one given, so the encoding is judged before the sample size.
    // The last test ties the derived fields together: 24-bit stereo at 48000 must have an align of
    // 2 * 24 / 8 = 6 and a byte rate of 288000. The product is taken in 64 bits, since a large
    // rate would overflow 32.
    if (format != 1 && format != 3)
        problem = "The file's audio is encoded as " + nameOfWavEncoding (format) + ", which cannot be read.";
    else if (auto why = SampleFileHeader::checkChannelsAndRate (channels, (double) rate); why.isNotEmpty())
        problem = why;
    else if (format == 3 && bits == 64)
        problem = SampleFileHeader::doubleFloats;
    else if (! (format == 1 ? (bits == 8 || bits == 16 || bits == 24 || bits == 32) : bits == 32))
        problem = SampleFileHeader::unreadableSamples;
    else if (align != channels * bits / 8 || (juce::int64) byteRate != (juce::int64) align * rate)
        problem = SampleFileHeader::damaged;

    // Any text counts as a refusal, so `problem` has to be empty when this function is called.
    if (problem.isNotEmpty())
        return {};

    PcmLayout layout;
    layout.encoding = format == 3 ? PcmLayout::Encoding::floatLittleEndian : PcmLayout::Encoding::pcmLittleEndian;
    layout.channels = channels;
    layout.bits = bits;
    layout.sampleRate = rate;
    return layout;
}
} // namespace

std::optional<PcmLayout> WavFileHeader::read (juce::InputStream& input, juce::String& problem)
{
    const auto fileSize = input.getTotalLength();
    juce::uint8 head[12];

    // The arithmetic below relies on these 12 bytes having been read: in a file under 8 bytes,
    // fileEnd - 8 would wrap round to a huge number.
    if (! FileBytes::readAt (input, 0, head, 12) || juce::ByteOrder::littleEndianInt (head + 8) != FileBytes::tag ("WAVE"))
    {
        problem = SampleFileHeader::damaged;
        return {};
    }

    const auto isRf64 = juce::ByteOrder::littleEndianInt (head) == FileBytes::tag ("RF64");
    const auto fileEnd = (juce::uint64) fileSize;
    juce::uint64 riffSize = juce::ByteOrder::littleEndianInt (head + 4);
    juce::uint64 rf64DataSize = 0;
    juce::uint64 position = 12;

    if (isRf64)
    {
        // ds64 comes first and holds the sizes the 32-bit fields cannot.
        juce::uint8 ds64[8 + 16];
        if (! FileBytes::readAt (input, 12, ds64, (int) sizeof (ds64))
            || juce::ByteOrder::littleEndianInt (ds64) != FileBytes::tag ("ds64") || juce::ByteOrder::littleEndianInt (ds64 + 4) < 16)
        {
            problem = SampleFileHeader::damaged;
            return {};
        }

        const juce::uint64 length = juce::ByteOrder::littleEndianInt (ds64 + 4);
        riffSize = juce::ByteOrder::littleEndianInt64 (ds64 + 8);
        rf64DataSize = juce::ByteOrder::littleEndianInt64 (ds64 + 16);
        // The RIFF header takes 12 bytes and the ds64 chunk's own header 8, and an odd body has a
        // pad byte: a length of 28 leads to 48, a length of 29 to 50.
        position = 20 + length + (length & 1);
    }

    // A recorder that never finished its file leaves the RIFF size at 0 or at
    // all ones; such a file is read to its end. RF64 keeps its size in ds64,
    // where an unfinished file leaves 0 as well.
    const auto sizeUnknown = riffSize == 0 || (! isRf64 && riffSize == 0xffffffffu);
    // The RIFF size leaves out its first 8 bytes: in a file of 1000 bytes, 500 ends the walk at
    // 508 and 5000 ends it at 1000. The 8 is taken from the file's side of the comparison because
    // a 64-bit size near its maximum would wrap if 8 were added.
    const auto end = sizeUnknown || riffSize > fileEnd - 8 ? fileEnd : 8 + riffSize;

    std::optional<PcmLayout> layout;
    juce::int64 blockAlign = 0;
    std::optional<juce::uint64> dataStart, dataSize;
    ChunkWalk walk (input, position, end, fileEnd, false);

    // Format and audio may come in either order; the first chunk of each kind counts and later
    // ones are passed over.
    while (! (layout.has_value() && dataStart.has_value()) && walk.next())
    {
        if (walk.type == FileBytes::tag ("fmt ") && ! layout.has_value())
        {
            layout = readWavFormat (input, walk.body, walk.length, problem);

            if (! layout.has_value())
                return {};

            blockAlign = layout->bytesPerFrame();
        }
        else if (walk.type == FileBytes::tag ("data") && ! dataStart.has_value())
        {
            // A recorder streaming its file leaves the size at all ones, and a
            // file cut short keeps the size it was meant to have: the audio
            // runs to the end of the file, in whole frames.
            auto& length = walk.length;
            // `length` refers to the walk's own field, so the size put right here is also the one
            // the walk holds when stepPast is called.
            if (length == 0xffffffffu)
                length = isRf64 ? rf64DataSize : fileEnd - walk.body;

            length = std::min (length, fileEnd - walk.body);
            dataStart = walk.body;
            dataSize = length;
        }

        if (! walk.stepPast())
            break;
    }

    // Whole frames only: 1003 bytes at 4 bytes a frame make 250. The test also keeps the division
    // from running while blockAlign is still 0.
    const auto claimedFrames = layout.has_value() && dataSize.has_value() ? *dataSize / (juce::uint64) blockAlign : 0;
    // A missing chunk is not refused here: the empty optionals are handed on as they are, along
    // with why the walk stopped.
    problem = PcmLayout::complete (layout, dataStart, dataSize, claimedFrames, fileSize, walk.whyItStopped);
    return problem.isEmpty() ? layout : std::nullopt;
}

} // namespace vxm
