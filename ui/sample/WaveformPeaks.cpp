/*
 * Reduces each channel of a sample to one lowest/highest pair per 256 frames and answers range
 * queries from those pairs. build fills the summary and keeps a pointer to the buffer, because
 * getMinMax goes back to the raw frames wherever a range covers only part of a block. After clear,
 * queries give (0, 0) until the next build.
 */
#include "ui/sample/WaveformPeaks.h"

#include <algorithm>

namespace vxm
{
namespace
{
// Needs start < end: the first frame is read before the loop to seed both values.
std::pair<float, float> scan (const float* data, juce::int64 start, juce::int64 end)
{
    auto lo = data[start], hi = data[start];
    for (auto i = start + 1; i < end; ++i)
    {
        lo = std::min (lo, data[i]);
        hi = std::max (hi, data[i]);
    }
    return { lo, hi };
}
} // namespace

void WaveformPeaks::build (const juce::AudioBuffer<float>& buffer)
{
    source = &buffer;
    peaks.assign ((size_t) buffer.getNumChannels(), {});
    const juce::int64 frames = buffer.getNumSamples();

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto& channelPeaks = peaks[(size_t) c];
        // The extra entry leaves room for a short last block: 600 frames give 600 / 256 + 1 = 3.
        channelPeaks.reserve ((size_t) (frames / framesPerPeak + 1));
        const auto* data = buffer.getReadPointer (c);

        for (juce::int64 start = 0; start < frames; start += framesPerPeak)
            channelPeaks.push_back (scan (data, start, std::min (frames, start + framesPerPeak)));
    }
}

void WaveformPeaks::clear()
{
    source = nullptr;
    peaks.clear();
}

std::pair<float, float> WaveformPeaks::getMinMax (int channel, juce::int64 start, juce::int64 count) const
{
    if (source == nullptr || channel < 0 || channel >= (int) peaks.size())
        return { 0.0f, 0.0f };

    const juce::int64 frames = source->getNumSamples();
    start = std::max<juce::int64> (0, start);
    const auto end = std::min (frames, start + std::max<juce::int64> (0, count));

    if (start >= end)
        return { 0.0f, 0.0f };

    const auto* data = source->getReadPointer (channel);
    // Rounded up here and down below, so only blocks wholly inside the range count. For [100,
    // 1000) this gives 1 and 3: blocks 1 and 2 come from the summary, frames 100-255 and 768-999
    // are scanned.
    const auto firstWhole = (start + framesPerPeak - 1) / framesPerPeak;
    const auto lastWhole = end / framesPerPeak; // one past the last whole block

    if (firstWhole >= lastWhole)
        return scan (data, start, end);

    // Starts inverted, so the first merged part replaces both values.
    auto result = std::make_pair (std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest());
    auto merge = [&result] (std::pair<float, float> part)
    {
        result.first = std::min (result.first, part.first);
        result.second = std::max (result.second, part.second);
    };

    if (start < firstWhole * framesPerPeak)
        merge (scan (data, start, firstWhole * framesPerPeak));

    const auto& channelPeaks = peaks[(size_t) channel];
    for (auto block = firstWhole; block < lastWhole; ++block)
        merge (channelPeaks[(size_t) block]);

    if (lastWhole * framesPerPeak < end)
        merge (scan (data, lastWhole * framesPerPeak, end));

    return result;
}
} // namespace vxm
