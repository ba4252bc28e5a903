#pragma once

#include "engine/AudioData.h"
#include "model/InsertSettings.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace vxm
{
/** A row's own follow rule, with its targets turned from row ids into
    positions of the list it was built from (-1 for an id no row bears).
    Only the fields of the rule in force are filled; the others keep their
    initial values and are never read. */
struct StepRule
{
    int type = 0;       // 0 next, 1 previous, 2 jump, 3 random in a range, 4 random from choices, 5 repeat
    int jumpIndex = 0;
    int rangeStart = 0;
    int rangeEnd = 0;
    int repeat = 1;
    std::vector<int> choices;
};

/** The part every step record begins with. */
struct StepBase
{
    int index = 0;      // position in the list when the record was built
    int rowId = 0;
    StepRule rule;
};

/** The list node's own rule: where the list starts, and whether a note-on
    sends it back there (any type but 0). It has no repeat count; a list rule
    of 5 starts the list like 0. */
struct ListRule
{
    int type = 0;
    int jumpIndex = 0;
    int rangeStart = 0;
    int rangeEnd = 0;
    std::vector<int> choices;
};

struct SampleStep : StepBase
{
    /** Only the member that insertType names is filled. */
    using InsertSettings = AnyInsertSettings;

    SampleStep() noexcept;

    /** Modes 6 to 11 play on the stretching voice. */
    bool isStretched() const noexcept { return playMode > 5; }
    /** The looping modes last the whole step instead of ending with the sample region. */
    bool usesLoopRange() const noexcept { return playMode != 0 && playMode != 1 && playMode != 6 && playMode != 7; }

    std::shared_ptr<AudioData> audioData; // empty when the cache holds nothing for the file
    int sampleId = 0;                     // the file's key in the sample cache
    int length = 0;                       // 1/64-note ticks; 0 is a "Free" step
    double freeTime = 0.0;                // milliseconds
    double gain = 1.0;                    // linear
    double tune = 0.0;                    // semitones
    juce::int64 sampleStart = 0;
    juce::int64 sampleEnd = -1;           // -1 plays to the end of the data
    int playMode = 0;
    bool bpmEnable = false;
    double bpm = 145.0;
    bool loopEnable = false;
    int loopLength = 10;                  // frames
    double loopFade = 0.0;                // fraction of the loop length
    double speed = 1.0;
    double stretchDiv = 50.0;
    int insertType = 0;                   // 0 none, 1 filter, 2 phaser, 3 reverb, 4 delay, 5 crush
    InsertSettings insertSettings;
};

/** Envelope times are fractions of the step length when fixedLength is on,
    seconds when it is off; sustain is a level 0 to 1. */
struct AmplitudeStep : StepBase
{
    double pan = 0.0;   // -1 left to +1 right
    double gain = 1.0;  // linear
    double attack = 0.0;
    double hold = 0.0;
    double decay = 0.01;
    double sustain = 1.0;
    double release = 0.01;
    bool fixedLength = true;
};

struct EffectStep : StepBase
{
    double delaySend = 0.0; // 0 to 1
    double reverbSend = 0.0;
    double plateSend = 0.0;
};

struct FilterStep : StepBase
{
    double attack = 0.0;
    double hold = 0.0;
    double decay = 0.01;
    double sustain = 1.0;
    double release = 0.01;
    int filterType = 0;     // 0 off, 1 low pass, 2 band pass, 3 high pass
    double cutoff = 70.0;   // note-like scale 0 to 140
    double resonance = 0.0;
    double envAmount = 0.0;
    bool fixedLength = true;
};

struct PitchStep : StepBase
{
    double pitch = 60.0;    // note number; 60 plays the sample at its own pitch
    double attack = 0.0;
    double hold = 0.0;
    double decay = 0.01;
    double sustain = 1.0;
    double release = 0.01;
    double envAmount = 0.0;
    bool fixedLength = true;
};

} // namespace vxm
