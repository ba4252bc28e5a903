#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vxm::Modulation
{
/** The destination ids a matrix row stores as "dest_id". Documents and presets
    keep these numbers, so they never change. Most quantities have a global id,
    which applies whatever row a list is on, and a step id, which applies only
    while one named row is its list's current row. */
enum Destination : int
{
    none = 0,
    globalPitch = 1,
    stepPitch = 2,
    globalPan = 3,
    stepPan = 4,
    laneCutoff = 5,
    stepCutoff = 6,
    laneResonance = 7,
    stepResonance = 8,
    globalDelaySend = 9,
    stepDelaySend = 10,
    delayTime = 11,
    delayFeedback = 12,
    globalReverbSend = 13,
    stepReverbSend = 14,
    reverbSize = 15,
    reverbDamping = 16,
    reverbWidth = 17,
    reverbFreeze = 18,
    ampAttackGlobal = 19,
    ampHoldGlobal = 20,
    ampDecayGlobal = 21,
    ampSustainGlobal = 22,
    ampReleaseGlobal = 23,
    ampAttackStep = 24,
    ampHoldStep = 25,
    ampDecayStep = 26,
    ampSustainStep = 27,
    ampReleaseStep = 28,
    pitchAttackGlobal = 29,
    pitchHoldGlobal = 30,
    pitchDecayGlobal = 31,
    pitchSustainGlobal = 32,
    pitchReleaseGlobal = 33,
    pitchAttackStep = 34,
    pitchHoldStep = 35,
    pitchDecayStep = 36,
    pitchSustainStep = 37,
    pitchReleaseStep = 38,
    filterAttackGlobal = 39,
    filterHoldGlobal = 40,
    filterDecayGlobal = 41,
    filterSustainGlobal = 42,
    filterReleaseGlobal = 43,
    filterAttackStep = 44,
    filterHoldStep = 45,
    filterDecayStep = 46,
    filterSustainStep = 47,
    filterReleaseStep = 48,
    speedGlobal = 49,
    loopLengthGlobal = 50,
    crossfadeGlobal = 51,
    fluxGlobal = 52,
    speedStep = 53,
    loopLengthStep = 54,
    crossfadeStep = 55,
    fluxStep = 56,
    lfo1Speed = 57,
    lfo1Amount = 58,
    lfo1Slew = 59,
    lfo2Speed = 60,
    lfo2Amount = 61,
    lfo2Slew = 62,
    lfo3Speed = 63,
    lfo3Amount = 64,
    lfo3Slew = 65,
    lfo4Speed = 66,
    lfo4Amount = 67,
    lfo4Slew = 68,
    lfo5Speed = 69,
    lfo5Amount = 70,
    lfo5Slew = 71,
    startOffsetGlobal = 72,
    startOffsetStep = 73,
    globalFilterCutoff = 74,
    globalFilterResonance = 75,
    globalFilterDrive = 76,
    globalFilterEnvAmount = 77,
    filterInsertFreqStep = 78,
    phaserInsertPositionStep = 79,
    reverbInsertSizeStep = 80,
    delayInsertTimeStep = 81,
    filterInsertFreqGlobal = 82,
    phaserInsertPositionGlobal = 83,
    reverbInsertSizeGlobal = 84,
    delayInsertTimeGlobal = 85,
    crushFreqStep = 86,
    crushFreqGlobal = 87,
    freeTimeStep = 88,
    freeTimeGlobal = 89,
    plateSendStep = 90,
    plateSendGlobal = 91,

    lastDestination = plateSendGlobal
};

/** The ids the engine gives the sources of a route. */
struct Source
{
    enum : int
    {
        none = 0,
        lfo1 = 1,
        lfo2 = 2,
        lfo3 = 3,
        lfo4 = 4,
        lfo5 = 5,
        macro1 = 1001,
        macro2 = 1002,
        macro3 = 1003,
        macro4 = 1004,
        velocity = 2000,
        modWheel = 2001,
        pitchBend = 2002
    };
};

/** The 58 slots of the routing table: one per modulated quantity. A global
    and a step destination of the same quantity feed the same slot. */
struct Slot
{
    enum : int
    {
        pitch = 0, // semitones, summed with the pitch rules
        pan = 1,
        cutoff = 2,    // the voice filter, 0 ... 140 note scale
        resonance = 3,
        delaySend = 4,
        delayTime = 5, // milliseconds
        delayFeedback = 6,
        reverbSend = 7,
        reverbSize = 8,
        reverbDamping = 9,
        reverbWidth = 10,
        reverbFreeze = 11,
        plateSend = 12,
        ampAttack = 13, // then hold, decay, sustain, release
        pitchAttack = 18,
        filterAttack = 23,
        speed = 28,
        loopLength = 29, // samples
        loopFade = 30,
        flux = 31,
        startOffset = 32, // fraction of the sample region
        freeTime = 33,
        lfoSpeed = 34, // LFO n: speed 34 + 3(n - 1), amount 35 + 3(n - 1), slew 36 + 3(n - 1)
        lfoAmount = 35,
        lfoSlew = 36,
        globalCutoff = 49,
        globalResonance = 50,
        globalDrive = 51,
        globalEnvAmount = 52,
        filterInsert = 53,
        phaserInsert = 54,
        delayInsert = 55,
        reverbInsert = 56,
        crushInsert = 57,

        numSlots = 58
    };

    /** Envelope stages in their slot order from an envelope's attack slot. */
    enum Stage : int { attack = 0, hold, decay, sustain, release };

    static constexpr int ofLfoSpeed (int lfo) noexcept { return lfoSpeed + 3 * (lfo - 1); }
    static constexpr int ofLfoAmount (int lfo) noexcept { return lfoAmount + 3 * (lfo - 1); }
    static constexpr int ofLfoSlew (int lfo) noexcept { return lfoSlew + 3 * (lfo - 1); }
};

/** The step list a destination's row ids belong to, in the engine's list order. */
enum class StepList
{
    none,
    sample,
    amplitude,
    effect,
    filter,
    pitch
};

/** What the routing needs to know of one destination id. */
struct DestinationInfo
{
    int slot;
    /** The list whose rows dest_step names; none for the ids that only exist globally. */
    StepList stepList;
    /** True when the route applies whatever row the list is on. */
    bool global;
    /** The fixed range; the pitch destinations take theirs from the row instead. */
    float rangeMin, rangeMax;
    /** What the modulation views show for the destination. */
    const char* shortName;
};

/** The slot, list and range of a destination id; null for "None" and for any
    id that feeds no slot. */
const DestinationInfo* findDestination (int destination) noexcept;

/** The source id of a "Destination" row, from its "type" and its LFO or macro
    number; 0 for a row that names no source. */
int getSourceId (const juce::ValueTree& row);

} // namespace vxm::Modulation
