#include "engine/EnvelopeBase.h"

#include <algorithm>
#include <limits>

namespace vxm
{
namespace
{
    /** A stage length truncated to whole samples; garbage lengths give none. */
    int toSampleCount (double samples) noexcept
    {
        if (! (samples > 0.0))
            return 0;

        if (samples >= (double) std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();

        return (int) samples;
    }
} // namespace

void EnvelopeBase::setStages (double attack, double hold, double decay, double sustainLevel, double release,
                              double totalSamples) noexcept
{
    attackSamples = attack == 0.0 ? 0 : toSampleCount (totalSamples * attack);

    if (attackSamples >= 1)
    {
        level = 0.0;
        attackStep = 1.0 / attackSamples;
    }
    else
    {
        // An attack shorter than one sample starts at full level, like none at all.
        level = 1.0;
    }

    holdSamples = hold == 0.0 ? 0 : toSampleCount (totalSamples * hold);

    decaySamples = toSampleCount (totalSamples * decay);
    if (decaySamples > 0)
        decayStep = (1.0 - sustainLevel) / decaySamples;

    // The release step is set when the release begins, from the level reached then.
    releaseSamples = toSampleCount (totalSamples * release);

    stage = attackStage;
}

void EnvelopeBase::release() noexcept
{
    if (stage < releaseStage)
        beginRelease();
}

void EnvelopeBase::beginRelease() noexcept
{
    stage = releaseStage;

    // From the level reached, not from the sustain level: a release that starts
    // during the attack or hold, or with a sustain level of 0, still ends at 0.
    if (releaseSamples > 0)
        releaseStep = level / releaseSamples;
}

bool EnvelopeBase::advanceStages (bool sustainRunsOut) noexcept
{
    // Several empty stages pass within one call. A count below zero (fractions
    // that summed above 1) ends its stage too, so the envelope always finishes.
    if (stage == attackStage && attackSamples <= 0)
        stage = holdStage;

    if (stage == holdStage && holdSamples <= 0)
        stage = decayStage;

    if (stage == decayStage && decaySamples <= 0)
        stage = sustainStage;

    if (sustainRunsOut && stage == sustainStage && sustainSamples <= 0)
        beginRelease();

    if (stage == releaseStage && releaseSamples <= 0)
    {
        stage = finishedStage;
        level = 0.0;
    }

    switch (stage)
    {
        case attackStage:
            level = std::min (1.0, level + attackStep);
            --attackSamples;
            break;

        case holdStage:
            --holdSamples;
            break;

        case decayStage:
            level = std::max (0.0, level - decayStep);
            --decaySamples;
            break;

        case sustainStage:
            if (sustainRunsOut)
                --sustainSamples;
            break;

        case releaseStage:
            // The last release sample lands on 0 exactly, whatever rounding did before.
            level = --releaseSamples == 0 ? 0.0 : std::max (0.0, level - releaseStep);
            break;

        default:
            break;
    }

    return stage == finishedStage;
}

} // namespace vxm
