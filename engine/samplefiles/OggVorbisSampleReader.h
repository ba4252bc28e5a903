#pragma once

#include "engine/samplefiles/SampleFileReader.h"

#include <memory>

namespace vxm
{
/** An Ogg Vorbis file, decoded by vorbisfile as a stream, from its first
    page to its last: one link of a chained file (streams joined end to end,
    as some tools save them) at a time, each link's headers let go when the
    next begins, so a file of many links costs no more memory than one of
    one. The reader is the check: every link must have the first one's
    channels and rate (one of fewer channels would be read from channels
    that are not there, one of another rate at the wrong pitch), and a file
    of more links than `maxLinks` is refused where the next one begins.

    The length is found on opening from the pages' positions, read from the
    first pages and the last (and for a chained file from every page, its
    links counted as they go), and the frames decoded are held to it. */
class OggVorbisSampleReader final : public SampleFileReader
{
public:
    /** The most links a chained file may join. Each link's headers are
        decoded as it begins, under half a millisecond of the loader's time:
        this many take it about a tenth of a second. */
    static constexpr int maxLinks = 256;

    /** The reader, or nullptr with why in `problem`. */
    static std::unique_ptr<SampleFileReader> open (std::unique_ptr<juce::InputStream> input, juce::String& problem,
                                                   const ShouldStop& shouldStop);

    /** The most frames an Ogg Vorbis stream of this many bytes can decode to,
        by the format's own rules: packets of at least a byte carrying at most
        4096 frames. */
    static juce::int64 mostFrames (juce::int64 streamBytes);

    ~OggVorbisSampleReader() override;

    int readNext (juce::AudioBuffer<float>& destination, int startFrame, int numFrames) override;

private:
    struct Decoder;

    explicit OggVorbisSampleReader (std::unique_ptr<Decoder>);

    std::unique_ptr<Decoder> decoder;
};

} // namespace vxm
