/*
 * Goes from a file to a reader of its audio: the stream is opened, the name's extension picks the
 * decoder, and that decoder's branch checks and opens it. WAV and AIFF take two steps, a header
 * walk that yields a layout and then the one PCM reader they share; FLAC and Ogg Vorbis go
 * straight to their own readers. A refusal travels as a sentence for the user in `problem`, with a
 * null reader. The length and channel checks follow the same habit, returning an empty string when
 * all is well.
 */
#include "engine/samplefiles/SampleFileHeader.h"

#include "engine/samplefiles/AiffFileHeader.h"
#include "engine/samplefiles/FileBytes.h"
#include "engine/samplefiles/FlacSampleReader.h"
#include "engine/samplefiles/OggVorbisSampleReader.h"
#include "engine/samplefiles/PcmSampleReader.h"
#include "engine/samplefiles/RegularFileStream.h"
#include "engine/samplefiles/WavFileHeader.h"

#include <algorithm>

namespace vxm
{
const juce::String SampleFileHeader::damaged = "The file's format header is damaged.";
const juce::String SampleFileHeader::claimsTooMuch = "The file claims more audio than it holds.";
const juce::String SampleFileHeader::unreadableSamples = "The file's sample format is not one that can be read.";
const juce::String SampleFileHeader::doubleFloats = "The file holds 64-bit floating-point audio, which cannot be read; 32-bit can.";

juce::String SampleFileHeader::checkChannelsAndRate (juce::int64 channels, double sampleRate)
{
    if (channels < 1 || channels > maxChannels)
        return "The file has " + juce::String (channels) + " channels; at most " + juce::String (maxChannels)
               + " can be played.";

    // Written as a negated "in range" so that a rate that is not a number, for which every
    // comparison is false, is refused too.
    if (! (sampleRate >= minSampleRate && sampleRate <= maxSampleRate))
        return "The file's sample rate is out of range.";

    return {};
}

// The order decides which reason the user sees: a false claim of a huge length is reported as a
// false claim, and only a file whose bytes could carry that many frames is called too long. A
// negative count, as an oversized unsigned one becomes when cast, counts as claiming too much.
juce::String SampleFileHeader::checkLength (juce::int64 frames, juce::int64 mostFramesItsBytesCarry)
{
    if (frames < 0 || frames > mostFramesItsBytesCarry)
        return claimsTooMuch;

    if (frames > maxFrames)
        return "The file is too long: at most " + juce::String (maxFrames) + " frames can be loaded.";

    return {};
}

juce::String SampleFileHeader::tooMany (int limit, const juce::String& what)
{
    return "The file has over " + juce::String (limit) + " " + what + ", more than can be read.";
}

std::unique_ptr<SampleFileReader> SampleFileHeader::openReader (const juce::File& file,
                                                                juce::String& problem,
                                                                const SampleFileReader::ShouldStop& shouldStop)
{
    auto input = RegularFileStream::open (file, problem);

    if (input == nullptr)
        return {};

    // The extension names the decoder in any case, and AIFF-C is read as the
    // AIFF it extends.
    const auto* type = SampleFileTypes::typeOf (file.getFileName());
    // A name with no known type still goes through, as `none`, so the message listing the readable
    // formats is written in one place.
    return openReader (std::move (input), type != nullptr ? type->decoder : SampleFileTypes::Decoder::none, problem,
                       shouldStop);
}

std::unique_ptr<SampleFileReader> SampleFileHeader::openReader (std::unique_ptr<juce::InputStream> input,
                                                                SampleFileTypes::Decoder decoder,
                                                                juce::String& problem,
                                                                const SampleFileReader::ShouldStop& shouldStop)
{
    problem.clear();

    // Compares the file's first four bytes with each tag given. Both sides are made into integers
    // the same way, so one comparison does for each tag.
    const auto isForm = [&input] (std::initializer_list<const char*> magics)
    {
        // Zeroed so that a file of under four bytes is still compared by defined values.
        juce::uint8 magic[4] = {};
        FileBytes::readAt (*input, 0, magic, 4);
        const auto kind = juce::ByteOrder::littleEndianInt (magic);
        return std::any_of (magics.begin(), magics.end(), [kind] (const char* m) { return kind == FileBytes::tag (m); });
    };

    switch (decoder)
    {
        case SampleFileTypes::Decoder::wav:
            if (! isForm ({ "RIFF", "RF64" }))
            {
                problem = "The file is damaged, or not a WAV file.";
                return {};
            }

            // The walk only borrows the stream; it is handed over once there is a layout, which
            // then carries all that the PCM reader needs to know of the header.
            if (const auto layout = WavFileHeader::read (*input, problem))
                return PcmSampleReader::open (std::move (input), *layout, problem);

            return {};

        case SampleFileTypes::Decoder::aiff:
            if (! isForm ({ "FORM" }))
            {
                problem = "The file is damaged, or not an AIFF file.";
                return {};
            }

            if (const auto layout = AiffFileHeader::read (*input, problem))
                return PcmSampleReader::open (std::move (input), *layout, problem);

            return {};

        case SampleFileTypes::Decoder::flac:
            // No tag is checked here for FLAC or Ogg Vorbis: their readers get the stream as it
            // is, along with `shouldStop`, which the two PCM formats are not given.
            return FlacSampleReader::open (std::move (input), problem, shouldStop);

        case SampleFileTypes::Decoder::oggVorbis:
            return OggVorbisSampleReader::open (std::move (input), problem, shouldStop);

        // Leaves the switch for the shared refusal below; the other cases all return. With no
        // default, compilers that warn of unhandled enumerators will point here when a decoder is
        // added.
        case SampleFileTypes::Decoder::none:
            break;
    }

    problem = "Only WAV, AIFF, FLAC and Ogg Vorbis files can be read.";
    return {};
}

} // namespace vxm
