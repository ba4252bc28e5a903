#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vxm
{
/** The voices' soft saturation. An output that overshoots full scale turns the
    tanh curve on for that channel for the next 1000 output samples, counted
    from the latest overshoot, so a hot note is rounded off for a while rather
    than clipped sample by sample.

    The tanh table is built once per process, by the first voice made, and
    shared by every voice of every instance; `process` allocates nothing. A channel's count survives from one note to the next,
    like the rest of a reused voice's state.
*/
class SoftSaturation
{
public:
    SoftSaturation();

    /** One output of channel 0 (left) or 1 (right); the output must be finite. */
    float process (double output, int channel) noexcept
    {
        auto& left = samplesLeft[channel & 1];

        if (std::abs (output) > 1.0)
            left = holdSamples;

        if (left <= 0)
            return (float) output;

        --left;
        return table->processSample ((float) output);
    }

    /** `process` over a run of one channel's outputs, where a non-finite output
        becomes 0 and leaves the count alone. */
    void processRun (const double* outputs, float* destination, int numSamples, int channel) noexcept
    {
        auto& left = samplesLeft[channel & 1];

        // Most runs neither overshoot nor follow an overshoot: they pass straight
        // through. Checked on the bits, without branching, so several values go
        // at once: a magnitude's bits (NaN's highest of all) exceed those of 1
        // exactly when the difference turns negative.
        if (left <= 0)
        {
            constexpr std::uint64_t magnitudeBits = ~(std::uint64_t { 1 } << 63);
            constexpr std::uint64_t oneBits = 0x3ff0000000000000;
            std::uint64_t overshoots = 0;

            for (int i = 0; i < numSamples; ++i)
            {
                std::uint64_t bits;
                std::memcpy (&bits, outputs + i, sizeof (bits));
                overshoots |= oneBits - (bits & magnitudeBits);
            }

            if ((overshoots >> 63) == 0)
            {
                for (int i = 0; i < numSamples; ++i)
                    destination[i] = (float) outputs[i];

                return;
            }
        }

        for (int i = 0; i < numSamples; ++i)
        {
            const auto output = outputs[i];

            if (! std::isfinite (output))
                destination[i] = 0.0f;
            else
                destination[i] = process (output, channel);
        }
    }

    /** Output samples for which a channel stays saturated after an overshoot. */
    static constexpr int holdSamples = 1000;

private:
    int samplesLeft[2] {}; // output samples for which each channel is still saturated
    const juce::dsp::LookupTableTransform<float>* table;
};

} // namespace vxm
