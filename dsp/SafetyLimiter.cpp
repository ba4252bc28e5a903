/*
 * Limits a stereo pair to a magnitude of 1 with one gain for both channels, taken from an envelope
 * that jumps to new peaks, holds, then decays exponentially from sample to sample.
 */
#include "dsp/SafetyLimiter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vxm
{
namespace
{
// Non-finite values must not poison the envelope, and subnormals would only cost time.
float sanitise (float value) noexcept
{
    if (! std::isfinite (value) || std::abs (value) < std::numeric_limits<float>::min())
        return 0.0f;

    return value;
}

float finiteOrSilent (float value) noexcept
{
    return std::isfinite (value) ? value : 0.0f;
}
} // namespace

void SafetyLimiter::prepare (float newSampleRate)
{
    // Must come first: both setters below turn their seconds into per-sample values using this
    // rate.
    sampleRate = newSampleRate;
    setHoldTime (holdTime);
    setReleaseTime (releaseTime);
}

void SafetyLimiter::setHoldTime (float seconds)
{
    holdTime = seconds;
    holdSamples = (int) (sampleRate * seconds);
}

void SafetyLimiter::setReleaseTime (float seconds)
{
    releaseTime = seconds;
    // Raised to sampleRate * seconds this gives 0.001, so under silence the envelope falls a
    // thousandfold in the release time; 0 drops it straight to the current peak.
    releaseCoefficient = seconds == 0.0f ? 0.0f
                                         : std::pow (0.001f, 1.0f / (sampleRate * seconds));
}

std::pair<float, float> SafetyLimiter::processSample (float left, float right) noexcept
{
    const auto peak = std::max (std::abs (sanitise (left)), std::abs (sanitise (right)));

    float candidate;

    if (holdCounter > 0)
    {
        candidate = envelope;
        --holdCounter;
    }
    else
    {
        candidate = envelope * releaseCoefficient + (1.0f - releaseCoefficient) * peak;
    }

    // Instant attack: a peak at or above the envelope takes over and restarts the hold.
    if (! (candidate > peak))
    {
        candidate = peak;
        holdCounter = holdSamples;
    }

    envelope = sanitise (candidate);

    // A peak of 2 gives gain 0.5, and a 0.5 sample during the hold leaves as 0.25.
    const auto gain = candidate > 1.0f ? 1.0f / candidate : 1.0f;

    if (gain < 1.0f)
        limiting.store (true);

    return { finiteOrSilent (left) * gain, finiteOrSilent (right) * gain };
}
} // namespace vxm
