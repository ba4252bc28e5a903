#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>
#include <vector>

namespace vxm
{
/** A min/max summary of a decoded sample, so the waveform of a long file paints
    without reading every frame at every repaint. Ranges that cover whole
    summary blocks read the summary; their ragged ends read the frames, so the
    result is exactly the min/max over the frames asked for. Message thread only. */
class WaveformPeaks
{
public:
    /** Frames each summary entry covers. */
    static constexpr int framesPerPeak = 256;

    /** Summarises every channel of the buffer, which is kept by reference:
        the caller keeps the buffer alive and unchanged while it asks. */
    void build (const juce::AudioBuffer<float>& buffer);
    void clear();
    bool isBuilt() const noexcept { return source != nullptr; }

    /** The smallest and largest value of one channel over frames
        [start, start + count), clipped to the buffer; (0, 0) when nothing is left. */
    std::pair<float, float> getMinMax (int channel, juce::int64 start, juce::int64 count) const;

private:
    const juce::AudioBuffer<float>* source = nullptr;
    std::vector<std::vector<std::pair<float, float>>> peaks; // per channel, per block
};
} // namespace vxm
