#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace qlw::Legacy
{
/** A table-reading LFO: one of four shared wave tables (or a random value drawn
    once per cycle), followed through a slew and then folded, scaled and offset.
    Everything but construction is safe on the audio thread: no allocation, no lock. */
class LFO
{
public:
    /** Points per cycle of every wave table; the phase counts table entries. */
    static constexpr int tableSize = 32768;

    enum Shape
    {
        sine = 1,
        triangle,
        square,
        ramp,
        random
    };

    /** The four wave tables, built once per process and shared by every LFO
        (and by the LFO page's display) through a juce::SharedResourcePointer.
        Never written after construction, so any thread may read them. */
    class LookUpTables
    {
    public:
        LookUpTables();

        /** The entry of a shape's table (1 sine ... 4 ramp; any other shape reads 0).
            Positions outside 0 ... 32767 wrap around the cycle. */
        double getValue (int position, int shape) const noexcept;

    private:
        std::array<std::array<double, tableSize>, 4> tables;

        JUCE_DECLARE_NON_COPYABLE (LookUpTables)
    };

    LFO();

    /** Also re-phases the LFO to the start of its cycle. */
    void setSampleRate (double rate) noexcept;
    void setFrequency (double hz) noexcept;

    /** One cycle lasts `division` sixteenth notes at the given tempo; dotted
        divisions last 1.5 times as long, triplets two thirds. */
    void setSyncRate (double bpm, int division, bool dotted, bool triplet) noexcept;

    /** Depth in percent; a negative amount inverts the wave. */
    void setAmount (double percent) noexcept;
    void setShape (int newShape) noexcept;

    /** Samples over which a new target is reached; anything below 1 counts as 1. */
    void setSlew (double samples) noexcept;
    void setUnipolar (bool shouldBeUnipolar) noexcept;
    void setOffset (double newOffset) noexcept;

    void resetPhase() noexcept;

    /** Moves the LFO on by one sample. */
    void advance() noexcept;

    /** Moves the LFO on by `numSamples` samples, as that many calls to advance()
        would (the phase to rounding). Without a slew the value only depends on
        where the phase lands, so a silent stretch costs a few operations instead
        of one step per sample. */
    void advanceBy (int numSamples) noexcept;

    /** The current output, -1 ... 1. */
    double getValue() const noexcept;

private:
    void newRandomTarget() noexcept;

    double phase = 0.0;
    double increment = 0.0;
    double depth = 0.0;
    double sampleRate = 44100.0;
    double value = 0.0;
    double target = 0.0;
    double slewStep = 0.0;
    juce::Random randomGenerator;
    double slew = 1.0;
    bool unipolar = false;
    double offset = 0.0;
    int shape = sine;
    juce::SharedResourcePointer<LookUpTables> tables;

    JUCE_DECLARE_NON_COPYABLE (LFO)
};
} // namespace qlw::Legacy
