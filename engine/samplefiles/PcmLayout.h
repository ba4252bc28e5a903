#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vxm
{
/** Where a WAV or AIFF file's audio is and how its samples are stored, once
    its header walk has checked it: enough to write a plain header for JUCE's
    reader (PcmSampleReader). */
struct PcmLayout
{
    enum class Encoding { pcmLittleEndian, pcmBigEndian, floatLittleEndian, floatBigEndian };

    Encoding encoding = Encoding::pcmLittleEndian;
    int channels = 0;
    int bits = 0;
    juce::uint32 sampleRate = 0;
    juce::int64 dataStart = 0;
    juce::int64 frames = 0;

    juce::int64 bytesPerFrame() const { return (juce::int64) channels * bits / 8; }

    bool isLittleEndian() const { return encoding == Encoding::pcmLittleEndian || encoding == Encoding::floatLittleEndian; }
    bool isFloat() const { return encoding == Encoding::floatLittleEndian || encoding == Encoding::floatBigEndian; }

    /** Why a chunk walk's findings are no sample to read, or empty with the
        audio's place set in `layout`: a format header and audio must both
        have been found, and the audio must hold what the header claims, in
        the bytes there are for it (to the end of its chunk and of the file).
        A walk that stopped early, at a chunk that runs past the end of the
        file or at the most chunks walked, says why, since that, not a
        missing chunk, is what is wrong. */
    static juce::String complete (std::optional<PcmLayout>& layout, std::optional<juce::uint64> dataStart,
                                  std::optional<juce::uint64> dataSize, juce::uint64 claimedFrames, juce::int64 fileSize,
                                  const juce::String& whyTheWalkStopped);
};

} // namespace vxm
