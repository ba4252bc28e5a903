#include "engine/SampleFileHeader.h"

#include <algorithm>

namespace vxm
{
namespace
{
juce::uint32 tag (const char* name)
{
    return juce::ByteOrder::littleEndianInt (name);
}

bool isOneOf (int value, std::initializer_list<int> allowed)
{
    return std::find (allowed.begin(), allowed.end(), value) != allowed.end();
}

/** The rate of an AIFF header's 80-bit extended float, whole hertz, as JUCE's
    reader works it out; 0 for one it would refuse. */
double aiffSampleRate (const juce::uint8* bytes)
{
    const int exponent = juce::ByteOrder::bigEndianShort (bytes);

    if ((bytes[0] & 0x80) != 0 || bytes[0] <= 0x3f || bytes[0] > 0x40 || (bytes[0] == 0x40 && bytes[1] > 0x1c))
        return 0.0;

    return (double) (juce::ByteOrder::bigEndianInt (bytes + 2) >> (16414 - exponent));
}
} // namespace

juce::String SampleFileHeader::check (const juce::File& file)
{
    juce::FileInputStream input (file);

    if (! input.openedOk())
        return "The file cannot be opened.";

    const auto magic = (juce::uint32) input.readInt();
    input.setPosition (0);

    if (magic == tag ("RIFF") || magic == tag ("RF64"))
        return checkWav (input, input.getTotalLength());

    if (magic == tag ("FORM"))
        return checkAiff (input, input.getTotalLength());

    return {};
}

juce::String SampleFileHeader::checkFormat (int channels, double sampleRate)
{
    if (channels < 1 || channels > maxChannels)
        return "The file has " + juce::String (channels) + " channels; at most " + juce::String (maxChannels) + " can be played.";

    if (sampleRate < minSampleRate || sampleRate > maxSampleRate)
        return "The file's sample rate is out of range.";

    return {};
}

juce::String SampleFileHeader::checkWav (juce::InputStream& input, juce::int64 fileSize)
{
    const auto isRf64 = (juce::uint32) input.readInt() == tag ("RF64");
    const auto riffSize = (juce::uint32) input.readInt();

    if ((juce::uint32) input.readInt() != tag ("WAVE"))
        return {}; // JUCE's reader refuses it by itself

    // The chunks JUCE's reader walks: up to the end the RIFF size gives, or
    // for RF64 the one its ds64 chunk gives.
    juce::int64 end = isRf64 ? 0 : 8 + (juce::int64) riffSize;
    juce::int64 rf64DataLength = 0;
    const juce::String noFormat = "The file's format header is damaged.";

    int blockAlign = 0;
    juce::int64 dataStart = -1, dataLength = 0;

    if (isRf64 && (juce::uint32) input.readInt() == tag ("ds64"))
    {
        const auto length = (juce::uint32) input.readInt();
        const auto chunkEnd = input.getPosition() + length + (length & 1);
        end = 8 + input.readInt64();
        rf64DataLength = input.readInt64();
        input.setPosition (chunkEnd);
    }

    end = std::min (end, fileSize);

    while (input.getPosition() + 8 <= end)
    {
        const auto type = (juce::uint32) input.readInt();
        const auto length = (juce::uint32) input.readInt();
        const auto chunkStart = input.getPosition();
        const auto chunkEnd = chunkStart + length + (length & 1);

        if (type == tag ("fmt "))
        {
            // Every field JUCE's reader computes with, read as it reads them.
            const auto format = (juce::uint16) input.readShort();
            const auto channels = (int) (juce::uint16) input.readShort();
            const auto rate = (juce::uint32) input.readInt();
            const auto byteRate = (juce::uint32) input.readInt();
            const auto align = (int) (juce::uint16) input.readShort();
            const auto bits = (int) (juce::uint16) input.readShort();

            if (auto problem = checkFormat (channels, (double) rate); problem.isNotEmpty())
                return problem;

            auto isFloat = format == 3;
            auto isPcm = format == 1;

            if (format == 0xfffe && length >= 40)
            {
                input.setPosition (chunkStart + 24);
                const auto subFormat = (juce::uint32) input.readInt();
                isFloat = subFormat == 3;
                isPcm = subFormat == 1;
            }

            const auto bitsAllowed = (isPcm && isOneOf (bits, { 8, 16, 24, 32 }))
                                     || (isFloat && isOneOf (bits, { 32, 64 }));

            if (! bitsAllowed)
                return "The file's sample format is not one that can be read.";

            if (align != channels * bits / 8 || (juce::int64) byteRate != (juce::int64) align * rate)
                return noFormat;

            blockAlign = align;
        }
        else if (type == tag ("data"))
        {
            dataStart = chunkStart;
            dataLength = isRf64 ? rf64DataLength : (juce::int64) length;
        }

        input.setPosition (chunkEnd);
    }

    // Checked against the last format chunk, as JUCE's reader measures the data with it.
    if (dataStart >= 0 && blockAlign > 0 && (dataLength < 0 || dataLength / blockAlign * blockAlign > fileSize - dataStart))
        return "The file claims more audio than it holds.";

    return {};
}

juce::String SampleFileHeader::checkAiff (juce::InputStream& input, juce::int64 fileSize)
{
    input.skipNextBytes (4);
    const auto formSize = (juce::uint32) input.readIntBigEndian();
    const auto formType = (juce::uint32) input.readInt();

    if (formType != tag ("AIFF") && formType != tag ("AIFC"))
        return {}; // JUCE's reader refuses it by itself

    const auto end = std::min (8 + (juce::int64) formSize, fileSize);
    int bytesPerFrame = 0;
    juce::int64 frames = 0, dataStart = 0, dataLength = 0;
    bool hasData = false;

    while (input.getPosition() + 8 <= end)
    {
        const auto type = (juce::uint32) input.readInt();
        const auto length = (juce::uint32) input.readIntBigEndian();
        const auto chunkStart = input.getPosition();
        const auto chunkEnd = chunkStart + length;

        if (type == tag ("COMM"))
        {
            const auto channels = (int) (juce::uint16) input.readShortBigEndian();
            frames = (juce::int64) (juce::uint32) input.readIntBigEndian();
            const auto bits = (int) (juce::uint16) input.readShortBigEndian();
            juce::uint8 rateBytes[10] = {};
            input.read (rateBytes, sizeof (rateBytes));

            if (auto problem = checkFormat (channels, aiffSampleRate (rateBytes)); problem.isNotEmpty())
                return problem;

            auto isFloat = false;
            if (length > 18)
            {
                const auto compression = (juce::uint32) input.readInt();
                isFloat = compression == tag ("fl32") || compression == tag ("FL32");
            }

            if (! (isFloat ? bits == 32 : isOneOf (bits, { 8, 16, 24, 32 })))
                return "The file's sample format is not one that can be read.";

            bytesPerFrame = channels * bits / 8;
        }
        else if (type == tag ("SSND"))
        {
            const auto offset = (juce::int64) input.readIntBigEndian();

            if (offset < 0)
                return "The file's format header is damaged.";

            dataStart = chunkStart + 8 + offset;
            dataLength = (juce::int64) length;
            hasData = true;
        }

        input.setPosition (chunkEnd + (chunkEnd & 1));
    }

    if (hasData && bytesPerFrame > 0)
    {
        const auto claimed = std::min (frames, dataLength / bytesPerFrame) * bytesPerFrame;

        if (dataStart < 0 || claimed > fileSize - dataStart)
            return "The file claims more audio than it holds.";
    }

    return {};
}

} // namespace vxm
