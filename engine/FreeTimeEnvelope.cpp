/*
 * Runs the shared stages on times in seconds, with no countdown on the sustain.
 */
#include "engine/FreeTimeEnvelope.h"

namespace vxm::FreeTime
{
bool Envelope::advance() noexcept
{
    return advanceStages (false);
}

void Envelope::setTimeParameters (double sampleRate, double attack, double hold, double decay, double sustainLevel,
                                  double release) noexcept
{
    // The rate serves as the total: 0.5 seconds at 48000 gives 24000 samples.
    setStages (attack, hold, decay, sustainLevel, release, sampleRate);
    sustainSamples = 0;
}

} // namespace vxm::FreeTime
