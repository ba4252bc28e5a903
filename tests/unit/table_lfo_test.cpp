// The table LFO: its shared wave tables, slew, folding, tempo sync, and the
// parameters each LFO carries with their value texts.

#include "qlw/lfo/LFOwithParameters.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using qlw::Legacy::LFO;
using qlw::Legacy::LFOwithParameters;

// Kept as a double because it serves as a sample rate; the block tests cast it back to int when
// they count samples. The expected values below rest on 32768 entries, so 8192 is a quarter of a
// cycle.
constexpr double tableSize = LFO::tableSize;

// At this rate 1 Hz moves the phase by exactly one table entry per sample, so
// after n advances the LFO reads entry n.
void stepOneEntryPerSample (LFO& lfo, int shape)
{
    // The phase moves by frequency / sample rate * table size, so 1 Hz here gives 1 / 32768 *
    // 32768 = 1 entry. The rate goes first because a new one restarts the cycle. Slew, polarity
    // and offset keep their defaults; tests that need others set them after this call.
    lfo.setSampleRate (tableSize);
    lfo.setFrequency (1.0);
    lfo.setAmount (100.0);
    lfo.setShape (shape);
}

// The phase moves before the table is read, so the first advance gives entry 1; entry 0 comes up
// only after a whole cycle.
void advance (LFO& lfo, int samples)
{
    for (int i = 0; i < samples; ++i)
        lfo.advance();
}

TEST (WaveTables, QuarterPointsAndTurningPoints)
{
    // JUCE counts the users of this object: the first pointer builds the tables and the last one
    // to go frees them, so the LFOs share one set.
    juce::SharedResourcePointer<LFO::LookUpTables> tables;

    struct Entry
    {
        int shape;
        int position;
        double expected;
    };

    // The triangle starts downwards and holds both turning points for two entries, 8192 and 8193
    // at -1, 24577 and 24578 at 1. That shifts its middle zero to 16385 and ends the cycle at 1 -
    // 8189 / 8192 = 3 / 8192, just above zero. The ramp is -1 + 2 * position / 32768, so its last
    // entry stays 2 / 32768 short of 1.
    const Entry entries[] = {
        { LFO::sine, 0, 0.0 },         { LFO::sine, 8192, 1.0 },      { LFO::sine, 16384, 0.0 },
        { LFO::sine, 24576, -1.0 },

        { LFO::triangle, 0, 0.0 },     { LFO::triangle, 4096, -0.5 }, { LFO::triangle, 8192, -1.0 },
        { LFO::triangle, 8193, -1.0 }, { LFO::triangle, 16385, 0.0 }, { LFO::triangle, 24577, 1.0 },
        { LFO::triangle, 24578, 1.0 }, { LFO::triangle, 32767, 0.0003662109375 },

        { LFO::square, 0, -1.0 },      { LFO::square, 8192, -1.0 },   { LFO::square, 16383, -1.0 },
        { LFO::square, 16384, 1.0 },   { LFO::square, 24576, 1.0 },   { LFO::square, 32767, 1.0 },

        { LFO::ramp, 0, -1.0 },        { LFO::ramp, 8192, -0.5 },     { LFO::ramp, 16384, 0.0 },
        { LFO::ramp, 24576, 0.5 },     { LFO::ramp, 32767, 0.99993896484375 },

        // Positions wrap around the cycle; shapes without a table read 0.
        { LFO::ramp, 32768, -1.0 },    { LFO::ramp, 32768 + 8192, -0.5 },
        { LFO::ramp, -1, 0.99993896484375 },
        { LFO::ramp, -32768, -1.0 },   { 0, 8192, 0.0 },              { LFO::random, 8192, 0.0 },
    };

    for (const auto& e : entries)
        EXPECT_NEAR (tables->getValue (e.position, e.shape), e.expected, 1.0e-9)
            << "shape " << e.shape << " at " << e.position;
}

TEST (TableLFO, SquareAtSlewOneSwitchesHalfwayAndAPhaseOfExactlyOneCycleReadsEntryZero)
{
    LFO lfo;
    stepOneEntryPerSample (lfo, LFO::square);

    for (int n = 1; n <= LFO::tableSize; ++n)
    {
        lfo.advance();
        // Entry 16383 is the last low one and 16384 the first high one. At n = 32768 the phase
        // equals the table size and must already have wrapped to entry 0, which is low; reading on
        // would leave the table.
        const auto expected = (n < 16384 || n == LFO::tableSize) ? -1.0 : 1.0;
        // Exact equality holds because a slew of 1 hands the table value through unchanged. The
        // assertion ends the test at the first wrong sample rather than reporting thousands.
        ASSERT_EQ (lfo.getValue(), expected) << "after " << n << " samples";
    }
}

TEST (TableLFO, SlewedSquareTakesSlewSamplesToCrossAndNeverOvershoots)
{
    constexpr int slew = 100;

    LFO lfo;
    stepOneEntryPerSample (lfo, LFO::square);
    lfo.setSlew (slew);

    // This stops on the last low entry, long after the slew from the idle 0 to -1 has run out, so
    // the next advance is the one that changes the target to 1.
    advance (lfo, 16383);
    ASSERT_EQ (lfo.getValue(), -1.0);

    // The step is fixed when the target changes: 2 / slew per sample.
    double previous = lfo.getValue();

    for (int k = 1; k <= 2 * slew; ++k)
    {
        lfo.advance();
        const auto v = lfo.getValue();

        // With a slew of 100 the step is 0.02: k = 1 gives -0.98 and k = 50 gives 0. The formula
        // is checked up to k = 98, at 0.96; the arrival itself is held only to the rising and
        // limit checks below.
        if (k < slew - 1)
            EXPECT_NEAR (v, -1.0 + 2.0 * k / slew, 1.0e-9) << k;

        EXPECT_GE (v, previous);
        EXPECT_LE (v, 1.0);
        previous = v;
    }

    EXPECT_NEAR (lfo.getValue(), 1.0, 1.0e-9);

    // Below 1 the slew counts as 1: the output jumps straight to the table.
    lfo.setSlew (0.2);
    // The phase stands at 16383 + 200 = 16583, so 16384 more bring it to 32967, entry 199 of the
    // next cycle and well inside the low half.
    advance (lfo, 16384);
    EXPECT_EQ (lfo.getValue(), -1.0);
}

TEST (TableLFO, SlewCarriesAnEarlierValueIntoANewShape)
{
    LFO lfo;
    stepOneEntryPerSample (lfo, LFO::square);
    advance (lfo, 100);
    ASSERT_EQ (lfo.getValue(), -1.0);

    // Switched to a sine near its zero crossing: the output leaves -1 gradually.
    lfo.setShape (LFO::sine);
    lfo.setSlew (1000.0);
    // The target is now close to 0, about 1 away from the held -1. Spread over 1000 samples that
    // is a step near 0.001, so the output should be about -0.999; a jump to the sine would fail
    // the upper bound.
    lfo.advance();
    EXPECT_GT (lfo.getValue(), -1.0);
    EXPECT_LT (lfo.getValue(), -0.99);
}

TEST (TableLFO, FoldingDepthAndOffset)
{
    struct Case
    {
        const char* what;
        int shape;
        int entry;
        bool unipolar;
        // In percent: 100 is full depth and a negative amount turns the wave over. The offset is
        // in output units, where 1 is full scale.
        double amount;
        double offset;
        double expected;
    };

    // The order is fold, depth, offset, limit. Ramp entry 8192 holds -0.5, folds to 0.5 and at
    // -100 percent becomes -0.5, so a unipolar LFO can still go below zero; folding after the
    // depth would give 0.5. The limit comes last: -0.5 - 0.75 = -1.25 is held at -1.
    const Case cases[] = {
        { "sine peak", LFO::sine, 8192, false, 100.0, 0.0, 1.0 },
        { "sine peak plus offset is limited", LFO::sine, 8192, false, 100.0, 0.5, 1.0 },
        { "sine trough at half depth", LFO::sine, 24576, false, 50.0, 0.0, -0.5 },
        { "unipolar sine is rectified", LFO::sine, 24576, true, 100.0, 0.0, 1.0 },
        { "unipolar triangle is rectified", LFO::triangle, 8192, true, 100.0, 0.0, 1.0 },
        { "unipolar square low half", LFO::square, 100, true, 100.0, 0.0, 0.0 },
        { "unipolar square high half", LFO::square, 20000, true, 100.0, 0.0, 1.0 },
        { "unipolar ramp lifted", LFO::ramp, 8192, true, 100.0, 0.0, 0.5 },
        { "unipolar ramp inverted", LFO::ramp, 8192, true, -100.0, 0.0, -0.5 },
        { "unipolar ramp upper half", LFO::ramp, 24576, true, 100.0, 0.0, 0.5 },
        { "negative amount inverts", LFO::ramp, 24576, false, -100.0, 0.0, -0.5 },
        { "offset below is limited", LFO::ramp, 8192, false, 100.0, -0.75, -1.0 },
        { "no depth leaves the offset", LFO::sine, 8192, false, 0.0, 0.3, 0.3 },
    };

    for (const auto& c : cases)
    {
        LFO lfo;
        stepOneEntryPerSample (lfo, c.shape);
        lfo.setUnipolar (c.unipolar);
        lfo.setAmount (c.amount);
        lfo.setOffset (c.offset);
        // The settings must all be in place before the phase moves, since the value under test is
        // the one the last advance produces.
        advance (lfo, c.entry);

        EXPECT_NEAR (lfo.getValue(), c.expected, 1.0e-9) << c.what;
    }
}

TEST (TableLFO, RandomShapeHoldsOneValuePerCycle)
{
    for (const bool unipolar : { false, true })
    {
        LFO lfo;
        stepOneEntryPerSample (lfo, LFO::random);
        lfo.setUnipolar (unipolar);

        // No target has been drawn yet: the output stays at its start.
        advance (lfo, 1000);
        EXPECT_EQ (lfo.getValue(), 0.0);

        std::set<double> drawn;

        for (int cycle = 0; cycle < 20; ++cycle)
        {
            // The reset only shows in the output once the LFO advances, so the new value is read
            // after one sample.
            lfo.resetPhase();
            lfo.advance();
            const auto held = lfo.getValue();

            // Together with the advance above this is 30001 samples, short of the 32768 that would
            // end the cycle and draw again.
            advance (lfo, 30000);
            ASSERT_EQ (lfo.getValue(), held);
            EXPECT_GE (held, unipolar ? 0.0 : -1.0);
            EXPECT_LT (held, 1.0);
            drawn.insert (held);
        }

        // The wrap draws as well as a reset does.
        const auto beforeWrap = lfo.getValue();
        // 30001 + 3000 = 33001 passes the cycle's end by 233 samples without a reset.
        advance (lfo, 3000);
        EXPECT_NE (lfo.getValue(), beforeWrap);

        // The set drops duplicates, so at least 16 of the 20 draws must differ.
        EXPECT_GT (drawn.size(), 15u);

        // The set is sorted, so its first element is the lowest draw; one below zero shows the
        // bipolar range is in use.
        if (! unipolar)
            EXPECT_LT (*drawn.begin(), 0.0);
    }
}

// Measures the frequency from the ramp's falls, one per cycle.
double measureFrequency (LFO& lfo, double sampleRate, int samples)
{
    // The caller sets the sample rate and speed first; shape and depth are overwritten here. The
    // ramp rises through the whole cycle, so its output falls only where the phase wraps.
    lfo.setShape (LFO::ramp);
    lfo.setAmount (100.0);

    int falls = 0, firstFall = -1, lastFall = -1;

    // The first sample moves from the idle output onto the ramp; not a cycle.
    lfo.advance();
    auto previous = lfo.getValue();

    for (int i = 0; i < samples; ++i)
    {
        lfo.advance();
        const auto v = lfo.getValue();

        if (v < previous)
        {
            ++falls;
            lastFall = i;

            if (firstFall < 0)
                firstFall = i;
        }

        previous = v;
    }

    // One fall gives no period, and dividing by the distance would be a division by zero. The 0
    // returned then misses the expected speed and fails the caller's check.
    if (falls < 2)
        return 0.0;

    // There is one cycle fewer than there are falls. At 8 Hz and 8000 samples a second, ten falls
    // 1000 samples apart give 9 * 8000 / 9000 = 8.
    return (falls - 1) * sampleRate / (lastFall - firstFall);
}

TEST (TableLFO, SyncRatesAt120Bpm)
{
    constexpr double sampleRate = 8000.0;

    struct Case
    {
        int division;
        bool dotted;
        bool triplet;
        double hz;
    };

    // The division counts sixteenths: 120 BPM is 2 beats, or 8 sixteenths, a second, so the speed
    // is 8 / division. A triplet multiplies it by 1.5 and a dot divides it by 1.5: division 2
    // dotted is 4 / 1.5 = 8 / 3.
    const Case cases[] = {
        { 1, false, false, 8.0 },           // a sixteenth
        { 4, false, false, 2.0 },           // a beat
        { 16, false, false, 0.5 },          // a bar
        { 32, false, false, 0.25 },         // two bars
        { 1, false, true, 12.0 },
        { 4, false, true, 3.0 },
        { 16, false, true, 0.75 },
        { 2, true, false, 8.0 / 3.0 },
        { 16, true, false, 1.0 / 3.0 },
        { 32, true, false, 1.0 / 6.0 },
        { 4, true, true, 4.0 / 3.0 },       // dotted wins over triplet
    };

    for (const auto& c : cases)
    {
        LFO lfo;
        lfo.setSampleRate (sampleRate);
        lfo.setSyncRate (120.0, c.division, c.dotted, c.triplet);

        // Ten cycles give ten falls; the extra 0.2 keeps the last one clear of the end of the run.
        const auto samples = (int) (10.2 * sampleRate / c.hz);
        EXPECT_NEAR (measureFrequency (lfo, sampleRate, samples), c.hz, c.hz * 1.0e-3)
            << c.division << (c.dotted ? " dotted" : "") << (c.triplet ? " triplet" : "");
    }
}

// A speed in hertz, free or from the tempo, is the same speed at every host rate.
TEST (TableLFO, SpeedsHoldAtEveryHostRate)
{
    struct Case
    {
        double hz;
        int division; // 0: free
        bool triplet;
    };

    // For the synced cases the speed is the expected result, not an input: it must agree with 120
    // BPM and the division.
    const Case cases[] = {
        { 0.5, 0, false }, { 3.0, 0, false }, { 20.0, 0, false }, { 95.25, 0, false },
        { 8.0, 1, false },  // a sixteenth at 120 BPM
        { 3.0, 4, true },   // a beat's triplet
    };

    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& c : cases)
        {
            LFO lfo;
            lfo.setSampleRate (sampleRate);

            if (c.division == 0)
                lfo.setFrequency (c.hz);
            else
                lfo.setSyncRate (120.0, c.division, false, c.triplet);

            const auto samples = (int) (10.2 * sampleRate / c.hz);
            EXPECT_NEAR (measureFrequency (lfo, sampleRate, samples), c.hz, c.hz * 1.0e-3)
                << c.hz << " Hz" << (c.division > 0 ? " synced" : "") << " at " << sampleRate;
        }
    }
}

TEST (TableLFO, StandsStillAtZeroSpeedAndRestartsOnPrepare)
{
    LFO lfo;
    lfo.setSampleRate (44100.0);
    lfo.setAmount (100.0);
    lfo.setShape (LFO::ramp);
    lfo.setFrequency (3.0);
    // 5000 samples at 3 Hz are about 0.34 of a cycle, which puts the ramp near -0.32. The check
    // against -0.9 makes sure it has moved, or standing still would prove nothing.
    advance (lfo, 5000);
    const auto held = lfo.getValue();
    EXPECT_GT (held, -0.9);

    lfo.setFrequency (0.0);
    advance (lfo, 5000);
    EXPECT_EQ (lfo.getValue(), held);

    // A new sample rate starts the cycle again.
    lfo.setSampleRate (48000.0);
    // With no speed the single advance refreshes the output without moving the phase, so it reads
    // exactly entry 0 of the ramp.
    lfo.setFrequency (0.0);
    lfo.advance();
    EXPECT_EQ (lfo.getValue(), -1.0);
}

//==============================================================================
// A top speed of 95.25 Hz makes a synced speed read its own position on the 96
// divisions (speed / 95.25 * 31.75 * 3 = speed).
struct WrapperWithParameters
{
    // Must stay the first member: the initialisers below call it, and members are built in the
    // order they are declared.
    LFOwithParameters lfo { "LFO 9", "lfo9", 95.25f, 100.0f, 1.0f };
    std::unique_ptr<juce::AudioParameterFloat> speed = lfo.createSpeedParameter (1);
    std::unique_ptr<juce::AudioParameterBool> sync = lfo.createSyncParameter (1);
    std::unique_ptr<juce::AudioParameterChoice> shape = lfo.createShapeParameter (1);
    std::unique_ptr<juce::AudioParameterFloat> amount = lfo.createAmountParameter (1);
    std::unique_ptr<juce::AudioParameterBool> reset = lfo.createResetParameter (1);
    std::unique_ptr<juce::AudioParameterInt> slew = lfo.createSlewParameter (1);
    std::unique_ptr<juce::AudioParameterBool> unipolar = lfo.createUniPolarParameter (1);
    std::unique_ptr<juce::AudioParameterFloat> offset = lfo.createOffsetParameter (1);
};

// JUCE's getText takes the normalised 0 to 1 value, so the plain one is converted first. 1024 is
// the longest text allowed, far above these.
juce::String textAt (juce::RangedAudioParameter& parameter, float plain)
{
    return parameter.getText (parameter.convertTo0to1 (plain), 1024);
}

// A silent block moves each LFO on in one call; where it lands must be where
// sample-by-sample stepping lands: same value, and the same from then on.
TEST (TableLFO, AdvancingABlockAtOnceLandsWhereSteppingLands)
{
    struct Case
    {
        int shape;
        double entriesPerSample; // exact in binary, so both phases agree to the bit
        double slew;
        int blockLength;
    };

    std::vector<Case> cases;

    // These combinations reach blocks that end in the middle of a slew, such as 37 samples against
    // 300, and blocks that pass several cycle ends: 2000 samples at 96.5 entries are 193000
    // entries, nearly six cycles.
    for (const int shape : { LFO::sine, LFO::triangle, LFO::square, LFO::ramp })
        for (const double entries : { 0.75, 3.0, 96.5 })
            for (const double slew : { 1.0, 300.0 })
                for (const int length : { 1, 37, 256, 2000 })
                    cases.push_back ({ shape, entries, slew, length });

    for (const auto& c : cases)
    {
        LFO stepped, skipped;

        for (auto* lfo : { &stepped, &skipped })
        {
            stepOneEntryPerSample (*lfo, c.shape);
            // With the sample rate equal to the table size, a frequency in hertz is also the
            // number of entries per sample.
            lfo->setFrequency (c.entriesPerSample);
            lfo->setSlew (c.slew);
        }

        // Several blocks, then a stretch sample by sample: any state left wrong shows.
        for (int block = 0; block < 5; ++block)
        {
            advance (stepped, c.blockLength);
            skipped.advanceBy (c.blockLength);
            ASSERT_DOUBLE_EQ (skipped.getValue(), stepped.getValue())
                << "shape " << c.shape << ", " << c.entriesPerSample << " entries per sample, slew " << c.slew
                << ", blocks of " << c.blockLength << ", block " << block;
        }

        // 500 samples outlast the longest slew of 300, so a wrong step or target left by the last
        // block has time to show.
        for (int i = 0; i < 500; ++i)
        {
            stepped.advance();
            skipped.advance();
            ASSERT_DOUBLE_EQ (skipped.getValue(), stepped.getValue())
                << "shape " << c.shape << ", " << c.entriesPerSample << " entries per sample, slew " << c.slew
                << ", blocks of " << c.blockLength << ", sample " << i << " after the blocks";
        }
    }
}

// A random LFO draws a new value at each cycle's end, however the cycles pass.
TEST (TableLFO, RandomShapeDrawsAtCycleEndsWhenAdvancedByBlocks)
{
    LFO lfo;
    stepOneEntryPerSample (lfo, LFO::random);
    // One cycle ends here and the phase stands at entry 1, just past the boundary. The next half
    // cycle reaches 16385 with no end passed; the full one after that passes exactly one.
    lfo.advanceBy ((int) tableSize + 1);
    const auto first = lfo.getValue();

    lfo.advanceBy ((int) tableSize / 2);
    EXPECT_EQ (lfo.getValue(), first) << "no cycle ended";

    lfo.advanceBy ((int) tableSize);
    EXPECT_NE (lfo.getValue(), first) << "a cycle ended";
    EXPECT_LE (std::abs (lfo.getValue()), 1.0);
}

TEST (LFOParameters, CreatorsFillTheWrapper)
{
    WrapperWithParameters w;

    // The caller owns what a creator returns, and the wrapper keeps a plain pointer to the same
    // object, so the parameters have to live as long as the wrapper uses them.
    EXPECT_EQ (w.lfo.speed, w.speed.get());
    EXPECT_EQ (w.lfo.sync, w.sync.get());
    EXPECT_EQ (w.lfo.shape, w.shape.get());
    EXPECT_EQ (w.lfo.amount, w.amount.get());
    EXPECT_EQ (w.lfo.reset, w.reset.get());
    EXPECT_EQ (w.lfo.slew, w.slew.get());
    EXPECT_EQ (w.lfo.unipolar, w.unipolar.get());
    EXPECT_EQ (w.lfo.offset, w.offset.get());

    EXPECT_EQ (w.speed->getParameterID(), "lfo9_speed");
    EXPECT_EQ (w.slew->getName (100), "LFO 9 Slew Rate");
    EXPECT_EQ (w.unipolar->getName (100), "LFO 9 UniPolar");
    EXPECT_EQ (w.reset->getName (100), "LFO 9 Reset Phase");
    EXPECT_EQ (w.shape->getCurrentChoiceName(), "Triangle");
}

TEST (LFOParameters, SyncIndexFollowsTheSpeedPosition)
{
    LFOwithParameters bare { "LFO 1", "lfo1", 15.0f, 100.0f, 0.1f };
    // Without a speed parameter the index falls back to 1, the first division.
    EXPECT_EQ (bare.getSyncIndex(), 1);

    auto speed = bare.createSpeedParameter (1);

    // The index is the whole part of speed / top speed * 95.25, plus 1: 7.5 of 15 is 47.625, so
    // 48. Full speed is 95.25 and gives 96, the last. The positions ending in .5 lie mid-division,
    // where float rounding cannot tip them into a neighbour.
    const std::pair<float, int> cases[] = {
        { 0.0f, 1 }, { 15.0f / 95.25f * 9.5f, 10 }, { 7.5f, 48 }, { 15.0f / 95.25f * 64.5f, 65 }, { 15.0f, 96 },
    };

    for (const auto& [value, index] : cases)
    {
        *speed = value;
        EXPECT_EQ (bare.getSyncIndex(), index) << value;
    }
}

TEST (LFOParameters, ValueTexts)
{
    WrapperWithParameters w;

    struct Case
    {
        juce::RangedAudioParameter* parameter;
        bool synced;
        float value;
        const char* expected;
    };

    // Synced texts come in three runs of 32 sixteenths: plain, triplet, dotted. Position 9.5 is
    // index 10, or 10/16 = 5/8; 33.5 is index 34, the second triplet, 1/8. Percentages drop their
    // fraction but take the plus from the unrounded value, hence "+0%" for 0.4. Slew is in
    // samples, read at 44100 before any prepare, and changes to seconds at half a second. Shape
    // indices start at 0 for the sine, unlike the LFO's own shape numbers, where 0 has no table.
    const Case cases[] = {
        { w.speed.get(), false, 0.1f, "0.10 Hz" },
        { w.speed.get(), false, 95.25f, "95.25 Hz" },
        { w.speed.get(), true, 0.0f, "1/16" },
        { w.speed.get(), true, 2.5f, "3/16" },
        { w.speed.get(), true, 9.5f, "5/8" },
        { w.speed.get(), true, 15.5f, "1 bar" },
        { w.speed.get(), true, 23.5f, "3/2" },
        { w.speed.get(), true, 31.5f, "2 bars" },
        { w.speed.get(), true, 32.5f, "1/16 Triplet" },
        { w.speed.get(), true, 33.5f, "1/8 Triplet" },
        { w.speed.get(), true, 64.5f, "1/16 Dotted" },
        { w.speed.get(), true, 95.25f, "2 bars Dotted" },

        { w.amount.get(), false, 50.7f, "+50%" },
        { w.amount.get(), false, -30.2f, "-30%" },
        { w.amount.get(), false, 0.4f, "+0%" },
        { w.amount.get(), false, -0.4f, "0%" },
        { w.offset.get(), false, 100.0f, "+100%" },
        { w.offset.get(), false, -100.0f, "-100%" },

        { w.slew.get(), false, 1000.0f, "22ms" },
        { w.slew.get(), false, 22049.0f, "500ms" },
        { w.slew.get(), false, 22050.0f, "0.50s" },
        { w.slew.get(), false, 50000.0f, "1.13s" },

        { w.sync.get(), false, 1.0f, "On" },
        { w.sync.get(), false, 0.0f, "Off" },
        { w.reset.get(), false, 1.0f, "Note on" },
        { w.reset.get(), false, 0.0f, "Song start" },
        { w.unipolar.get(), false, 1.0f, "Unipolar" },
        { w.unipolar.get(), false, 0.0f, "Bipolar" },
        { w.shape.get(), false, 0.0f, "Sine" },
        { w.shape.get(), false, 4.0f, "Random" },
    };

    // The speed's text depends on the current state of the sync parameter, so that is set before
    // the text is asked for.
    for (const auto& c : cases)
    {
        *w.sync = c.synced;
        EXPECT_EQ (textAt (*c.parameter, c.value), juce::String (c.expected))
            << c.parameter->getParameterID() << " at " << c.value << (c.synced ? " synced" : "");
    }

    // The slew reads in time at the host's rate once prepared.
    *w.sync = false;
    // The half-second switch moves with the rate: 24000 samples are 0.50 s at 48000, but would be
    // 0.54 s at 44100.
    w.lfo.prepare (48000.0);
    EXPECT_EQ (textAt (*w.slew, 1000.0f), "20ms");
    EXPECT_EQ (textAt (*w.slew, 24000.0f), "0.50s");
}
} // namespace
