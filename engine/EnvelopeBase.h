#pragma once

#include <algorithm>

namespace vxm
{
/** A sample-counted linear AHDSR envelope: attack, hold, decay, sustain and
    release, each a number of samples counted down by `advance`. The two kinds
    differ in how they are set and in whether the sustain ends by itself
    (FixedLength::Envelope, FreeTime::Envelope).

    A release always falls from the level the envelope had when the release
    began to exactly 0 over the release samples, whatever the sustain level, so
    a voice never ends on a step and a sustain level of 0 still releases.

    Audio thread only; nothing here allocates.
*/
class EnvelopeBase
{
public:
    enum Stage
    {
        attackStage = 0,
        holdStage,
        decayStage,
        sustainStage,
        releaseStage,
        finishedStage
    };

    EnvelopeBase() = default;
    virtual ~EnvelopeBase() = default;

    /** Moves on by one sample; true when the envelope is finished after the move. */
    virtual bool advance() noexcept = 0;

    /** Attack, hold, decay and release as fractions of `totalSamples`; the sum of
        the four is kept at or below 1 by the caller. Restarts at the attack. */
    virtual void setLengthParameters (int totalSamples, double attack, double hold, double decay,
                                      double sustainLevel, double release) noexcept = 0;

    /** Attack, hold, decay and release in seconds. Restarts at the attack. */
    virtual void setTimeParameters (double sampleRate, double attack, double hold, double decay,
                                    double sustainLevel, double release) noexcept = 0;

    /** The level for the coming sample, 0 to 1. */
    double getValue() const noexcept { return level; }

    /** Starts the release from wherever the envelope is; an envelope already
        releasing or finished goes on as it was. */
    void release() noexcept;

    int getStage() const noexcept { return stage; }

    /** How many of the coming `advance` calls stay in the current stage, each
        moving the level by that stage's own rule: a voice renders that many
        samples without looking at stage changes. A sustain the envelope holds
        until released, and a finished envelope, count as endless.
        @param sustainEnds  true for the kind whose sustain runs out by itself */
    int samplesInStage (bool sustainEnds) const noexcept
    {
        constexpr int endless = 1 << 30;

        switch (stage)
        {
            case attackStage:  return attackSamples > 0 ? attackSamples : 0;
            case holdStage:    return holdSamples > 0 ? holdSamples : 0;
            case decayStage:   return decaySamples > 0 ? decaySamples : 0;
            case sustainStage: return sustainEnds ? (sustainSamples > 0 ? sustainSamples : 0) : endless;
            // The last release sample lands on 0 by a rule of its own.
            case releaseStage: return releaseSamples > 1 ? releaseSamples - 1 : 0;
            default:           return endless; // finished: the level rests at 0
        }
    }

    /** Advances `count` samples inside the current stage (at most
        `samplesInStage`), writing the level each sample reads into `levels`
        when it is given; the same arithmetic as `count` calls to `advance`. */
    void advanceInStage (int count, bool sustainEnds, double* levels) noexcept
    {
        const auto moveLevel = [this, count, levels] (auto&& next)
        {
            auto value = level;

            for (int i = 0; i < count; ++i)
            {
                if (levels != nullptr)
                    levels[i] = value;

                value = next (value);
            }

            level = value;
        };

        switch (stage)
        {
            case attackStage:
                moveLevel ([step = attackStep] (double value) { return value + step < 1.0 ? value + step : 1.0; });
                attackSamples -= count;
                return;

            case decayStage:
                moveLevel ([step = decayStep] (double value) { return value - step > 0.0 ? value - step : 0.0; });
                decaySamples -= count;
                return;

            case releaseStage:
                moveLevel ([step = releaseStep] (double value) { return value - step > 0.0 ? value - step : 0.0; });
                releaseSamples -= count;
                return;

            case holdStage:
                holdSamples -= count;
                break;

            case sustainStage:
                if (sustainEnds)
                    sustainSamples -= count;
                break;

            default:
                break;
        }

        if (levels != nullptr)
            std::fill (levels, levels + count, level);
    }

    /** Moves on by `count` samples: the same arithmetic as `count` calls to
        `advance`, a stage at a time. */
    void advanceBy (int count, bool sustainEnds) noexcept
    {
        while (count > 0)
        {
            if (const int inStage = std::min (count, samplesInStage (sustainEnds)); inStage > 0)
            {
                advanceInStage (inStage, sustainEnds, nullptr);
                count -= inStage;
            }
            else
            {
                advanceStages (sustainEnds);
                --count;
            }
        }
    }

protected:
    /** Counts and steps for the given lengths in samples (fractional lengths are
        truncated); the sustain gets whatever `totalSamples` leaves. */
    void setStages (double attack, double hold, double decay, double sustainLevel, double release,
                    double totalSamples) noexcept;

    bool advanceStages (bool sustainRunsOut) noexcept;

    double level = 0.0;
    int attackSamples = 0;
    int holdSamples = 0;
    int decaySamples = 0;
    int sustainSamples = 0;
    int releaseSamples = 0;
    double attackStep = 0.0;
    double decayStep = 0.0;
    double releaseStep = 0.0;
    int stage = attackStage;

private:
    void beginRelease() noexcept;
};

} // namespace vxm
