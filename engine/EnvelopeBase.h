#pragma once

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
