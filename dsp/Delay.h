#pragma once

#include <juce_dsp/juce_dsp.h>

namespace vxm
{
/** Stereo feedback delay, fully wet, one sample pair at a time, with an optional
    ping-pong path in which each channel feeds the other.

    The block knows nothing of tempo: owners turn milliseconds or note divisions
    into whole samples before they call setDelay. The maximum is sixty seconds at
    44.1 kHz whatever the rate, so the same line serves every owner.

    prepare() obtains and clears the line's memory (about 21 MB, all of it
    resident from then on); processSample() allocates, locks, takes no page
    from the system and throws nothing. */
class Delay
{
public:
    static constexpr int maximumDelaySamples = 2646000;

    /** What enters the line is held within ±this. A feedback above 1 makes every
        echo louder than the last; without a bound the line would overflow to
        infinity within a few thousand echoes and poison everything it feeds.
        80 dB over full scale, far past anything the limiter lets through. */
    static constexpr float maximumLineLevel = 1.0e4f;

    Delay();
    ~Delay();

    /** Sizes and clears both channels of the line. Must run before processSample. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Whole samples, limited to 0 ... maximumDelaySamples. Takes effect at the next
        sample, without smoothing: the send sets it on every sample. */
    void setDelay (int samples);

    /** Limited to 0 ... 1.1; above 1 every echo is louder than the last, up to
        maximumLineLevel. */
    void setFeedback (float newFeedback);

    void setPingPong (bool shouldPingPong);

    /** One stereo step; the outputs carry the delayed signal only. */
    void processSample (float inputLeft, float inputRight, float& outputLeft, float& outputRight) noexcept;

    /** Below this (-120 dB) what enters the line counts as silence. */
    static constexpr float quietLevel = 1.0e-6f;

    /** True once everything the line holds, every slot any delay time can read,
        entered it below quietLevel: with no input and a feedback below 1 it
        can only fall further, so an owner may stop running it until the next
        input (a cleared line counts as quiet). */
    bool holdsOnlyQuiet() const noexcept { return quietPushes >= wholeLine; }

private:
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd> line;
    // Pushes in a row below quietLevel, counted up to the line's length (with
    // the interpolation's look-ahead).
    static constexpr int wholeLine = maximumDelaySamples + 8;
    int quietPushes = 0;

    float feedback = 0.0f;
    bool pingPong = false; // every owner sets it before the first sample

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Delay)
};
} // namespace vxm
