#pragma once

// Sample files byte by byte, for the shapes a writer should never make but
// some do: WAV and RF64 chunks with any size field, AIFF, FLAC metadata blocks
// put in by hand, FLAC frames spliced from two encodes, Ogg Vorbis encoded with any serial and header sizes, Ogg pages found. Used by the tests and the benchmarks that
// load such files as the sample cache does.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <FLAC/stream_decoder.h>
#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace vxmtest::sampleBytes
{
using Bytes = std::string;

inline Bytes le16 (juce::uint32 v) { return { (char) v, (char) (v >> 8) }; }
inline Bytes le32 (juce::uint32 v) { return le16 (v) + le16 (v >> 16); }
inline Bytes le64 (juce::uint64 v) { return le32 ((juce::uint32) v) + le32 ((juce::uint32) (v >> 32)); }
inline Bytes be16 (juce::uint32 v) { return { (char) (v >> 8), (char) v }; }
inline Bytes be24 (juce::uint32 v) { return Bytes (1, (char) (v >> 16)) + be16 (v); }
inline Bytes be32 (juce::uint32 v) { return be16 (v >> 16) + be16 (v); }

inline Bytes wavChunk (const char* id, const Bytes& body, juce::uint32 size)
{
    return Bytes (id, 4) + le32 (size) + body + (body.size() % 2 == 1 ? Bytes (1, '\0') : Bytes());
}

inline Bytes wavChunk (const char* id, const Bytes& body) { return wavChunk (id, body, (juce::uint32) body.size()); }

inline Bytes fmtBody (int format, int channels, juce::uint32 rate, int bits)
{
    const auto align = (juce::uint32) (channels * bits / 8);
    return le16 ((juce::uint32) format) + le16 ((juce::uint32) channels) + le32 (rate) + le32 (rate * align) + le16 (align)
           + le16 ((juce::uint32) bits);
}

/** 16-bit mono frames counting up from 1, so a reader that starts in the
    wrong place reads the wrong values. */
inline Bytes ramp16 (int frames, bool bigEndian = false)
{
    Bytes bytes;
    for (int i = 1; i <= frames; ++i)
        bytes += bigEndian ? be16 ((juce::uint32) (i * 64)) : le16 ((juce::uint32) (i * 64));
    return bytes;
}

inline Bytes riff (const Bytes& chunks, juce::uint32 size) { return "RIFF" + le32 (size) + "WAVE" + chunks; }
inline Bytes riff (const Bytes& chunks) { return riff (chunks, (juce::uint32) (4 + chunks.size())); }

/** The format chunk that once divided INT_MIN by -1 in JUCE's reader. */
inline Bytes faultingFmt()
{
    return wavChunk ("fmt ", le16 (1) + le16 (1) + le32 (0xffffffffu) + le32 (0x80000000u) + le16 (2) + le16 (100));
}

/** RF64 with its ds64 sizes and table (entries of an id and a 64-bit size). */
inline Bytes rf64 (juce::uint64 riffSize, juce::uint64 dataSize, const Bytes& chunks, const Bytes& table = {})
{
    return "RF64" + le32 (0xffffffffu) + "WAVE"
           + wavChunk ("ds64", le64 (riffSize) + le64 (dataSize) + le64 (0) + le32 ((juce::uint32) table.size() / 12) + table)
           + chunks;
}

/** WAVE_FORMAT_EXTENSIBLE's format chunk of 16-bit mono PCM. */
inline Bytes extensibleFmt()
{
    const Bytes pcmGuidTail ("\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 12);
    return wavChunk ("fmt ", le16 (0xfffe) + le16 (1) + le32 (44100) + le32 (88200) + le16 (2) + le16 (16) + le16 (22)
                                 + le16 (16) + le32 (4) + le32 (1) + pcmGuidTail);
}

//==============================================================================
// FLAC files as JUCE's writer makes them: "fLaC", STREAMINFO, then the frames.
inline constexpr size_t streamInfoEnd = 4 + 4 + 34;

/** The file with a metadata block put in after STREAMINFO; the new block
    takes over STREAMINFO's mark of being the last. */
inline Bytes withFlacBlock (Bytes flac, int type, juce::uint32 claimedLength, const Bytes& body)
{
    const auto last = (char) (flac[4] & 0x80);
    flac[4] = (char) (flac[4] & 0x7f);
    return flac.substr (0, streamInfoEnd) + Bytes (1, (char) (last | type)) + be24 (claimedLength) + body
           + flac.substr (streamInfoEnd);
}

/** Where a FLAC file's frames start: after the metadata block marked last. */
inline size_t flacFramesStart (const Bytes& flac)
{
    size_t at = 4;
    for (auto last = false; ! last && at + 4 <= flac.size();)
    {
        last = (flac[at] & 0x80) != 0;
        at += 4 + ((size_t) (juce::uint8) flac[at + 1] << 16 | (size_t) (juce::uint8) flac[at + 2] << 8 | (juce::uint8) flac[at + 3]);
    }
    return std::min (at, flac.size());
}

/** The file with each byte of its frames as `change` gives it, from the
    byte's place among the frames and its value. */
inline Bytes withFlacFrames (Bytes flac, const std::function<char (size_t, char)>& change)
{
    const auto start = flacFramesStart (flac);
    for (auto i = start; i < flac.size(); ++i)
        flac[i] = change (i - start, flac[i]);
    return flac;
}

/** Frames no decoder reads, behind the file's valid metadata, in the shapes
    damage takes: random bytes, frame sync codes each followed by random
    bytes, and the frames with a bit flipped every 64 bytes (in every frame,
    so that none decodes whole). */
inline Bytes withFlacFramesOfRandomBytes (const Bytes& flac, int seed)
{
    juce::Random random (seed);
    return withFlacFrames (flac, [&random] (size_t, char) { return (char) random.nextInt (256); });
}

inline Bytes withFlacFramesOfSyncCodesAndRandomBytes (const Bytes& flac, int seed)
{
    juce::Random random (seed);
    return withFlacFrames (flac, [&random] (size_t i, char)
                           { return i % 32 == 0 ? '\xff' : i % 32 == 1 ? '\xf8' : (char) random.nextInt (256); });
}

inline Bytes withFlacFramesBitFlipped (const Bytes& flac)
{
    return withFlacFrames (flac, [] (size_t i, char c) { return i % 64 == 63 ? (char) (c ^ (1 << (i / 64 % 8))) : c; });
}

/** Where each frame of a FLAC file ends, in the order libFLAC decodes them. */
inline std::vector<size_t> flacFrameEnds (const Bytes& flac)
{
    struct Walk
    {
        juce::MemoryInputStream input;
        std::vector<size_t> ends;
    } walk { { flac.data(), flac.size(), false }, {} };

    const auto read = [] (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        *bytes = (size_t) static_cast<Walk*> (client)->input.read (buffer, (int) *bytes);
        return *bytes > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    };
    const auto tell = [] (const FLAC__StreamDecoder*, FLAC__uint64* position, void* client)
    {
        *position = (FLAC__uint64) static_cast<Walk*> (client)->input.getPosition();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    };
    const auto write = [] (const FLAC__StreamDecoder* decoder, const FLAC__Frame*, const FLAC__int32* const[], void* client)
    {
        FLAC__uint64 end = 0;
        FLAC__stream_decoder_get_decode_position (decoder, &end);
        static_cast<Walk*> (client)->ends.push_back ((size_t) end);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};

    auto* decoder = FLAC__stream_decoder_new();
    if (FLAC__stream_decoder_init_stream (decoder, read, nullptr, tell, nullptr, nullptr, write, nullptr, error, &walk)
        == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        FLAC__stream_decoder_process_until_end_of_stream (decoder);
    FLAC__stream_decoder_delete (decoder);
    return walk.ends;
}

/** `first`'s metadata and its frames before frame `frame`, then `second`'s
    frames from there on: a stream whose frames change shape partway, as a
    tool that copies frames from another encode leaves it, every checksum
    intact. The two must have been encoded with the same block size, so that
    each frame's number is where it lands. */
inline Bytes flacSplicedAt (const Bytes& first, const Bytes& second, size_t frame)
{
    const auto firstEnds = flacFrameEnds (first), secondEnds = flacFrameEnds (second);
    if (frame == 0 || frame >= std::min (firstEnds.size(), secondEnds.size()))
        return {};

    return first.substr (0, firstEnds[frame - 1]) + second.substr (secondEnds[frame - 1]);
}

/** The picture block of a PNG of `claimedBytes`, holding only `held` of them. */
inline Bytes pictureBody (juce::uint32 claimedBytes, const Bytes& held)
{
    return be32 (3) + be32 (9) + "image/png" + be32 (0) + be32 (16) + be32 (16) + be32 (24) + be32 (0) + be32 (claimedBytes) + held;
}

/** 16-bit mono samples of the buffer's first channel, as a 16-bit writer stores them. */
inline Bytes pcm16 (const juce::AudioBuffer<float>& audio)
{
    Bytes bytes;
    for (int i = 0; i < audio.getNumSamples(); ++i)
        bytes += le16 ((juce::uint32) (juce::int16) std::lround (audio.getSample (0, i) * 32768.0f));
    return bytes;
}

/** Where the `n`th Ogg page starts (from 0), or the end of the file. */
inline size_t oggPage (const Bytes& ogg, int n)
{
    size_t at = 0;
    for (int i = 0; i <= n && at != Bytes::npos; ++i)
        at = ogg.find ("OggS", i == 0 ? 0 : at + 1);
    return at == Bytes::npos ? ogg.size() : at;
}

/** An Ogg stream with each page's header as `change` leaves it (the 27
    bytes before its segment table), its checksum made again. */
inline Bytes withOggPageHeaders (Bytes ogg, const std::function<void (unsigned char* header)>& change)
{
    for (size_t at = 0; at + 27 <= ogg.size();)
    {
        auto* header = reinterpret_cast<unsigned char*> (&ogg[at]);
        const auto segments = (size_t) header[26];
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += header[27 + i];

        const auto headerBytes = 27 + segments;
        change (header);

        ogg_page page { header, (long) headerBytes, header + headerBytes, (long) body };
        ogg_page_checksum_set (&page);
        at += headerBytes + body;
    }

    return ogg;
}

/** An Ogg stream with every page's serial number set to `serial`, its
    checksums made again: links joined end to end with serials of their own,
    as a tool that chains streams writes them (or, given the same serial,
    with one for all, as a tool that joins files byte by byte leaves them). */
inline Bytes withOggSerial (const Bytes& ogg, juce::uint32 serial)
{
    return withOggPageHeaders (ogg, [serial] (unsigned char* header)
                               {
                                   for (int i = 0; i < 4; ++i)
                                       header[14 + i] = (unsigned char) (serial >> (8 * i));
                               });
}

/** An Ogg Vorbis stream of the audio (every channel), as libvorbisenc
    encodes it at a quality from 0 to 1 (its -q 0 to 10), under the serial
    number given. `tagBytes` puts a tag of that many bytes among its comments,
    as a picture is stored there; `setupPadding` puts that many bytes after
    the setup header's codebooks, in its packet, where no decoder reads. */
inline Bytes oggVorbis (const juce::AudioBuffer<float>& audio, double rate, float quality, int serial, size_t tagBytes = 0,
                        size_t setupPadding = 0)
{
    vorbis_info info;
    vorbis_info_init (&info);
    if (vorbis_encode_init_vbr (&info, audio.getNumChannels(), (long) rate, quality) != 0)
    {
        vorbis_info_clear (&info);
        return {};
    }

    vorbis_comment comment;
    vorbis_comment_init (&comment);

    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    vorbis_analysis_init (&dsp, &info);
    vorbis_block_init (&dsp, &block);
    ogg_stream_init (&stream, serial);

    Bytes ogg;
    ogg_page page;
    const auto keepPages = [&] (bool flush)
    {
        while (flush ? ogg_stream_flush (&stream, &page) : ogg_stream_pageout (&stream, &page))
            ogg += Bytes ((const char*) page.header, (size_t) page.header_len) + Bytes ((const char*) page.body, (size_t) page.body_len);
    };

    ogg_packet identification, comments, setup;
    vorbis_analysis_headerout (&dsp, &comment, &identification, &comments, &setup);

    // The comment packet made here: libvorbis writes one a byte at a time,
    // growing its buffer by 256 bytes, which takes minutes for MBs.
    const Bytes vendor = "vexmore tests";
    const auto tag = "METADATA_BLOCK_PICTURE=" + Bytes (tagBytes, 'A');
    auto madeComments = "\x03vorbis" + le32 ((juce::uint32) vendor.size()) + vendor
                        + (tagBytes > 0 ? le32 (1) + le32 ((juce::uint32) tag.size()) + tag : le32 (0)) + Bytes (1, '\x01');
    comments.packet = reinterpret_cast<unsigned char*> (madeComments.data());
    comments.bytes = (long) madeComments.size();
    Bytes paddedSetup ((const char*) setup.packet, (size_t) setup.bytes);
    paddedSetup.append (setupPadding, '\0');
    setup.packet = reinterpret_cast<unsigned char*> (paddedSetup.data());
    setup.bytes = (long) paddedSetup.size();

    for (auto* packet : { &identification, &comments, &setup })
        ogg_stream_packetin (&stream, packet);
    keepPages (true);

    const auto encode = [&]
    {
        ogg_packet packet;
        while (vorbis_analysis_blockout (&dsp, &block) == 1)
        {
            vorbis_analysis (&block, nullptr);
            vorbis_bitrate_addblock (&block);
            while (vorbis_bitrate_flushpacket (&dsp, &packet) == 1)
            {
                ogg_stream_packetin (&stream, &packet);
                keepPages (false);
            }
        }
    };

    constexpr int chunk = 1024;
    for (int start = 0; start < audio.getNumSamples(); start += chunk)
    {
        const auto frames = std::min (chunk, audio.getNumSamples() - start);
        auto** buffer = vorbis_analysis_buffer (&dsp, frames);
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            std::copy_n (audio.getReadPointer (channel, start), frames, buffer[channel]);
        vorbis_analysis_wrote (&dsp, frames);
        encode();
    }

    vorbis_analysis_wrote (&dsp, 0);
    encode();
    keepPages (true);

    ogg_stream_clear (&stream);
    vorbis_block_clear (&block);
    vorbis_dsp_clear (&dsp);
    vorbis_comment_clear (&comment);
    vorbis_info_clear (&info);
    return ogg;
}

inline Bytes aiffChunk (const char* id, const Bytes& body)
{
    return Bytes (id, 4) + be32 ((juce::uint32) body.size()) + body + (body.size() % 2 == 1 ? Bytes (1, '\0') : Bytes());
}

/** COMM of 16-bit mono at 44.1 kHz, plain or with an AIFF-C compression. */
inline Bytes commChunk (juce::uint32 frames, const char* compression = nullptr)
{
    const Bytes rate ("\x40\x0e\xac\x44\0\0\0\0\0\0", 10);
    return aiffChunk ("COMM", be16 (1) + be32 (frames) + be16 (16) + rate
                                  + (compression != nullptr ? Bytes (compression, 4) + Bytes (2, '\0') : Bytes()));
}

inline Bytes ssndChunk (const Bytes& audio) { return aiffChunk ("SSND", be32 (0) + be32 (0) + audio); }

inline Bytes form (const char* type, const Bytes& chunks, juce::uint32 size)
{
    return "FORM" + be32 (size) + Bytes (type, 4) + chunks;
}

inline Bytes form (const char* type, const Bytes& chunks) { return form (type, chunks, (juce::uint32) (4 + chunks.size())); }

inline Bytes fileBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return Bytes ((const char*) block.getData(), block.getSize());
}

} // namespace vxmtest::sampleBytes
