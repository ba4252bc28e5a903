#pragma once

#include "dsp/InsertTypes.h"
#include "dsp/ModLadderFilter.h"
#include "dsp/RoomReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <limits>
#include <vector>

namespace vxm
{
/** A per-note insert effect: the voice passes its stereo output through it one
    pair at a time, with one modulation value.

    Every note starts its insert from silence with the row's settings, but the
    objects are made once per voice and reused, so a note start allocates nothing:
    construct and prepare() off the audio thread (prepare sizes the effect's memory
    for the rate), then at each note start configure() with the row's settings and
    reset(); a reused insert then sounds exactly like a newly built one. configure(),
    reset() and process() allocate, lock and throw nothing.

    Settings come from stored documents, so configure() keeps them to what the
    effect can hold. A default-constructed insert is prepared for 44.1 kHz. */
class InsertBase
{
public:
    virtual ~InsertBase();

    /** Replaces the pair in place. modulation is the routing's value for this
        insert's destination, 0 when nothing modulates it. */
    virtual void process (float& left, float& right, float modulation) noexcept = 0;

    /** Replaces `numSamples` pairs in place, each with its own modulation value;
        sounds exactly like `process` called for each pair in turn. */
    virtual void processBlock (float* left, float* right, const float* modulation, int numSamples) noexcept;

    /** Takes the host rate and sizes the effect's memory for it, then resets.
        Allocates: not for the audio thread. */
    virtual void prepare (double newSampleRate) = 0;

    /** Returns every piece of state to what a newly built insert has: filter memory,
        phaser stages, reverb tail, delay line, crusher hold. */
    virtual void reset() noexcept = 0;

    /** One of the InsertType ids. */
    int getType() const noexcept { return type; }

    double getSampleRate() const noexcept { return sampleRate; }

protected:
    /** `process` over a block, called on the insert's own (final) class so
        each pair's code is inlined rather than called through the table. */
    template <typename Insert>
    static void processEachPair (Insert& insert, float* left, float* right, const float* modulation,
                                 int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            insert.process (left[i], right[i], modulation[i]);
    }

    explicit InsertBase (int typeId) noexcept : type (typeId) {}

    int type = InsertType::none;
    double sampleRate = 0.0;
};

//==============================================================================
/** Ladder filter with a cutoff that the modulation sweeps over the whole cutoff
    scale. Filter types: 0 none (the pair passes untouched), 1 LP12, 2 HP12, 3 BP12,
    4 LP24, 5 HP24, 6 BP24; any other stored type is taken as none. */
class FilterInsert final : public InsertBase
{
public:
    static constexpr int numFilterTypes = 7;

    FilterInsert();

    /** A prepared and configured insert, as a note starts it. Allocates. */
    FilterInsert (int filterType, float freq, float res, float drive, double sampleRate);

    /** freq on the cutoff scale 0 ... 140; drive 0 ... 1 maps to the ladder's 1 ... 12. */
    void configure (int filterType, float freq, float res, float drive) noexcept;

    void prepare (double newSampleRate) override;
    void reset() noexcept override;
    void process (float& left, float& right, float modulation) noexcept override;
    void processBlock (float* left, float* right, const float* modulation, int numSamples) noexcept override;

    /** processBlock on two inserts at once, both under the same modulation:
        sounds exactly like the two calls, at less than the cost of two. */
    static void processBlockPair (FilterInsert& first, float* firstLeft, float* firstRight, FilterInsert& second,
                                  float* secondLeft, float* secondRight, const float* modulation,
                                  int numSamples) noexcept;

private:
    /** Gives the ladder the cutoff that the modulation moves it to, when it moved. */
    inline void followCutoff (float modulation) noexcept;

    int filterType = 0;
    float freq = 70.0f;
    float res = 0.0f;
    float drive = 0.0f;
    float cutoffSet = -1.0f; // the cutoff scale value the filter was last given
    ModLadderFilter<float> filter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterInsert)
};

//==============================================================================
/** All-pass phaser with feedback and no oscillator of its own: the notch sweep
    sits where position (-1 ... 1) puts it between minHz and maxHz, and moves only
    with the modulation. */
class PhaserInsert final : public InsertBase
{
public:
    /** All-pass stages per channel; a stored pole count is kept within 0 ... maxPoles. */
    static constexpr int maxPoles = 18;

    PhaserInsert();

    /** A prepared and configured insert, as a note starts it. Allocates. */
    PhaserInsert (int poles, float depth, float feedback, float freqMin, float freqMax, float position,
                  double sampleRate);

    /** freqMin and freqMax on the cutoff scale 0 ... 140. */
    void configure (int poles, float depth, float feedback, float freqMin, float freqMax, float position) noexcept;

    void prepare (double newSampleRate) override;
    void reset() noexcept override;
    void process (float& left, float& right, float modulation) noexcept override;
    void processBlock (float* left, float* right, const float* modulation, int numSamples) noexcept override;

    /** The pole count in use, after the stored value was kept within range. */
    int getPoles() const noexcept { return poles; }

    /** processBlock on two inserts at once, both under the same modulation:
        sounds exactly like the two calls. With equal pole counts the two
        chains of all-passes run side by side, each waiting alongside the other. */
    static void processBlockPair (PhaserInsert& first, float* firstLeft, float* firstRight, PhaserInsert& second,
                                  float* secondLeft, float* secondRight, const float* modulation,
                                  int numSamples) noexcept;

private:
    /** Both channels side by side in one register: the same arithmetic on each. */
    using Pair = double __attribute__ ((vector_size (2 * sizeof (double))));

    /** Runs both channels' chains of first-order all-passes, all with the
        coefficient c, over x. */
    inline Pair processChain (Pair x) noexcept;

    /** processChain on two inserts of the same pole count, stage for stage side by side. */
    static inline void processChains (PhaserInsert& first, Pair& firstX, PhaserInsert& second, Pair& secondX) noexcept;

    void updateSweepLimits() noexcept;

    /** Works the all-passes' coefficient out for a sweep point (-1 ... 1), when it moved. */
    inline void sweepTo (float sweepPoint) noexcept;

    /** The chain's output as it is fed back and mixed. */
    static inline float heldLevel (double chainOutput) noexcept;

    int poles = 8;
    float depth = 1.0f;
    float feedback = 0.6f;
    float minHz = 20.0f;
    float maxHz = 20.0f;
    float position = 0.0f;
    float sweepMin = 0.0f; // minHz and maxHz as fractions of the Nyquist frequency
    float sweepMax = 0.0f;
    std::array<Pair, maxPoles> memory {}; // each all-pass stage's, left and right
    float sweepPointSet = std::numeric_limits<float>::quiet_NaN(); // the sweep point the coefficient is for
    double coefficient = 0.0, coefficientSquared = 0.0, minusCoefficientCubed = 0.0;
    float lastLeft = 0.0f;
    float lastRight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhaserInsert)
};

//==============================================================================
/** The shared reverb with the dry signal kept at full level and a room size that
    the modulation pushes. Width, damping and mix are kept within 0 ... 1, and so is
    the size once the modulation is added. */
class ReverbInsert final : public InsertBase
{
public:
    ReverbInsert();

    /** A prepared and configured insert, as a note starts it. Allocates. */
    ReverbInsert (float size, float width, float damp, float mix, double sampleRate);

    void configure (float size, float width, float damp, float mix) noexcept;

    void prepare (double newSampleRate) override;
    void reset() noexcept override;
    void process (float& left, float& right, float modulation) noexcept override;
    void processBlock (float* left, float* right, const float* modulation, int numSamples) noexcept override;

private:
    float size = 0.5f;
    float width = 0.7f;
    float damp = 0.5f;
    float mix = 0.4f;
    RoomReverb reverb;
    RoomReverb::Parameters parameters;
    float roomSizeSet = -1.0f; // the size the reverb was last given; -1 when it holds other settings

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbInsert)
};

//==============================================================================
/** Stereo feedback or ping-pong delay of up to maxTimeMs, mixed onto the dry pair.

    It echoes exactly like the send delay for whole-sample delays, but its line holds
    only its own maximum time, so one per voice stays small. A delay of 0 samples
    gives no echo: the send's line would read a slot older than any note. */
class DelayInsert final : public InsertBase
{
public:
    static constexpr float minTimeMs = 0.01f;
    static constexpr float maxTimeMs = 150.0f;

    DelayInsert();

    /** A prepared and configured insert, as a note starts it. Allocates. */
    DelayInsert (float time, float feedback, float mix, bool pingPong, double sampleRate);

    /** time in milliseconds; feedback is kept within 0 ... 1.1, as the send's is. */
    void configure (float time, float feedback, float mix, bool pingPong) noexcept;

    void prepare (double newSampleRate) override;
    void reset() noexcept override;
    void process (float& left, float& right, float modulation) noexcept override;
    void processBlock (float* left, float* right, const float* modulation, int numSamples) noexcept override;

    /** Whole samples that maxTimeMs takes at the prepared rate: the line's length. */
    int getMaximumDelaySamples() const noexcept { return maximumDelaySamples; }

    /** The delay the last processed pair used, in whole samples. */
    int getCurrentDelaySamples() const noexcept { return currentDelaySamples; }

private:
    static int timeToSamples (float timeMs, double rate) noexcept;

    float time = 50.0f;
    float feedback = 0.6f;
    float mix = 0.5f;
    bool pingPong = false;

    // Both channels of the line, interleaved, so one pair is one cache line.
    std::vector<float> line;
    int lineLength = 0; // pairs; maximumDelaySamples + 1
    int writeIndex = 0;
    int maximumDelaySamples = 0;
    int currentDelaySamples = 0;
    float modulationSet = std::numeric_limits<float>::quiet_NaN(); // the modulation currentDelaySamples is for

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayInsert)
};

//==============================================================================
/** Sample-rate reducer: holds each captured pair until the hold clock, running at
    e^(3 + 0.05 x) Hz (20 ... 44100 Hz) for a rate x on the 32 ... 154 scale, ticks
    again. It does not reduce the bit depth. */
class CrusherInsert final : public InsertBase
{
public:
    static constexpr float minRate = 32.0f;
    static constexpr float maxRate = 154.0f;

    CrusherInsert();

    /** A prepared and configured insert, as a note starts it. */
    CrusherInsert (float rate, double sampleRate);

    void configure (float rate) noexcept;

    void prepare (double newSampleRate) override;
    void reset() noexcept override;
    void process (float& left, float& right, float modulation) noexcept override;
    void processBlock (float* left, float* right, const float* modulation, int numSamples) noexcept override;

private:
    float rate = maxRate;
    double phase = 1.0; // starts due, so the first pair is captured at once
    float rateSet = -1.0f; // the rate the increment was last worked out for
    double phaseIncrement = 0.0;
    float heldLeft = 0.0f;
    float heldRight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrusherInsert)
};
} // namespace vxm
