#pragma once

#include "dsp/InsertFX.h"
#include "engine/AudioData.h"
#include "engine/FixedLengthEnvelope.h"
#include "engine/FreeTimeEnvelope.h"
#include "engine/SampleReading.h"
#include "engine/SoftSaturation.h"
#include "engine/VAStateVariableFilter.h"
#include "qlw/utility/NoteToRatio.h"
#include "qlw/utility/QlwShared.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace vxm
{
/** One playing note: one step of the sample list rendered from one sample, shaped
    by its amplitude, filter and pitch envelopes, its state-variable filter, its
    pan and gains, and optionally a per-note insert effect.

    Each voice owns one insert of every kind the document has used so far,
    made and prepared off the audio thread (`makeInserts`, `prepareInserts`)
    before a list that names the kind reaches the audio thread; note setup
    configures and resets the one its step names and points `insert` at it, so
    a note start allocates nothing. A document without inserts holds none.

    The Player makes fixed pools of voices once. Note setup writes the public
    fields below (everything from `position` to `rowId`, except `increment`, which
    every render computes), sets the envelopes and the filter, hands over the
    sample data and starts the voice; the audio loop then calls `render` once per
    output sample until `isDone`. A reused voice keeps its filter state and every
    field that note setup does not rewrite.

    Everything but `setSampleRate` (the Player's prepare, while no block runs)
    and `getSampleId` (any thread) runs on the audio thread. The data lock is
    taken only while `setAudioData` replaces the data reference; `render` reads
    the reference without it on the same thread.
*/
class NoteBase
{
public:
    /** The routing's values for a run of output samples, one entry per sample,
        in the units `render` takes them. */
    struct ModulationRun
    {
        const double* pitch;
        const double* pan;
        const double* filterOffset;
        const double* cutoff;
        const double* resonance;

        /** Set when pitch and pan keep one value for the whole run (no route
            moves them), so a voice need not look. */
        bool pitchAndPanHoldStill = false;

        /** The same for the cutoff and resonance modulation. */
        bool cutoffAndResonanceHoldStill = false;
    };

    NoteBase();
    virtual ~NoteBase();

    /** Computes one output sample pair and moves the voice on by one sample. The
        caller sets both outputs to 0 first; a channel is written only with a
        finite value.
        @param pitchOffset       semitones (the pitch modulation)
        @param panOffset         added to the pan, -1 to 1
        @param filterOffset      cutoff-scale units (the global filter offset control)
        @param cutoffModulation  cutoff-scale units
        @param resonanceModulation added to the resonance
    */
    virtual void render (float& left, float& right, double pitchOffset, double panOffset, double filterOffset,
                         double cutoffModulation, double resonanceModulation) = 0;

    /** Renders `numSamples` output pairs into `left` and `right` (overwriting
        them), exactly as that many calls of `render` would, the modulation read
        at each sample's own entry. The audio loop calls this once per voice for
        each run of samples between two note events. */
    virtual void renderBlock (float* left, float* right, int numSamples, const ModulationRun& modulation) noexcept;

    /** The output rate; called by the Player's prepare for every pooled voice. */
    void setSampleRate (double newHostRate);
    double getSampleRate() const noexcept { return hostRate; }

    /** Replaces the sample being played, under the data lock, and clears the done
        flag. Only data that has finished loading is taken (an empty pointer drops
        the data); data still loading leaves the voice as it was. */
    void setAudioData (const std::shared_ptr<AudioData>& newData);

    /** Releases all six envelopes, the three the voice does not read as well. */
    void noteOff() noexcept;

    /** The amplitude envelope has finished: the voice can go back to its pool. */
    bool isDone() const noexcept { return done; }

    /** Makes the voice's own insert of each kind in `kinds` (a bit per insert
        type, `1 << InsertType::reverb` and so on) that it does not hold yet,
        prepared for the rate. Allocates: message thread (or the Player's
        prepare), before a list that names one of the kinds is published. */
    void makeInserts (std::uint32_t kinds, double sampleRate);

    /** Prepares the inserts the voice holds for the rate. Allocates: the
        Player's prepare only, while no block runs. */
    void prepareInserts (double sampleRate);

    bool hasInsert() const noexcept { return insert != nullptr; }

    /** Passes the pair through the insert effect; a non-finite result is caught
        and leaves that channel silent. */
    void processInsert (float& left, float& right, float modulation) noexcept;

    /** `processInsert` over a run of pairs, one modulation value per pair. */
    void processInsertBlock (float* left, float* right, const float* modulation, int numSamples) noexcept;

    /** The type of the note's insert when its runs can go two voices at a
        time (a filter or a phaser), else InsertType::none. */
    int pairableInsertType() const noexcept
    {
        const auto type = insert != nullptr ? insert->getType() : InsertType::none;
        return type == InsertType::filter || type == InsertType::phaser ? type : InsertType::none;
    }

    /** `processInsertBlock` on two voices whose inserts are of one pairable
        type, under the same modulation; sounds exactly like the two calls. */
    static void processInsertBlocksInPair (NoteBase& first, float* firstLeft, float* firstRight, NoteBase& second,
                                           float* secondLeft, float* secondRight, const float* modulation,
                                           int numSamples) noexcept;

    /** Where a filtered voice parks the read samples of its steady runs while
        the player looks for a second voice to filter them alongside (see
        `finishHeldFilterRunsInPair`): the reading and the envelopes have moved
        on, the filter, the pan and gain, the saturation and the output wait. */
    struct HeldFilterRuns
    {
        static constexpr int maxRuns = 8;
        static constexpr int maxSamples = 256;

        struct Run
        {
            int count;
            double filterOffset, cutoff, resonance, filterLevel;
            double sideLeft, sideRight;
            float* left;
            float* right;
        };

        Run runs[maxRuns];
        int numRuns = 0, numSamples = 0;
        float left[maxSamples], right[maxSamples]; // read, then filtered in place
        double gains[maxSamples];
        double leftOutput[maxSamples], rightOutput[maxSamples]; // filtered, panned and gained
    };

    /** From now on the voice parks its filtered steady runs in `held` (nullptr
        stops that); whatever is parked must be finished before the caller
        reads the voice's output. */
    void holdFilterRunsIn (HeldFilterRuns* held) noexcept
    {
        jassert (heldFilterRuns == nullptr || heldFilterRuns->numRuns == 0);
        heldFilterRuns = held;

        if (held != nullptr)
            held->numRuns = held->numSamples = 0;
    }

    bool hasHeldFilterRuns() const noexcept { return heldFilterRuns != nullptr && heldFilterRuns->numRuns > 0; }

    /** The filter's response, for choosing voices that can be filtered as a pair. */
    int filterMode() const noexcept { return filter.getMode(); }
    bool filterEnabled() const noexcept { return filter.isEnabled(); }

    /** Filters what the voice parked, alone, and writes the output it owes. */
    void finishHeldFilterRuns() noexcept;

    /** The same for two voices with held runs and one filter response, their
        filters side by side; sounds exactly like the two calls. */
    static void finishHeldFilterRunsInPair (NoteBase& first, NoteBase& second) noexcept;

    /** The same for four such voices, two pairs whose chains wait alongside each other. */
    static void finishHeldFilterRunsInQuad (NoteBase* const* voices) noexcept;

    /** The id of the sample held, 0 without data. Lock-free, for the message
        thread's playhead snapshot. */
    juce::int64 getSampleId() const noexcept { return heldSampleId.load (std::memory_order_relaxed); }

    //==============================================================================
    // Written by note setup before `start`.

    double position = 0.0;     // read position, in source frames
    bool forward = true;       // reading direction
    double windowStart = 0.0;  // reverse modes: the start position
    juce::int64 windowEnd = 0; // last frame of the window; reverse modes: the lower bound
    double increment = 1.0;    // source frames per output sample, set by render
    double sourceRate = 44100.0;
    double pitch = 60.0;       // note number: the pitch row's pitch plus the sample row's tune
    int playMode = 0;
    double sampleGain = 0.0;   // linear
    double pan = 0.0;          // -1 to 1
    double amplitudeGain = 0.0; // linear
    bool tempoSync = false;
    double tempo = 145.0;      // BPM
    double cutoff = 0.0;       // cutoff scale, 0 to 140
    double resonance = 0.0;    // 0 to 1
    double filterEnvelopeAmount = 0.0;
    double pitchEnvelopeAmount = 0.0;
    int note = 0;              // the MIDI note that played the step; 60 plays at the written pitch

    FixedLength::Envelope fixedAmplitudeEnvelope, fixedFilterEnvelope, fixedPitchEnvelope;
    FreeTime::Envelope freeAmplitudeEnvelope, freeFilterEnvelope, freePitchEnvelope;
    // Which envelope of each pair the voice reads: true the fixed-length one.
    bool amplitudeFixed = true, filterFixed = true, pitchFixed = true;

    VAStateVariableFilter filter;

    bool loopEnabled = false;
    int loopLength = 10;       // frames, 100 to 3000 after note setup
    double loopFade = 0.0;     // fraction of the loop length, 0 to 0.5
    juce::int64 loopStart = 0; // stretch voice: the start of the current grain
    double speed = 1.0;        // stretch voice only

    /** The insert the note plays through: one of `ownInserts`, or null. */
    InsertBase* insert = nullptr;
    int rowId = -1;

    /** One insert of each kind, null until `makeInserts` is asked for its kind;
        once made, kept for the voice's life. */
    struct OwnInserts
    {
        std::unique_ptr<FilterInsert> filter;
        std::unique_ptr<PhaserInsert> phaser;
        std::unique_ptr<ReverbInsert> reverb;
        std::unique_ptr<DelayInsert> delay;
        std::unique_ptr<CrusherInsert> crush;
    };

    OwnInserts ownInserts;

protected:
    EnvelopeBase& amplitudeEnvelope() noexcept;
    EnvelopeBase& filterEnvelope() noexcept;
    EnvelopeBase& pitchEnvelope() noexcept;

    /** The sample being played, or nullptr. */
    const AudioData* getAudioData() const noexcept { return data.get(); }

    /** Sets `increment` from the pitch, the note, the offset and the pitch
        envelope. A non-finite result keeps the previous increment, so the
        positions always stay finite. */
    void updateIncrement (double pitchOffset) noexcept;

    /** Pan, filter and gain of one read sample pair, in double precision, at
        the given filter and amplitude envelope levels. A filter channel whose
        output turns non-finite (from a non-finite read sample, say) has its
        state cleared so the voice recovers. */
    void panFilterAndGain (float sampleLeft, float sampleRight, double panOffset, double filterOffset,
                           double cutoffModulation, double resonanceModulation, double filterLevel,
                           double amplitudeLevel, double& outLeft, double& outRight) noexcept;

    /** Sets the filter's cutoff and resonance for one sample from the note's
        values, the modulation and the filter envelope's level. The filter must
        be enabled. */
    void setFilterCoefficients (double filterOffset, double cutoffModulation, double resonanceModulation,
                                double filterLevel) noexcept;

    /** True when nothing moves the filter's cutoff or resonance over the
        `count` samples of a run from `first`, at the given filter levels
        (which `levelsHoldStill` says keep one value). */
    bool filterHoldsStill (const ModulationRun& modulation, int first, const double* filterLevels, bool levelsHoldStill,
                           int count) const noexcept;

    /** The filter over a run of read pairs, `inLeft`/`inRight` into
        `outLeft`/`outRight`, exactly as `panFilterAndGain` would filter them
        one by one: coefficients worked out once when nothing moves the cutoff
        or the resonance over the run, else per sample. The filter must be
        enabled. */
    void filterRun (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count,
                    const ModulationRun& modulation, int first, const double* filterLevels,
                    bool levelsHoldStill) noexcept;

    /** One read output sample of either voice: the pair at `position` in
        `direction` (+1 or -1), crossfaded from `crossfadePosition` while the fade
        runs (when `crossfades`); then pan, filter and gain, and the saturation of
        each channel whose output is finite. Moves both read positions and the fade
        counter on by one output sample. `numFrames` must be above 0. */
    void readOneSample (const juce::AudioBuffer<float>& buffer, int numFrames, int direction, bool crossfades,
                        float& left, float& right, double panOffset, double filterOffset, double cutoffModulation,
                        double resonanceModulation) noexcept;

    /** The most samples one steady run renders (its levels live on the stack). */
    static constexpr int longestSteadyRun = 256;

    /** How many of the next `available` samples (at most `longestSteadyRun`) the
        voice can render as a steady run as far as its envelopes and pitch go: no
        envelope changes stage, the amplitude envelope has not finished and the
        pitch holds still (whether the filter's settings move is the run's own
        question). Sets `increment` for the run.
        Returns 0 when the next sample needs the per-sample path.
        @param pitchHoldsStill  the caller knows the pitch modulation keeps one value */
    int steadyRunLength (int available, const double* pitchModulation, bool pitchHoldsStill) noexcept;

    /** Renders up to `count` samples of a steady run: reads in `direction` from
        positions inside lowest..highest (and inside the data), crossfaded while a
        fade runs (when `crossfades`), and moves the envelopes on within their
        stages; the same arithmetic in the same order as that many calls of
        `readOneSample` and `advanceEnvelopes`. Stops at the first position
        outside the bounds (or a fading outgoing position outside the data) and
        returns how many samples it rendered. */
    int readSteadyRun (const juce::AudioBuffer<float>& buffer, int direction, bool crossfades, double lowest,
                       double highest, int count, const ModulationRun& modulation, int first, float* left,
                       float* right) noexcept;

    // The stages of a steady run, in order: working out the run and moving the
    // envelopes on; then one of parking it for a paired filter, the one-loop
    // filtered reading, the unfiltered reading, or reading, filtering, and pan
    // and gain in loops of their own; last the reading state kept.
    struct SteadyRun;
    bool beginSteadyRun (SteadyRun& run, const juce::AudioBuffer<float>& buffer, int direction, bool crossfades,
                         double lowest, double highest, int count, const ModulationRun& modulation, int first) noexcept;
    bool parkSteadyRun (SteadyRun& run, const ModulationRun& modulation, int first, float* left, float* right) noexcept;
    bool readFilteredSteadyRun (SteadyRun& run, const ModulationRun& modulation, int first, double* __restrict outLeft,
                                double* __restrict outRight) noexcept;
    void readUnfilteredSteadyRun (SteadyRun& run, double* __restrict outLeft, double* __restrict outRight) noexcept;
    void readSteadyRunInStages (SteadyRun& run, const ModulationRun& modulation, int first, double* __restrict outLeft,
                                double* __restrict outRight) noexcept;
    void keepReadingState (const SteadyRun& run) noexcept;

    HeldFilterRuns* heldFilterRuns = nullptr;

    /** Filters held samples `from` up to `to` of held run `run`, alone, and
        applies the pan and gain. */
    void filterHeldAlone (const HeldFilterRuns::Run& run, int from, int to) noexcept;

    template <int numVoices>
    static void finishHeldTogether (NoteBase* const* voices) noexcept;

    /** The saturation of the filtered held runs' outputs into the voice's output. */
    void writeHeldRuns() noexcept;

    double crossfadeCounter = 0.0;  // source frames travelled since the last loop wrap (or grain jump)
    double crossfadePosition = 0.0; // read position of the outgoing side of a crossfade
    SoftSaturation saturation;

    /** After each sample, also when nothing was read: the amplitude envelope sets
        the done flag (and a finished voice drops its data), then the filter and
        the pitch envelope move on. */
    void advanceEnvelopes() noexcept;

    /** A new note begins: it is not done until its amplitude envelope says so. */
    void clearDone() noexcept { done = false; }

    // What the filter's cutoff in hertz was last worked out from.
    double filterCutoffValue = -1.0;
    float filterCutoffHz = 0.0f;

private:
    juce::SpinLock dataLock; // guards replacing `data`
    std::shared_ptr<AudioData> data;
    std::atomic<juce::int64> heldSampleId { 0 };
    double hostRate = 44100.0;
    bool done = false;

    // What `increment` was last worked out from.
    double incrementNote = std::numeric_limits<double>::quiet_NaN();
    double incrementSourceRate = 0.0, incrementHostRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE (NoteBase)
};

//==============================================================================
// The per-sample helpers are defined here so that each voice's render can inline them.

/** True when the `count` values (at least 1) all have the first one's bits: a
    modulation that holds still over a run. Reads every value without branching,
    so the compiler can compare several at once. */
inline bool noteValuesHoldStill (const double* values, int count) noexcept
{
    std::uint64_t firstBits, differences = 0;
    std::memcpy (&firstBits, values, sizeof (firstBits));

    for (int i = 1; i < count; ++i)
    {
        std::uint64_t bits;
        std::memcpy (&bits, values + i, sizeof (bits));
        differences |= bits ^ firstBits;
    }

    return differences == 0;
}

/** Limits a value to lo..hi; a NaN counts as lo, so a broken modulation value
    cannot reach the filter's coefficients. */
inline double noteLimitFinite (double lo, double hi, double value) noexcept
{
    if (! (value >= lo))
        return lo;

    return value > hi ? hi : value;
}

inline EnvelopeBase& NoteBase::amplitudeEnvelope() noexcept
{
    return amplitudeFixed ? static_cast<EnvelopeBase&> (fixedAmplitudeEnvelope) : freeAmplitudeEnvelope;
}

inline EnvelopeBase& NoteBase::filterEnvelope() noexcept
{
    return filterFixed ? static_cast<EnvelopeBase&> (fixedFilterEnvelope) : freeFilterEnvelope;
}

inline EnvelopeBase& NoteBase::pitchEnvelope() noexcept
{
    return pitchFixed ? static_cast<EnvelopeBase&> (fixedPitchEnvelope) : freePitchEnvelope;
}

inline void NoteBase::updateIncrement (double pitchOffset) noexcept
{
    // The pitch envelope sweeps up to three octaves at full amount. The step's
    // pitch is a note number, moved by the key played against note 60.
    const auto envelopeOffset = pitchEnvelope().getValue() * 36.0 * pitchEnvelopeAmount;
    const auto playedNote = pitch + (note - 60.0) + pitchOffset + envelopeOffset;

    // The pitch rarely moves from one sample to the next; the power is the
    // costliest part of a sample.
    if (playedNote == incrementNote && sourceRate == incrementSourceRate && hostRate == incrementHostRate)
        return;

    const auto newIncrement = qlw::Utils::noteToRatio (playedNote) * sourceRate / hostRate;

    if (std::isfinite (newIncrement))
    {
        increment = newIncrement;
        incrementNote = playedNote;
        incrementSourceRate = sourceRate;
        incrementHostRate = hostRate;
    }
}

/** The balance's two sides: it only ever lowers the far side. */
struct NotePanSides
{
    explicit NotePanSides (double panValue) noexcept
    {
        const auto balance = noteLimitFinite (-1.0, 1.0, panValue);
        left = balance > 0.0 ? 1.0 - balance : 1.0;
        right = balance < 0.0 ? 1.0 + balance : 1.0;
    }

    double left, right;
};

inline void NoteBase::setFilterCoefficients (double filterOffset, double cutoffModulation, double resonanceModulation,
                                             double filterLevel) noexcept
{
    const auto cutoffValue = noteLimitFinite (0.0, 140.0, cutoff + filterOffset + cutoffModulation
                                                          + 140.0 * filterEnvelopeAmount * filterLevel);

    if (cutoffValue != filterCutoffValue)
    {
        filterCutoffValue = cutoffValue;
        filterCutoffHz = (float) qlw::Factories::cutoffToHz (cutoffValue);
    }

    filter.setCutoffFrequencyHz (filterCutoffHz);
    filter.setResonance ((float) noteLimitFinite (0.0, 1.0, resonance + resonanceModulation));
}

inline void NoteBase::panFilterAndGain (float sampleLeft, float sampleRight, double panOffset, double filterOffset,
                                        double cutoffModulation, double resonanceModulation, double filterLevel,
                                        double amplitudeLevel, double& outLeft, double& outRight) noexcept
{
    // The filter and the saturation run in order.
    if (hasHeldFilterRuns())
        finishHeldFilterRuns();

    const NotePanSides sides (pan + panOffset);

    // A disabled filter ignores both setters, so there is nothing to work out.
    if (filter.isEnabled())
        setFilterCoefficients (filterOffset, cutoffModulation, resonanceModulation, filterLevel);

    const auto gain = sampleGain * amplitudeGain * amplitudeLevel;

    const auto filterChannel = [this] (float input, int channel)
    {
        // Most rows play without the filter: no call for them.
        if (! filter.isEnabled())
            return (double) input;

        const auto output = filter.processSample (input, channel);

        // The sample cache loads non-finite values as silence, but data handed
        // over otherwise may hold them: any of them turns the filter's output
        // non-finite, and its state would keep it for the rest of the voice's life.
        if (! std::isfinite (output))
            filter.resetChannel (channel);

        return (double) output;
    };

    outLeft = filterChannel (sampleLeft, 0) * sides.left * gain;
    outRight = filterChannel (sampleRight, 1) * sides.right * gain;
}

inline void NoteBase::readOneSample (const juce::AudioBuffer<float>& buffer, int numFrames, int direction,
                                     bool crossfades, float& left, float& right, double panOffset,
                                     double filterOffset, double cutoffModulation, double resonanceModulation) noexcept
{
    const auto* leftFrames = buffer.getReadPointer (0);
    const auto* rightFrames = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : leftFrames;

    auto sampleLeft = readInterpolated (leftFrames, numFrames, position);
    auto sampleRight = readInterpolated (rightFrames, numFrames, position);

    // In source frames, so the fade lasts loop length × loop fade output samples at any pitch.
    const auto fadeLength = increment * loopLength * loopFade;

    if (crossfades && crossfadeCounter < fadeLength)
    {
        const auto incoming = (float) juce::jlimit (0.0, 1.0, crossfadeCounter / fadeLength);
        const auto outgoing = 1.0f - incoming;

        sampleLeft = readInterpolated (leftFrames, numFrames, crossfadePosition) * outgoing + sampleLeft * incoming;
        sampleRight = readInterpolated (rightFrames, numFrames, crossfadePosition) * outgoing + sampleRight * incoming;
    }

    double outLeft = 0.0, outRight = 0.0;
    panFilterAndGain (sampleLeft, sampleRight, panOffset, filterOffset, cutoffModulation, resonanceModulation,
                      filterEnvelope().getValue(), amplitudeEnvelope().getValue(), outLeft, outRight);

    // Checked before the saturation: its table must only see numbers.
    if (std::isfinite (outLeft))
        left = saturation.process (outLeft, 0);

    if (std::isfinite (outRight))
        right = saturation.process (outRight, 1);

    const auto step = direction * increment;
    position += step;
    crossfadePosition += step;
    crossfadeCounter += increment;
}

inline void NoteBase::advanceEnvelopes() noexcept
{
    done = amplitudeEnvelope().advance();

    if (done && data != nullptr)
    {
        data.reset();
        heldSampleId.store (0, std::memory_order_relaxed);
    }

    filterEnvelope().advance();
    pitchEnvelope().advance();
}

} // namespace vxm
