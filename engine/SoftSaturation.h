#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace vxm
{
/** The voices' soft saturation. An output that overshoots full scale turns the
    tanh curve on for that channel for the next 1000 output samples, counted
    from the latest overshoot, so a hot note is rounded off for a while rather
    than clipped sample by sample.

    The table is built by the constructor (once per pooled voice); `process`
    allocates nothing. A channel's count survives from one note to the next,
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
        return table.processSample ((float) output);
    }

    /** `process` over a run of one channel's outputs, where a non-finite output
        becomes 0 and leaves the count alone. */
    void processRun (const double* outputs, float* destination, int numSamples, int channel) noexcept
    {
        auto& left = samplesLeft[channel & 1];
        auto count = left;
        int i = 0;

        while (i < numSamples)
        {
            // Nothing overshot lately: the outputs pass straight through up to the
            // next one that overshoots (or is not a number).
            if (count <= 0)
            {
                const auto from = i;

                while (i < numSamples && std::abs (outputs[i]) <= 1.0)
                    ++i;

                for (int j = from; j < i; ++j)
                    destination[j] = (float) outputs[j];

                if (i == numSamples)
                    break;
            }

            const auto output = outputs[i];

            if (! (std::abs (output) <= 1.0))
            {
                if (! std::isfinite (output))
                {
                    destination[i++] = 0.0f;
                    continue;
                }

                count = holdSamples;
            }

            if (count <= 0)
            {
                destination[i++] = (float) output;
            }
            else
            {
                --count;
                destination[i++] = table.processSample ((float) output);
            }
        }

        left = count;
    }

    /** Output samples for which a channel stays saturated after an overshoot. */
    static constexpr int holdSamples = 1000;

private:
    int samplesLeft[2] {}; // output samples for which each channel is still saturated
    juce::dsp::LookupTableTransform<float> table;
};

} // namespace vxm
