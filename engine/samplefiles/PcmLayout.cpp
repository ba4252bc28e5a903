/*
 * Turns what a chunk walk found into a layout that can be read, or into the reason it cannot. The
 * checks run in order: was enough found, does the claimed length fit the bytes there are, is it
 * within the loader's limit, is it more than nothing. The caller must already have set the
 * layout's channels and bits, since the frame size worked out from them is a divisor here.
 */
#include "engine/samplefiles/PcmLayout.h"

#include "engine/samplefiles/SampleFileHeader.h"

namespace vxm
{
juce::String PcmLayout::complete (std::optional<PcmLayout>& layout, std::optional<juce::uint64> dataStart,
                                  std::optional<juce::uint64> dataSize, juce::uint64 claimedFrames, juce::int64 fileSize,
                                  const juce::String& whyTheWalkStopped)
{
    if (whyTheWalkStopped.isNotEmpty() && (! layout.has_value() || ! dataStart.has_value()))
        return whyTheWalkStopped;

    if (! layout.has_value())
        return "The file has no format header.";

    if (! dataStart.has_value() || ! dataSize.has_value())
        return "The file holds no audio.";

    layout->dataStart = (juce::int64) *dataStart;

    const auto frameBytes = (juce::uint64) layout->bytesPerFrame();
    const auto inFile = layout->dataStart <= fileSize ? (juce::uint64) (fileSize - layout->dataStart) : 0;
    // Whole frames only: with 4-byte frames, a chunk said to hold 4000 bytes but starting at byte
    // 44 of a 1044-byte file gives min (4000, 1000) / 4 = 250.
    const auto mostFrames = std::min (*dataSize, inFile) / frameBytes;

    // Compared while both are unsigned, so a huge claim cannot turn negative first; past this line
    // both counts fit the signed casts below.
    if (claimedFrames > mostFrames)
        return SampleFileHeader::claimsTooMuch;

    if (auto why = SampleFileHeader::checkLength ((juce::int64) claimedFrames, (juce::int64) mostFrames); why.isNotEmpty())
        return why;

    // A row of no frames would look loaded and play nothing.
    if (claimedFrames == 0)
        return "The file holds no audio: its audio chunk is empty.";

    layout->frames = (juce::int64) claimedFrames;
    return {};
}

} // namespace vxm
