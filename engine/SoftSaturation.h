#pragma once

#include <juce_dsp/juce_dsp.h>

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
    float process (double output, int channel) noexcept;

private:
    int samplesLeft[2] {}; // output samples for which each channel is still saturated
    juce::dsp::LookupTableTransform<float> table;
};

} // namespace vxm
