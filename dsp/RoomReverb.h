#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace vxm
{
/** The room reverb of juce::Reverb (eight combs and four all-passes per
    channel, the same tunings, smoothing and arithmetic, so it sounds the same
    to the last bit), built for a per-voice insert that runs one pair at a time:
    its lines wrap by comparison rather than by division, and settings handed
    over again unchanged cost nothing.

    setSampleRate() allocates when the line lengths change; reset(),
    setParameters() and processStereo() allocate, lock and throw nothing. */
class RoomReverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    RoomReverb();

    /** Gives the settings; the gains and damping glide to them over 10 ms. */
    void setParameters (const Parameters& newParameters) noexcept;

    /** Sizes the lines for the rate (allocating only when their lengths change),
        clears them, and ends any glide at its target. */
    void setSampleRate (double sampleRate);

    /** Clears every line, keeping the settings. */
    void reset() noexcept;

    /** Adds the reverb to the pairs in place. */
    void processStereo (float* left, float* right, int numSamples) noexcept;

    /** The largest magnitude anywhere in the lines: how loud the tail still is. */
    float getLinePeak() const noexcept;

    /** What `processStereo` of silence does to a cleared reverb: the glides
        move on, the lines stay silent, the output is silence. */
    void advanceSilence (int numSamples) noexcept;

private:
    static constexpr int numCombs = 8;
    static constexpr int numAllPasses = 4;

    /** A circular line: read where it is written, one step on per sample. */
    struct Line
    {
        std::vector<float> samples;
        int index = 0;
        float last = 0.0f; // the comb's damping low-pass; unused by an all-pass

        void setSize (int size);
        void clear() noexcept;
        float getPeak() const noexcept;

        float comb (float input, float damp, float feedbackLevel) noexcept
        {
            const auto output = samples[(size_t) index];
            last = (output * (1.0f - damp)) + (last * damp);
            last += 0.1f; // as juce::Reverb keeps denormals out, with the same rounding
            last -= 0.1f;
            auto written = input + (last * feedbackLevel);
            written += 0.1f;
            written -= 0.1f;
            samples[(size_t) index] = written;
            step();
            return output;
        }

        float allPass (float input) noexcept
        {
            const auto buffered = samples[(size_t) index];
            auto written = input + (buffered * 0.5f);
            written += 0.1f;
            written -= 0.1f;
            samples[(size_t) index] = written;
            step();
            return buffered - input;
        }

        void step() noexcept
        {
            if (++index == (int) samples.size())
                index = 0;
        }
    };

    void updateDamping() noexcept;

    Parameters parameters;
    float gain = 0.015f;
    std::array<std::array<Line, numCombs>, 2> combs;
    std::array<std::array<Line, numAllPasses>, 2> allPasses;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomReverb)
};
} // namespace vxm
