#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vxm
{
/** Opens a sample file for reading, refusing what would crash, hang or
    overfill the host. JUCE's WAV and AIFF readers trust every header field
    and walk chunks by their own rules, so those headers are read here, once,
    and the reader is handed a plain header written from what was read,
    followed by the checked audio bytes: it never sees the file's own header.
    FLAC and Ogg Vorbis go to JUCE's readers as they are, FLAC once its
    metadata is found to end inside the file with audio after it; what those
    readers report is held to what the format can carry in a file of this
    size. Those readers take the whole stream to have the channels, depth
    and rate they report, so the stream is then read as the reader will read
    it, by the decoder behind it: every FLAC frame, and every link of a
    chained Ogg stream, must have them. A file that would load as no frames,
    or as silence for want of any audio to decode, is refused with the
    reason, so its row says why.

    Loader thread (and the fuzz target); touches nothing shared. */
class SampleFileHeader
{
public:
    /** The most channels a sample file may have. */
    static constexpr int maxChannels = 64;
    static constexpr int minSampleRate = 8000;
    static constexpr int maxSampleRate = 768000;

    /** The most frames a file may hold (about 93 minutes at 48 kHz); the
        cache's own limit. */
    static constexpr juce::int64 maxFrames = juce::int64 { 1 } << 28;

    /** A reader of the given format for the stream, which must be seekable
        and know its length, or nullptr with the reason in `problem`. The
        reader owns the stream. */
    static std::unique_ptr<juce::AudioFormatReader> openReader (std::unique_ptr<juce::InputStream> input,
                                                                juce::AudioFormat& format,
                                                                juce::String& problem);

    /** The same for a file on disk, of the registered format its extension
        names. Only a regular file is read (a folder, a pipe or a device is
        refused with the reason), and it is never waited on. */
    static std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file,
                                                                juce::AudioFormatManager& formats,
                                                                juce::String& problem);

    /** The most frames a compressed stream of this many bytes can decode to,
        by its format's own rules: FLAC frames of at least ten bytes carrying
        at most the block size STREAMINFO gives, Vorbis packets of at least a
        byte carrying at most 4096 frames. */
    static juce::int64 mostFramesOfFlac (juce::InputStream& input);
    static juce::int64 mostFramesOfOggVorbis (juce::int64 streamBytes);
};

} // namespace vxm
