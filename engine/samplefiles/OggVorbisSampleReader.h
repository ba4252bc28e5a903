#pragma once

#include "engine/samplefiles/SampleFileReader.h"

#include <memory>

namespace vxm
{
/** An Ogg Vorbis file, decoded by libvorbis from its first page to its
    last: one link of a chained file (streams joined end to end, as some tools
    save them) at a time, each link decoded with its own headers and those
    let go when the next begins, so a file of many links costs no more memory
    than one of one. A link begins where a Vorbis identification header
    begins a page, whatever its serial number: tools that join files keep
    each file's, so two links may share one. The reader is the check: every
    link must have the first one's channels and rate (one of fewer channels
    would be read from channels that are not there, one of another rate at
    the wrong pitch).

    On opening, every page is read once, without decoding, for the length
    (from the pages' positions, link by link; the frames decoded are held to
    it) and for what would cost more than the audio: a file of more links
    than `maxLinks`, or a header packet larger than real files carry (a
    comment packet holding pictures of many MB), is refused there, before
    any of it is gathered. */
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
