#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace vxm
{
/** One decoded sample file. The sample cache creates it when the file is first
    requested and fills it on its loader thread; step records and voices share
    it. Nobody but the loader may touch `buffer` or `sampleRate` until `ready`
    reads true: the loader sets `ready` with release ordering after the last
    frame, so a reader that sees it also sees the whole buffer. */
class AudioData
{
public:
    AudioData() = default;

    /** Always two channels once loading has begun (a mono file fills both). */
    juce::AudioBuffer<float> buffer;
    /** The file's rate in hertz, truncated to whole hertz. */
    int sampleRate = 0;
    /** Set once, never cleared. Data of a file that failed stays not ready. */
    std::atomic<bool> ready { false };
    /** The sample id (see SampleCache::getSampleId), sign-extended. */
    juce::int64 id = 0;

private:
    JUCE_DECLARE_NON_COPYABLE (AudioData)
};

} // namespace vxm
