#include "engine/samplefiles/FlacSampleReader.h"

#include "engine/samplefiles/FileBytes.h"
#include "engine/samplefiles/SampleFileHeader.h"

#include <FLAC/stream_decoder.h>

#include <cmath>
#include <limits>
#include <optional>

namespace vxm
{
namespace
{
/** Bytes of a FLAC stream's audio read, at most, to find a frame that
    decodes whole: twice the largest frame (65535 frames of eight 32-bit
    channels, stored as they are). */
constexpr juce::int64 flacProbeBytes = juce::int64 { 4 } << 20;

/** Where a FLAC stream's "fLaC" marker is, past the ID3v2 tags some taggers put
    first and the decoder skips by their stated size; -1 when it is not there. */
juce::int64 flacMarkerPosition (juce::InputStream& input)
{
    juce::int64 position = 0;

    for (int tags = 0; tags < SampleFileHeader::maxChunks; ++tags)
    {
        juce::uint8 head[10];
        if (! FileBytes::readAt (input, position, head, 4))
            return -1;

        if (juce::ByteOrder::littleEndianInt (head) == FileBytes::tag ("fLaC"))
            return position;

        if (head[0] != 'I' || head[1] != 'D' || head[2] != '3' || ! FileBytes::readAt (input, position, head, 10))
            return -1;

        juce::int64 size = 0;
        for (int i = 6; i < 10; ++i)
            size = (size << 7) | (head[i] & 0x7f);

        position += 10 + size;
    }

    return -1;
}

/** FLAC's 24-bit lengths are unsigned. */
juce::uint32 unsigned24Bit (const juce::uint8* bytes)
{
    return (juce::uint32) bytes[0] << 16 | (juce::uint32) bytes[1] << 8 | bytes[2];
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
    end of the file leaves the decoder nothing to decode. Empty when the
    audio is where it should be, and for a stream with no marker where one
    belongs, which is left to the decoder to refuse. */
juce::String checkFlacMetadata (juce::InputStream& input)
{
    const auto fileSize = input.getTotalLength();
    auto position = flacMarkerPosition (input);

    if (position < 0)
        return {};

    position += 4;

    for (int blocks = 0;; ++blocks)
    {
        if (blocks == SampleFileHeader::maxChunks)
            return SampleFileHeader::tooMany (SampleFileHeader::maxChunks, "metadata blocks");

        juce::uint8 header[4];
        if (! FileBytes::readAt (input, position, header, 4))
            return SampleFileHeader::damaged;

        const auto type = header[0] & 0x7f;
        const auto length = (juce::int64) unsigned24Bit (header + 1);
        const auto body = position + 4;

        if (length > fileSize - body)
            return "The file is damaged: its " + nameOfFlacBlock (type) + " block runs past the end of the file.";

        juce::uint8 blockSizes[4];
        if (type == 0 && length >= 4 && FileBytes::readAt (input, body, blockSizes, 4))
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
} // namespace

//==============================================================================
/** libFLAC's decoder over the file, handing out each frame's first two
    channels once the frame is found to have the stream's shape. */
struct FlacSampleReader::Decoder
{
    Decoder (std::unique_ptr<juce::InputStream> source, const ShouldStop& stop) : input (std::move (source)), shouldStop (stop) {}

    ~Decoder()
    {
        if (flac != nullptr)
            FLAC__stream_decoder_delete (flac);
    }

    /** Decodes from the first byte again, up to the end of the metadata;
        false when no STREAMINFO was found there. */
    bool start()
    {
        if (flac != nullptr)
            FLAC__stream_decoder_delete (flac);

        input->setPosition (0);
        bytesRead = 0;
        readLimit = std::numeric_limits<juce::int64>::max();
        streamInfo.reset();
        flac = FLAC__stream_decoder_new();

        if (flac == nullptr
            || FLAC__stream_decoder_init_stream (flac, read, nullptr, nullptr, nullptr, nullptr, write, metadata, error, this)
                   != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return false;

        FLAC__stream_decoder_process_until_end_of_metadata (flac);

        if (! streamInfo.has_value())
            return false;

        keptChannels = (int) std::min (streamInfo->channels, 2u);
        scale = std::ldexp (1.0f, 1 - (int) streamInfo->bits_per_sample);
        readLimit = bytesRead + flacProbeBytes;
        return true;
    }

    /** The audio frames all the stream's frames from here to its end hold,
        each frame found and skipped, not decoded; -1 when stopped. */
    juce::int64 countFrames()
    {
        readLimit = std::numeric_limits<juce::int64>::max();
        juce::int64 frames = 0;

        while (frames <= SampleFileHeader::maxFrames && isDecoding() && FLAC__stream_decoder_skip_single_frame (flac)
               && FLAC__stream_decoder_get_state (flac) != FLAC__STREAM_DECODER_END_OF_STREAM)
            frames += FLAC__stream_decoder_get_blocksize (flac);

        return stopped ? -1 : frames;
    }

    /** Looking for a frame or in one: neither at the end nor stopped by an error. */
    bool isDecoding() const
    {
        const auto state = FLAC__stream_decoder_get_state (flac);
        return state == FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC || state == FLAC__STREAM_DECODER_READ_FRAME;
    }

    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        auto& decoder = *static_cast<Decoder*> (client);

        if (decoder.shouldStop != nullptr && decoder.shouldStop())
            decoder.stopped = true;

        if (decoder.stopped || decoder.bytesRead >= decoder.readLimit)
        {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }

        const auto wanted = (int) std::min<juce::int64> ((juce::int64) *bytes,
                                                         std::min<juce::int64> (decoder.readLimit - decoder.bytesRead, 1 << 16));
        const auto got = std::max (0, decoder.input->read (buffer, wanted));
        decoder.bytesRead += got;
        *bytes = (size_t) got;
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static void metadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* client)
    {
        if (block->type == FLAC__METADATA_TYPE_STREAMINFO)
            static_cast<Decoder*> (client)->streamInfo = block->data.stream_info;
    }

    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                 const FLAC__int32* const channels[], void* client)
    {
        auto& decoder = *static_cast<Decoder*> (client);
        const auto& header = frame->header;
        const auto& shape = *decoder.streamInfo;

        if (header.channels != shape.channels || header.bits_per_sample != shape.bits_per_sample
            || header.sample_rate != shape.sample_rate)
        {
            decoder.shapeChanged = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        if (! decoder.checksumFailed && header.blocksize > 0 && ! decoder.decodedWhole)
        {
            // Found: the rest of the stream is read as far as it goes.
            decoder.decodedWhole = true;
            decoder.readLimit = std::numeric_limits<juce::int64>::max();
        }

        decoder.checksumFailed = false;

        // A frame the decoder lost (its header damaged) leaves silence of its
        // length before the next, so what follows plays where it belongs.
        const auto placedAt = header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                                  ? (juce::int64) std::min<FLAC__uint64> (header.number.sample_number, (FLAC__uint64) 1 << 40)
                                  : (juce::int64) header.number.frame_number * header.blocksize;
        decoder.silenceBefore = std::max<juce::int64> (0, placedAt - decoder.handedOut);

        // Straight into the cache's buffer as far as the slice being read
        // goes; the rest of the frame waits for the next slice.
        const auto frames = (int) header.blocksize;
        const auto direct = decoder.silenceBefore == 0 ? std::min (frames, decoder.directRoom) : 0;
        decoder.reservoir.setSize (2, frames - direct, false, false, true);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto* from = channels[std::min (channel, decoder.keptChannels - 1)];
            convert (from, decoder.direct[channel], direct, decoder.scale);
            convert (from + direct, decoder.reservoir.getWritePointer (channel), frames - direct, decoder.scale);
        }

        decoder.directWritten = direct;
        decoder.reservoirFrames = frames - direct;
        decoder.reservoirUsed = 0;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void convert (const FLAC__int32* from, float* to, int frames, float scale) noexcept
    {
        for (int i = 0; i < frames; ++i)
            to[i] = (float) from[i] * scale;
    }

    // Told just before the frame it concerns is handed out as silence.
    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client)
    {
        if (status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH)
            static_cast<Decoder*> (client)->checksumFailed = true;
    }

    const std::unique_ptr<juce::InputStream> input;
    const ShouldStop shouldStop;
    FLAC__StreamDecoder* flac = nullptr;
    std::optional<FLAC__StreamMetadata_StreamInfo> streamInfo;

    juce::int64 bytesRead = 0;
    juce::int64 readLimit = std::numeric_limits<juce::int64>::max();
    juce::int64 handedOut = 0;

    // Where the frames decoded go, and how many fit there, while a slice is read.
    float* direct[2] = {};
    int directRoom = 0, directWritten = 0;

    // What of a decoded frame did not fit, its first two channels, as floats;
    // and how much of it has been handed out.
    juce::AudioBuffer<float> reservoir;
    int keptChannels = 1;
    float scale = 1.0f;
    int reservoirFrames = 0, reservoirUsed = 0;
    juce::int64 silenceBefore = 0;

    bool checksumFailed = false;
    bool decodedWhole = false;
    bool shapeChanged = false;
    bool stopped = false;
};

//==============================================================================
FlacSampleReader::FlacSampleReader (std::unique_ptr<juce::InputStream> input, const ShouldStop& shouldStop)
    : decoder (std::make_unique<Decoder> (std::move (input), shouldStop))
{
}

FlacSampleReader::~FlacSampleReader() = default;

std::unique_ptr<SampleFileReader> FlacSampleReader::open (std::unique_ptr<juce::InputStream> input, juce::String& problem,
                                                          const ShouldStop& shouldStop)
{
    if (problem = checkFlacMetadata (*input); problem.isNotEmpty())
        return {};

    const auto mostFramesHeld = mostFrames (*input);
    std::unique_ptr<FlacSampleReader> reader (new FlacSampleReader (std::move (input), shouldStop));
    auto& decoder = *reader->decoder;

    if (! decoder.start())
    {
        if (! decoder.stopped)
            problem = "The file is damaged, or not the FLAC file its name says.";

        return {};
    }

    const auto& info = *decoder.streamInfo;

    if (problem = SampleFileHeader::checkChannelsAndRate (info.channels, info.sample_rate); problem.isNotEmpty())
        return {};

    // A stream that does not say its length (an encoder that could not go
    // back to write it) is walked to its end for it, then read from the start.
    auto length = (juce::int64) info.total_samples;

    if (length == 0)
    {
        length = decoder.countFrames();

        if (length < 0 || ! decoder.start())
            return {};
    }

    if (problem = SampleFileHeader::checkLength (length, mostFramesHeld); problem.isNotEmpty())
        return {};

    // A row of no frames would look loaded and play nothing.
    if (length == 0)
    {
        problem = "The file holds no audio that can be decoded.";
        return {};
    }

    reader->numChannels = (int) info.channels;
    reader->sampleRate = info.sample_rate;
    reader->lengthInFrames = length;
    return reader;
}

int FlacSampleReader::readNext (juce::AudioBuffer<float>& destination, int startFrame, int numFrames)
{
    auto& d = *decoder;
    const auto wanted = (int) std::min<juce::int64> (numFrames, lengthInFrames - d.handedOut);
    int done = 0;

    while (done < wanted)
    {
        if (d.silenceBefore > 0)
        {
            const auto count = (int) std::min<juce::int64> (wanted - done, d.silenceBefore);
            destination.clear (0, startFrame + done, count);
            destination.clear (1, startFrame + done, count);
            d.silenceBefore -= count;
            d.handedOut += count;
            done += count;
            continue;
        }

        if (d.reservoirUsed < d.reservoirFrames)
        {
            const auto count = std::min (wanted - done, d.reservoirFrames - d.reservoirUsed);
            destination.copyFrom (0, startFrame + done, d.reservoir, 0, d.reservoirUsed, count);
            destination.copyFrom (1, startFrame + done, d.reservoir, 1, d.reservoirUsed, count);
            d.reservoirUsed += count;
            d.handedOut += count;
            done += count;
            continue;
        }

        // One frame decoded, or the search for the next one: the end of the
        // stream or an error ends the audio.
        if (! d.isDecoding())
            break;

        d.direct[0] = destination.getWritePointer (0, startFrame + done);
        d.direct[1] = destination.getWritePointer (1, startFrame + done);
        d.directRoom = wanted - done;
        d.directWritten = 0;
        const auto decoded = FLAC__stream_decoder_process_single (d.flac);
        d.directRoom = 0;
        d.handedOut += d.directWritten;
        done += d.directWritten;

        if (! decoded)
            break;
    }

    if (d.stopped)
    {
        problem.clear();
        return -1;
    }

    if (d.shapeChanged)
    {
        problem = "The file's audio changes its format partway through.";
        return -1;
    }

    // The reader hands out silence for what the decoder could not decode:
    // audio none of whose frames decoded whole is no sample.
    if ((done < wanted || d.handedOut == lengthInFrames) && ! d.decodedWhole)
    {
        problem = "The file's audio could not be decoded.";
        return -1;
    }

    return done;
}

juce::int64 FlacSampleReader::mostFrames (juce::InputStream& input)
{
    // STREAMINFO, when it comes first as it should: its largest block and
    // smallest frame. A frame is at least ten bytes (header, one constant
    // subframe, checksum) and carries at most 65535 frames of audio.
    juce::int64 largestBlock = 65535, smallestFrame = 10;
    juce::uint8 info[8 + 34];

    const auto marker = flacMarkerPosition (input);

    if (marker >= 0 && FileBytes::readAt (input, marker, info, (int) sizeof (info)) && (info[4] & 0x7f) == 0)
    {
        const auto block = (juce::int64) juce::ByteOrder::bigEndianShort (info + 10);
        const auto frame = (juce::int64) unsigned24Bit (info + 12);

        if (block >= 16)
            largestBlock = block;

        smallestFrame = std::max (smallestFrame, frame);
    }

    return (input.getTotalLength() / smallestFrame + 1) * largestBlock;
}

} // namespace vxm
