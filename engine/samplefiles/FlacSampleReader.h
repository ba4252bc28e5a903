#pragma once

#include "engine/samplefiles/SampleFileReader.h"

#include <memory>

namespace vxm
{
/** A FLAC file, decoded by libFLAC frame after frame as the cache reads it.

    Its metadata blocks are walked first as the decoder walks them, so a
    block that runs past the end of the file, or a stream of no frames, is
    refused with its reason rather than read as silence. Then the reader is
    the check: libFLAC checks each frame's header and checksum as it hands
    out its samples, and each frame is held there to the channels, depth and
    rate STREAMINFO gave (a frame of fewer channels would be read from
    channels that are not there, one of another depth at the wrong level, one
    of another rate at the wrong pitch). A file whose frame changes shape is
    refused at that frame. The decoder hands out silence for a frame it
    could not decode, so a stream none of whose first frames decodes whole
    is refused too, rather than loaded as silence.

    The length is what the frames hold, up to the length STREAMINFO claims;
    a stream that does not say its length is walked once for it, each frame
    found and skipped, not decoded. */
class FlacSampleReader final : public SampleFileReader
{
public:
    /** The reader, or nullptr with why in `problem`. */
    static std::unique_ptr<SampleFileReader> open (std::unique_ptr<juce::InputStream> input, juce::String& problem,
                                                   const ShouldStop& shouldStop);

    /** The most frames a FLAC stream of these bytes can decode to, by the
        format's own rules: frames of at least ten bytes (or the smallest
        STREAMINFO gives) carrying at most the block size STREAMINFO gives. */
    static juce::int64 mostFrames (juce::InputStream& input);

    ~FlacSampleReader() override;

    int readNext (juce::AudioBuffer<float>& destination, int startFrame, int numFrames) override;

private:
    struct Decoder;

    FlacSampleReader (std::unique_ptr<juce::InputStream> input, const ShouldStop& shouldStop);

    std::unique_ptr<Decoder> decoder;
};

} // namespace vxm
