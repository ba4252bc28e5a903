// The voices' AHDSR envelopes: stage timing to the sample for both kinds, the
// worked examples, and a release that always falls to 0 from where it began.

#include "engine/FixedLengthEnvelope.h"
#include "engine/FreeTimeEnvelope.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Stage = vxm::EnvelopeBase::Stage;

struct Trace
{
    std::vector<double> levels; // levels[n]: getValue after n advances
    int firstFinished = -1;     // 1-based number of the advance that first returned true
};

Trace run (vxm::EnvelopeBase& envelope, int advances)
{
    Trace trace;
    trace.levels.push_back (envelope.getValue());

    for (int n = 1; n <= advances; ++n)
    {
        if (envelope.advance() && trace.firstFinished < 0)
            trace.firstFinished = n;

        trace.levels.push_back (envelope.getValue());
    }

    return trace;
}

// Levels expected after n advances, with the sample on which each stage ends.
struct Segment
{
    int fromAdvance, toAdvance;
    double fromLevel, toLevel;
};

void expectSegments (const Trace& trace, const std::vector<Segment>& segments)
{
    for (const auto& s : segments)
        for (int n = s.fromAdvance; n <= s.toAdvance; ++n)
        {
            const auto expected = s.fromLevel + (s.toLevel - s.fromLevel) * (n - s.fromAdvance)
                                                    / std::max (1, s.toAdvance - s.fromAdvance);
            ASSERT_NEAR (trace.levels[(size_t) n], expected, 1.0e-9) << "after " << n << " advances";
        }
}

TEST (Envelope, FixedLengthWorkedExample)
{
    // T 1000, attack 0.1, no hold, decay 0.2, sustain 0.5, release 0.1.
    vxm::FixedLength::Envelope envelope;
    envelope.setLengthParameters (1000, 0.1, 0.0, 0.2, 0.5, 0.1);

    const auto trace = run (envelope, 1005);

    expectSegments (trace, {
                               { 0, 100, 0.0, 1.0 },   // +0.01 per sample
                               { 100, 300, 1.0, 0.5 }, // -0.0025 per sample
                               { 300, 900, 0.5, 0.5 },
                               { 900, 1000, 0.5, 0.0 }, // -0.005 per sample
                           });
    EXPECT_EQ (trace.firstFinished, 1001);
    EXPECT_EQ (envelope.getStage(), Stage::finishedStage);
}

TEST (Envelope, StageTimingToTheSample)
{
    // Each kind with a hold and every stage of a different length; a free-time
    // envelope sits in its sustain until it is released.
    struct Case
    {
        const char* name;
        bool fixedLength;
        double total; // samples, or the sample rate
        double attack, hold, decay, sustain, release;
        int attackSamples, holdSamples, decaySamples, releaseSamples;
    };

    const Case cases[] {
        { "fixed 4800", true, 4800, 0.05, 0.1, 0.25, 0.4, 0.2, 240, 480, 1200, 960 },
        { "fixed, truncated", true, 1001, 0.0333, 0.01, 0.1, 0.7, 0.3333, 33, 10, 100, 333 },
        { "free 48 kHz", false, 48000, 0.01, 0.005, 0.02, 0.6, 0.05, 480, 240, 960, 2400 },
        { "free 44.1 kHz", false, 44100, 0.003, 0.0, 0.5, 0.25, 0.001, 132, 0, 22050, 44 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        vxm::FixedLength::Envelope fixed;
        vxm::FreeTime::Envelope free;
        vxm::EnvelopeBase& envelope = c.fixedLength ? (vxm::EnvelopeBase&) fixed : free;

        if (c.fixedLength)
            envelope.setLengthParameters ((int) c.total, c.attack, c.hold, c.decay, c.sustain, c.release);
        else
            envelope.setTimeParameters (c.total, c.attack, c.hold, c.decay, c.sustain, c.release);

        const auto a = c.attackSamples, h = a + c.holdSamples, d = h + c.decaySamples;
        const auto sustainEnd = c.fixedLength ? (int) c.total - c.releaseSamples : d + 20000;
        auto trace = run (envelope, sustainEnd);

        expectSegments (trace, { { 0, a, 0.0, 1.0 }, { a, h, 1.0, 1.0 }, { h, d, 1.0, c.sustain },
                                 { d, sustainEnd, c.sustain, c.sustain } });
        EXPECT_EQ (trace.firstFinished, -1);

        if (! c.fixedLength)
        {
            EXPECT_EQ (envelope.getStage(), Stage::sustainStage);
            envelope.release();
        }

        const auto releaseTrace = run (envelope, c.releaseSamples + 3);
        expectSegments (releaseTrace, { { 0, c.releaseSamples, c.sustain, 0.0 } });
        EXPECT_EQ (releaseTrace.firstFinished, c.releaseSamples + 1);
    }
}

TEST (Envelope, InstantAttackStartsAtFullLevel)
{
    struct Case
    {
        int total;
        double attack;
    };

    // No attack, and an attack shorter than one sample (0.5 and 0.99 samples).
    for (const auto& c : { Case { 1000, 0.0 }, Case { 100, 0.005 }, Case { 100, 0.0099 } })
    {
        vxm::FixedLength::Envelope envelope;
        envelope.setLengthParameters (c.total, c.attack, 0.0, 0.1, 0.5, 0.1);
        EXPECT_EQ (envelope.getValue(), 1.0) << c.total << " × " << c.attack;
    }

    vxm::FreeTime::Envelope free;
    free.setTimeParameters (48000.0, 0.00001, 0.0, 0.1, 0.5, 0.1);
    EXPECT_EQ (free.getValue(), 1.0);
}

TEST (Envelope, ReleaseFallsFromItsLevelToZero)
{
    // Wherever the release begins, it falls in equal steps from the level it had
    // to exactly 0 over the release samples, then finishes on the next advance.
    struct Case
    {
        const char* name;
        double attack, hold, decay, sustain, release; // fractions of 1000 samples
        int advancesBeforeRelease;
        double levelAtRelease;
    };

    const Case cases[] {
        { "during the attack, sustain 0.8", 0.1, 0.0, 0.1, 0.8, 0.1, 30, 0.3 },
        { "during the hold, sustain 0.5", 0.1, 0.2, 0.1, 0.5, 0.1, 150, 1.0 },
        { "during the decay", 0.0, 0.0, 0.4, 0.2, 0.25, 100, 0.8 },
        { "in the sustain", 0.1, 0.0, 0.2, 0.5, 0.1, 400, 0.5 },
        { "sustain level 0, during the attack", 0.5, 0.0, 0.1, 0.0, 0.2, 100, 0.2 },
        { "sustain level 0, in the sustain", 0.0, 0.0, 0.01, 0.0, 0.2, 100, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto releaseSamples = (int) (1000 * c.release);

        for (const bool fixedLength : { true, false })
        {
            SCOPED_TRACE (fixedLength ? "fixed length" : "free time");
            vxm::FixedLength::Envelope fixed;
            vxm::FreeTime::Envelope free;
            vxm::EnvelopeBase& envelope = fixedLength ? (vxm::EnvelopeBase&) fixed : free;

            if (fixedLength)
                envelope.setLengthParameters (1000, c.attack, c.hold, c.decay, c.sustain, c.release);
            else
                envelope.setTimeParameters (1000.0, c.attack, c.hold, c.decay, c.sustain, c.release);

            run (envelope, c.advancesBeforeRelease);
            ASSERT_NEAR (envelope.getValue(), c.levelAtRelease, 1.0e-9);

            envelope.release();
            const auto trace = run (envelope, releaseSamples + 2);

            expectSegments (trace, { { 0, releaseSamples, c.levelAtRelease, 0.0 } });
            EXPECT_EQ (trace.levels[(size_t) releaseSamples], 0.0);
            EXPECT_EQ (trace.firstFinished, releaseSamples + 1) << "the 101st advance after the release";
        }
    }
}

TEST (Envelope, ReleaseOfAReleasingOrFinishedEnvelopeChangesNothing)
{
    vxm::FixedLength::Envelope envelope;
    envelope.setLengthParameters (1000, 0.1, 0.0, 0.2, 0.5, 0.1);
    run (envelope, 950); // 50 samples into its own release
    const auto level = envelope.getValue();

    envelope.release();
    EXPECT_EQ (envelope.getValue(), level);
    const auto trace = run (envelope, 51);
    expectSegments (trace, { { 0, 50, level, 0.0 } });
    EXPECT_EQ (trace.firstFinished, 51);

    envelope.release();
    EXPECT_TRUE (envelope.advance());
    EXPECT_EQ (envelope.getValue(), 0.0);
}

TEST (Envelope, FreeTimeSustainHoldsUntilReleased)
{
    vxm::FreeTime::Envelope envelope;
    envelope.setTimeParameters (48000.0, 0.001, 0.0, 0.001, 0.7, 0.01);

    for (int n = 0; n < 1000000; ++n)
        ASSERT_FALSE (envelope.advance());

    EXPECT_EQ (envelope.getStage(), Stage::sustainStage);
    EXPECT_NEAR (envelope.getValue(), 0.7, 1.0e-9);
}

TEST (Envelope, SetParametersRestartsAtTheAttack)
{
    vxm::FixedLength::Envelope envelope;
    envelope.setLengthParameters (100, 0.1, 0.0, 0.1, 0.5, 0.1);
    run (envelope, 200);
    ASSERT_EQ (envelope.getStage(), Stage::finishedStage);

    envelope.setLengthParameters (100, 0.1, 0.0, 0.1, 0.5, 0.1);
    EXPECT_EQ (envelope.getStage(), Stage::attackStage);
    EXPECT_EQ (envelope.getValue(), 0.0);
    EXPECT_EQ (run (envelope, 200).firstFinished, 101);
}

TEST (Envelope, FixedLengthFinishesEvenWhenItsFractionsExceedTheTotal)
{
    // The caller normalises the fractions; if it did not, the sustain count would
    // be negative. The envelope still ends, after its four stages.
    vxm::FixedLength::Envelope envelope;
    envelope.setLengthParameters (100, 0.5, 0.5, 0.5, 0.5, 0.5);
    EXPECT_EQ (run (envelope, 300).firstFinished, 201);
}

TEST (Envelope, StagesOfNoSamplesArePassedAtOnce)
{
    // No attack, hold, decay or release: the level holds 1 for the whole total,
    // then the envelope is finished at 0 with nothing to release over.
    vxm::FixedLength::Envelope envelope;
    envelope.setLengthParameters (50, 0.0, 0.0, 0.0, 0.3, 0.0);

    const auto trace = run (envelope, 60);
    expectSegments (trace, { { 0, 50, 1.0, 1.0 } });
    EXPECT_EQ (trace.firstFinished, 51);
    EXPECT_EQ (trace.levels.back(), 0.0);
}
// The Player moves its filter envelope over a silent block in one call: from
// any point of either kind, every block length lands on the level and stage
// that as many single steps reach.
TEST (Envelope, AdvancingABlockAtOnceMatchesSingleSteps)
{
    for (const bool fixed : { true, false })
        for (const int offset : { 0, 3, 130, 400, 2000 })
            for (const int length : { 1, 7, 64, 256, 1000 })
            {
                vxm::FixedLength::Envelope fixedSteps, fixedBlock;
                vxm::FreeTime::Envelope freeSteps, freeBlock;
                vxm::EnvelopeBase& steps = fixed ? (vxm::EnvelopeBase&) fixedSteps : freeSteps;
                vxm::EnvelopeBase& block = fixed ? (vxm::EnvelopeBase&) fixedBlock : freeBlock;

                for (auto* envelope : { &steps, &block })
                {
                    if (fixed)
                        envelope->setLengthParameters (900, 0.1, 0.05, 0.2, 0.4, 0.3);
                    else
                        envelope->setTimeParameters (1000.0, 0.1, 0.05, 0.2, 0.4, 0.3);

                    for (int i = 0; i < offset; ++i)
                        envelope->advance();
                }

                // A free-time envelope is let go partway, so its release is crossed too.
                for (int i = 0; i < length; ++i)
                {
                    if (! fixed && offset + i == 600)
                        steps.release();

                    steps.advance();
                }

                if (! fixed && offset <= 600 && 600 < offset + length)
                {
                    block.advanceBy (600 - offset, false);
                    block.release();
                    block.advanceBy (offset + length - 600, false);
                }
                else
                {
                    block.advanceBy (length, fixed);
                }

                EXPECT_EQ (block.getValue(), steps.getValue()) << (fixed ? "fixed" : "free") << " from " << offset << " by " << length;
                EXPECT_EQ (block.getStage(), steps.getStage()) << (fixed ? "fixed" : "free") << " from " << offset << " by " << length;
            }
}
} // namespace
