#pragma once

#include <atomic>
#include <utility>

namespace vxm
{
/** The last stage of the output: a peak limiter with a ceiling of full scale, an
    instant attack, a hold and an exponential release (60 dB over the release time).

    Everything but getAndClearLimiting() belongs to the audio thread; the limiting
    flag is the one value shared with the editor's limiter light, which polls it.

    Whatever comes in, what goes out is finite: a sample that is infinite or NaN
    leaves as silence instead of reaching the host. */
class SafetyLimiter
{
public:
    /** Stores the rate and re-derives the hold length and the release coefficient.
        The envelope and the hold in progress are kept. */
    void prepare (float newSampleRate);

    void setHoldTime (float seconds);
    float getHoldTime() const noexcept { return holdTime; }

    /** 0 makes the envelope follow the peak as soon as the hold has run out. */
    void setReleaseTime (float seconds);
    float getReleaseTime() const noexcept { return releaseTime; }

    /** The limited pair. */
    std::pair<float, float> processSample (float left, float right) noexcept;

    /** True when nothing is held or releasing: silence then leaves as silence,
        and advanceSilence() stands for processing it. */
    bool isAtRest() const noexcept { return envelope == 0.0f; }

    /** The state `numSamples` silent pairs leave a limiter at rest in. */
    void advanceSilence (int numSamples) noexcept
    {
        if (numSamples > 0)
            holdCounter = holdSamples;
    }

    /** Whether any pair was turned down since the last call; clears the flag. */
    bool getAndClearLimiting() noexcept { return limiting.exchange (false); }

private:
    // Raised by the audio thread, read and cleared by the limiter light's timer.
    std::atomic<bool> limiting { false };
    float releaseTime = 0.1f;
    float holdTime = 0.1f;
    float sampleRate = 0.0f;
    float releaseCoefficient = 0.0f;
    int holdSamples = 0;
    float envelope = 0.0f;
    int holdCounter = 0;
};
} // namespace vxm
