#pragma once

#include "engine/samplefiles/SampleFileReader.h"
#include "engine/samplefiles/SampleFileTypes.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace vxm
{
/** Opens a sample file for reading, refusing what would crash, hang or
    overfill the host, by the reader of the format its extension names (each
    format's header walk and reader is a unit of its own): WAV and RF64
    (WavFileHeader), AIFF and AIFF-C (AiffFileHeader), both read by
    PcmSampleReader from what their walk checked; FlacSampleReader and
    OggVorbisSampleReader, which check every frame and link as they decode
    it. Here are the rules all of them hold a file to.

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

    /** A reader of the stream as the decoder's format, or nullptr with the
        reason in `problem`. The stream must be seekable and know its length;
        the reader owns it. */
    static std::unique_ptr<SampleFileReader> openReader (std::unique_ptr<juce::InputStream> input,
                                                         SampleFileTypes::Decoder decoder,
                                                         juce::String& problem,
                                                         const SampleFileReader::ShouldStop& shouldStop = {});

    /** The same for a file on disk, of the format its extension names. Only
        a regular file is read (a folder, a pipe or a device is refused with
        the reason), and it is never waited on. */
    static std::unique_ptr<SampleFileReader> openReader (const juce::File& file,
                                                         juce::String& problem,
                                                         const SampleFileReader::ShouldStop& shouldStop = {});

    //==============================================================================
    // The rules every format's unit holds a file to, and the reasons it gives.
    static const juce::String damaged;
    static const juce::String claimsTooMuch;
    static const juce::String unreadableSamples;
    static const juce::String doubleFloats;

    /** Why a file of this many channels at this rate cannot be played; empty when it can. */
    static juce::String checkChannelsAndRate (juce::int64 channels, double sampleRate);

    /** Why a file of this many frames cannot be loaded (more than its bytes
        can carry by its format's rules, or than the cache holds); empty when
        it can. */
    static juce::String checkLength (juce::int64 frames, juce::int64 mostFramesItsBytesCarry);

    /** The reason for more than `limit` of something a walk counts before it
        stops: "over 10000 chunks before its audio". */
    static juce::String tooMany (int limit, const juce::String& what);

    /** Chunks or blocks walked at most before the audio is found; real files carry a handful. */
    static constexpr int maxChunks = 10000;
};

} // namespace vxm
