/*
 * Runs the shared stages with a sustain that counts down and starts the release itself.
 */
#include "engine/FixedLengthEnvelope.h"

namespace vxm::FixedLength
{
bool Envelope::advance() noexcept
{
    return advanceStages (true);
}

void Envelope::setLengthParameters (int totalSamples, double attack, double hold, double decay, double sustainLevel,
                                    double release) noexcept
{
    setStages (attack, hold, decay, sustainLevel, release, (double) totalSamples);
    // Needs the truncated counts from setStages: 1000 samples at 0.25, 0, 0.25 and 0.25 leave 250.
    sustainSamples = totalSamples - attackSamples - holdSamples - decaySamples - releaseSamples;
}

} // namespace vxm::FixedLength
