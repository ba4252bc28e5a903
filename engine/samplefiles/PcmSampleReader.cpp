/*
 * Shows JUCE a file that exists nowhere on disk: a header built in memory, followed by the audio
 * bytes of the real file. The layout's byte order decides both the header written and the JUCE
 * format that parses it, so the two choices must stay in step. Once open, the reader hands out
 * frames strictly forwards, keeping its own position and stopping at the length JUCE reports.
 */
#include "engine/samplefiles/PcmSampleReader.h"

#include "engine/samplefiles/RegularFileStream.h"
#include "engine/samplefiles/SampleFileHeader.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vxm
{
namespace
{
/** The header JUCE's reader is given in place of the file's own: RF64 for
    little-endian audio, so no size can overflow, AIFF-C for big-endian. */
juce::MemoryBlock plainHeader (const PcmLayout& layout)
{
    juce::MemoryOutputStream out;
    const auto dataBytes = layout.frames * layout.bytesPerFrame();

    if (layout.isLittleEndian())
    {
        // The form's 12 bytes, ds64's 8 + 28, fmt's 8 + 16 and data's 8 make 80; the assertion
        // below catches a field added without its size.
        constexpr juce::int64 headerBytes = 12 + 36 + 24 + 8;
        out.write ("RF64", 4);
        // All ones in a 32-bit size field, here and in the data chunk, means that the real size is
        // the 64-bit one in ds64.
        out.writeInt (-1);
        out.write ("WAVE", 4);
        out.write ("ds64", 4);
        out.writeInt (28);
        // A form's size leaves out its own tag and size field, hence the 8 taken off: 1000 frames
        // of 4 bytes give 80 - 8 + 4000 = 4072.
        out.writeInt64 (headerBytes - 8 + dataBytes);
        out.writeInt64 (dataBytes);
        out.writeInt64 (layout.frames);
        out.writeInt (0);
        out.write ("fmt ", 4);
        out.writeInt (16);
        // Format tag 3 is floating point, 1 is integer PCM.
        out.writeShort ((short) (layout.isFloat() ? 3 : 1));
        out.writeShort ((short) layout.channels);
        out.writeInt ((int) layout.sampleRate);
        out.writeInt ((int) (layout.sampleRate * (juce::uint32) layout.bytesPerFrame()));
        out.writeShort ((short) layout.bytesPerFrame());
        out.writeShort ((short) layout.bits);
        out.write ("data", 4);
        out.writeInt (-1);
        jassert (out.getPosition() == headerBytes);
    }
    else
    {
        // The rate as an 80-bit float: a whole number of hertz, exactly.
        const auto rate = (juce::uint64) layout.sampleRate;
        // Finds the top set bit, which gives the exponent; the rate must not be zero, or the loop
        // would run past bit 0. For 44100 it stops at 15, so the exponent field is 16383 + 15 =
        // 16398 and the mantissa is 44100 shifted left by 48, its top bit set as the format
        // requires.
        int highestBit = 63;
        while (((rate >> highestBit) & 1) == 0)
            --highestBit;

        out.write ("FORM", 4);
        // The sum is the AIFC tag (4), COMM's tag and size (8) and body (22), SSND's tag and size
        // with its two zero fields (16), then the audio.
        out.writeIntBigEndian ((int) (4 + 8 + 22 + 16 + dataBytes));
        out.write ("AIFC", 4);
        out.write ("COMM", 4);
        out.writeIntBigEndian (22);
        out.writeShortBigEndian ((short) layout.channels);
        out.writeIntBigEndian ((int) layout.frames);
        out.writeShortBigEndian ((short) layout.bits);
        out.writeShortBigEndian ((short) (16383 + highestBit));
        out.writeInt64BigEndian ((juce::int64) (rate << (63 - highestBit)));
        out.write (layout.isFloat() ? "fl32" : "NONE", 4);
        out.write ("SSND", 4);
        out.writeIntBigEndian ((int) (8 + dataBytes));
        out.writeIntBigEndian (0);
        out.writeIntBigEndian (0);
    }

    return out.getMemoryBlock();
}

/** The plain header, then the checked audio bytes of the file, nothing else. */
class CheckedAudioStream final : public FixedLengthStream
{
public:
    CheckedAudioStream (std::unique_ptr<juce::InputStream> source, const PcmLayout& layout)
        : file (std::move (source)), header (plainHeader (layout)), dataStart (layout.dataStart)
    {
        // Must match what readPiece can supply, since the base class reads and seeks only within
        // this length.
        length = (juce::int64) header.getSize() + layout.frames * layout.bytesPerFrame();
    }

private:
    // A piece never crosses from header to audio. With an 80-byte header, 100 bytes asked for at
    // 70 yield 10 here; the base class's loop then asks again at 80, which maps to the first audio
    // byte in the file.
    int readPiece (char* destination, juce::int64 at, int size) override
    {
        const auto headerSize = (juce::int64) header.getSize();

        if (at >= headerSize)
            return file->setPosition (dataStart + at - headerSize) ? file->read (destination, size) : 0;

        const auto fromHeader = (int) std::min<juce::int64> (size, headerSize - at);
        std::memcpy (destination, juce::addBytesToPointer (header.getData(), at), (size_t) fromHeader);
        return fromHeader;
    }

    std::unique_ptr<juce::InputStream> file;
    const juce::MemoryBlock header;
    const juce::int64 dataStart;
};
} // namespace

std::unique_ptr<SampleFileReader> PcmSampleReader::open (std::unique_ptr<juce::InputStream> input, const PcmLayout& layout,
                                                         juce::String& problem)
{
    auto stream = std::make_unique<CheckedAudioStream> (std::move (input), layout);
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    // plainHeader makes the same choice: the WAV format parses RF64, the AIFF format AIFF-C.
    auto& format = layout.isLittleEndian() ? static_cast<juce::AudioFormat&> (wav) : static_cast<juce::AudioFormat&> (aiff);

    // On success the reader owns the stream; on failure it is still ours.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.get(), false));

    // The header was written for it; a refusal here is our own fault.
    jassert (reader != nullptr && reader->lengthInSamples == layout.frames);

    if (reader == nullptr)
    {
        problem = SampleFileHeader::damaged;
        return {};
    }

    stream.release();
    return std::unique_ptr<SampleFileReader> (new PcmSampleReader (std::move (reader)));
}

PcmSampleReader::PcmSampleReader (std::unique_ptr<juce::AudioFormatReader> juceReader) : reader (std::move (juceReader))
{
    numChannels = (int) reader->numChannels;
    sampleRate = reader->sampleRate;
    lengthInFrames = reader->lengthInSamples;
}

int PcmSampleReader::readNext (juce::AudioBuffer<float>& destination, int startFrame, int numFrames)
{
    // The last block is cut to the frames left, and at the end this is 0, which tells the caller
    // there is no more.
    numFrames = (int) std::min<juce::int64> (numFrames, lengthInFrames - position);
    reader->read (&destination, startFrame, numFrames, position, true, true);
    position += numFrames;
    return numFrames;
}

} // namespace vxm
