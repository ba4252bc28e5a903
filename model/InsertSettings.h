#pragma once

namespace vxm
{

// The settings of a sample step's insert effect, one record per effect type.
// The sample list state reads and writes them whole and the engine's sample
// step records carry them. They stay trivial so a step record can keep them
// in a union; the defaults of an unedited row live in each kind's entry in
// model/InsertKinds.h.

struct InsertFilterSettings
{
    InsertFilterSettings() = default;
    InsertFilterSettings (int typeIn, float freqIn, float resIn, float driveIn)
        : type (typeIn), freq (freqIn), res (resIn), drive (driveIn) {}

    int type;
    float freq; // cutoff scale 0 to 140
    float res;
    float drive;
};

struct InsertPhaserSettings
{
    InsertPhaserSettings() = default;
    InsertPhaserSettings (int polesIn, float depthIn, float fbackIn, float freqMinIn, float freqMaxIn, float positionIn)
        : poles (polesIn), depth (depthIn), fback (fbackIn), freqMin (freqMinIn), freqMax (freqMaxIn), position (positionIn) {}

    int poles;
    float depth;
    float fback;
    float freqMin; // cutoff scale
    float freqMax; // cutoff scale
    float position;
};

struct InsertDelaySettings
{
    InsertDelaySettings() = default;
    InsertDelaySettings (float timeIn, float feedbackIn, float mixIn, bool pingpongIn)
        : time (timeIn), feedback (feedbackIn), mix (mixIn), pingpong (pingpongIn) {}

    float time; // milliseconds
    float feedback;
    float mix;
    bool pingpong;
};

struct InsertReverbSettings
{
    InsertReverbSettings() = default;
    InsertReverbSettings (float sizeIn, float widthIn, float dampIn, float mixIn)
        : size (sizeIn), width (widthIn), damp (dampIn), mix (mixIn) {}

    float size;
    float width;
    float damp;
    float mix;
};

struct InsertCrushSettings
{
    InsertCrushSettings() = default;
    explicit InsertCrushSettings (float rateIn) : rate (rateIn) {}

    float rate; // 32 to 154
};

/** The settings of whichever insert a step plays; only the member its type
    names is filled. */
union AnyInsertSettings
{
    InsertFilterSettings filter;
    InsertPhaserSettings phaser;
    InsertReverbSettings reverb;
    InsertDelaySettings delay;
    InsertCrushSettings crush;
};

} // namespace vxm
