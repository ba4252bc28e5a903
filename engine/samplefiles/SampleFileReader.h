#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace vxm
{
/** A sample file opened for the sample cache (SampleFileHeader::openReader),
    read from its first frame to its last, a slice at a time. The reader is
    the check: a file whose audio turns out, as it is decoded, to be what
    cannot be played as one sample is refused there with the reason, and the
    cache drops what was read.

    Loader thread (and the fuzz target); touches nothing shared. */
class SampleFileReader
{
public:
    virtual ~SampleFileReader() = default;

    /** Asked between pieces of work while a file is opened or read: true to
        give up at once (the loader is being stopped), so no file holds it. */
    using ShouldStop = std::function<bool()>;

    /** Of every frame the file gives. */
    int numChannels = 0;
    double sampleRate = 0.0;

    /** The most frames the file can give, known on opening: what the cache
        sets aside. Its audio may end sooner, where a compressed file's
        frames end before the length its header claims. */
    juce::int64 lengthInFrames = 0;

    /** Reads the next frames, in order from the first, into both channels
        of `destination` from `startFrame` (a mono file fills both): how many
        were read, fewer than `numFrames` only where the audio ends; -1 when
        the file is refused as it is read, with why in `problem` (empty when
        it was asked to stop). */
    virtual int readNext (juce::AudioBuffer<float>& destination, int startFrame, int numFrames) = 0;

    juce::String problem;

protected:
    SampleFileReader() = default;

private:
    JUCE_DECLARE_NON_COPYABLE (SampleFileReader)
};

} // namespace vxm
