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

    /** Output samples for which a channel stays saturated after an overshoot. */
    static constexpr int holdSamples = 1000;

private:
    int samplesLeft[2] {}; // output samples for which each channel is still saturated
    juce::dsp::LookupTableTransform<float> table;
};

} // namespace vxm
