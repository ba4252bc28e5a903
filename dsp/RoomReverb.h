#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace vxm
{
/** The room reverb of juce::Reverb (eight combs and four all-passes per
    channel, the same tunings, smoothing and arithmetic, so it sounds the same
    to the last bit), built for a per-voice insert: its lines wrap by comparison
    rather than by division, once per stretch between two line ends rather than
    every sample, and settings handed over again unchanged cost nothing.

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
    static constexpr int shortestStretch = 16;

    /** A circular line: read where it is written, one step on per sample
        (moved on a stretch at a time). */
    struct Line
    {
        std::vector<float> samples;
        int index = 0;
        float last = 0.0f; // the comb's damping low-pass; unused by an all-pass

        void setSize (int size);
        void clear() noexcept;
        float getPeak() const noexcept;

        /** One comb step on the slot being read and written. */
        static float combStep (float& slot, float& last, float input, float damp, float feedbackLevel) noexcept
        {
            const auto output = slot;
            last = (output * (1.0f - damp)) + (last * damp);
            last += 0.1f; // as juce::Reverb keeps denormals out, with the same rounding
            last -= 0.1f;
            auto written = input + (last * feedbackLevel);
            written += 0.1f;
            written -= 0.1f;
            slot = written;
            return output;
        }

        /** One all-pass step on the slot being read and written. */
        static float allPassStep (float& slot, float input) noexcept
        {
            const auto buffered = slot;
            auto written = input + (buffered * 0.5f);
            written += 0.1f;
            written -= 0.1f;
            slot = written;
            return buffered - input;
        }

        float comb (float input, float damp, float feedbackLevel) noexcept
        {
            const auto output = combStep (samples[(size_t) index], last, input, damp, feedbackLevel);
            step();
            return output;
        }

        float allPass (float input) noexcept
        {
            const auto output = allPassStep (samples[(size_t) index], input);
            step();
            return output;
        }

        void step() noexcept
        {
            if (++index == (int) samples.size())
                index = 0;
        }

        /** Moves on `count` samples, at most to the line's end. */
        void advance (int count) noexcept
        {
            index += count;

            if (index == (int) samples.size())
                index = 0;
        }
    };

    void updateDamping() noexcept;
    /** processStereo a sample at a time, each line stepping on its own. */
    void processPairs (float* left, float* right, int numSamples) noexcept;
    /** processStereo over a stretch in which no line reaches its end. */
    void processStretch (float* left, float* right, int numSamples) noexcept;

    Parameters parameters;
    float gain = 0.015f;
    std::array<std::array<Line, numCombs>, 2> combs;
    std::array<std::array<Line, numAllPasses>, 2> allPasses;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomReverb)
};
} // namespace vxm
