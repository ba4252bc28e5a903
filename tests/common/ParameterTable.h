/*
 * Builds two read-only tables once, on first use, and hands out references to them. The main table
 * holds one row per parameter, its position in the vector being the expected position in the
 * host's list, so a row added or moved shifts the ones after it. Values stay in plain units
 * throughout; a check that talks to a host passes them through toNormalised with the row they
 * belong to. The second table covers texts that hold only while a sync switch is on, and its ids
 * refer to rows of the first.
 */
#pragma once

// What a host must see of the instrument's parameters: all 76, in the order the
// host lists them, with names, kinds, ranges, defaults, version hints and sample
// value texts. Plain C++ with no JUCE, so the VST3 host test, the CLAP harness and
// the unit tests all check against this one table.

#include <string>
#include <vector>

namespace vxmtest
{
// Says how to read a row's numbers: the limits and default are floats for every kind, so a
// choice's 2.0f means index 2.
enum class ParameterKind
{
    floatValue,
    boolValue,
    choice,
    intValue
};

/** A value in the parameter's own units (a choice's index, 0 or 1 for a switch)
    and the text the parameter shows for it. */
struct TextSample
{
    // In plain units, not the host's 0 ... 1.
    float value;
    std::string text;
};

// An aggregate filled by position in parameterTable. Swapping two of its float fields would still
// compile and silently change the meaning of every row.
struct ExpectedParameter
{
    std::string id;
    std::string name;
    ParameterKind kind;
    float min;      // a switch runs 0 ... 1, a choice 0 ... number of choices - 1
    float max;
    float interval; // 0: continuous; 1 for switches, choices and integers
    float defaultValue;
    // Independent of the list order: rows with hint 3 stand before those with hint 2.
    int versionHint;
    // Empty unless the kind is a choice; there, max must be the number of entries minus 1.
    std::vector<std::string> choices;
    // Texts with every other parameter at its default (so "delay_time" and the LFO
    // speeds unsynced). The LFO slew texts hold at any sample rate.
    std::vector<TextSample> texts;
};

/** A text that depends on another parameter: `id` at `value` reads `text`
    while the switch `switchId` is on. */
struct SwitchedTextSample
{
    std::string switchId;
    std::string id;
    // In the units of the unsynced range: "delay_time" at 1000 reads "1.00s" with sync off and
    // "5/8" with it on.
    float value;
    std::string text;
};

/** The value a host sends for `plain`: every range is linear, so this is the
    position within min ... max. */
inline float toNormalised (const ExpectedParameter& expected, float plain)
{
    // For example, "gain" at 0 dB gives 60 / 72 = 0.833. Nothing is clamped, so `plain` must lie
    // within the range, and max must differ from min.
    return (plain - expected.min) / (expected.max - expected.min);
}

// The reference stays valid until the program's static objects are destroyed, so callers may keep
// pointers to rows.
inline const std::vector<ExpectedParameter>& parameterTable()
{
    using K = ParameterKind;

    // The lambda lets loops fill the vector while the finished table stays const. As a
    // function-local static it is built once, even if several threads make the first call.
    static const std::vector<ExpectedParameter> table = []
    {
        std::vector<ExpectedParameter> t;

        // Positive gains carry a plus sign, zero carries none.
        t.push_back ({ "gain", "Master Gain", K::floatValue, -60.0f, 12.0f, 0.1f, 0.0f, 1, {},
                       { { -60.0f, "-60.0dB" }, { 0.0f, "0.0dB" }, { 3.5f, "+3.5dB" }, { 12.0f, "+12.0dB" } } });
        t.push_back ({ "auto_vexmore", "Auto-Vexmore", K::boolValue, 0.0f, 1.0f, 1.0f, 1.0f, 1, {},
                       { { 0.0f, "Off" }, { 1.0f, "On" } } });
        t.push_back ({ "timing", "Timing", K::choice, 0.0f, 2.0f, 1.0f, 0.0f, 1, { "Straight", "Triplet", "Dotted" },
                       { { 0.0f, "Straight" }, { 1.0f, "Triplet" }, { 2.0f, "Dotted" } } });
        t.push_back ({ "filter_offset", "Filter Offset", K::floatValue, -1.0f, 1.0f, 0.0f, 0.0f, 1, {},
                       { { -1.0f, "-100.0%" }, { 0.0f, "0.0%" }, { 0.5f, "+50.0%" } } });
        t.push_back ({ "filter_range", "Filter Offset Range", K::choice, 0.0f, 2.0f, 1.0f, 1.0f, 1,
                       { "Narrow", "Medium", "Wide" },
                       { { 0.0f, "Narrow" }, { 1.0f, "Medium" }, { 2.0f, "Wide" } } });

        // Declared as std::string so that the literals can be joined to it with +; two plain C
        // strings could not be.
        for (const std::string number : { "1", "2", "3", "4" })
            t.push_back ({ "macro_" + number, "Macro " + number, K::floatValue, -1.0f, 1.0f, 0.0f, 0.0f, 1, {},
                           { { -1.0f, "-100%" }, { 0.0f, "0%" }, { 0.5f, "+50%" }, { 1.0f, "+100%" } } });

        // These indices differ from "insert_filter_type" in PlaybackCases.h, where 5 is the 24 dB
        // high pass; here 5 is the band pass and 6 the high pass.
        t.push_back ({ "filter_type", "Global Filter Type", K::choice, 0.0f, 6.0f, 1.0f, 0.0f, 1,
                       { "Off", "12dB Low Pass", "12dB Band Pass", "12dB High Pass", "24dB Low Pass", "24dB Band Pass",
                         "24dB High Pass" },
                       { { 0.0f, "Off" }, { 3.0f, "12dB High Pass" }, { 6.0f, "24dB High Pass" } } });
        // The texts fit e^(3 + 0.05 × value) Hz, limited to 20 ... 22000 as in phaserGain: 70
        // gives e^6.5 = 665 Hz. The values 78.155 and 78.156, one interval apart, give 999.995 and
        // 1000.05 Hz and so pin the switch from Hz to kHz.
        t.push_back ({ "filter_cutoff", "Global Filter Cutoff", K::floatValue, 0.0f, 140.0f, 0.001f, 70.0f, 1, {},
                       { { 0.0f, "20Hz" }, { 70.0f, "665Hz" }, { 78.155f, "1000Hz" }, { 78.156f, "1.0kHz" },
                         { 95.0f, "2.3kHz" }, { 140.0f, "22.0kHz" } } });
        t.push_back ({ "filter_res", "Global Filter Resonance", K::floatValue, 0.0f, 1.0f, 0.001f, 0.0f, 1, {},
                       { { 0.0f, "0%" }, { 0.5f, "50%" }, { 1.0f, "100%" } } });
        // The text drops the fraction: 5.5 reads "5", where rounding would give "6".
        t.push_back ({ "filter_drive", "Global Filter Drive", K::floatValue, 0.0f, 11.0f, 0.1f, 0.0f, 1, {},
                       { { 0.0f, "0" }, { 5.5f, "5" }, { 11.0f, "11" } } });
        t.push_back ({ "filter_env_source", "Global Filter Envelope Source", K::choice, 0.0f, 3.0f, 1.0f, 0.0f, 1,
                       { "None", "Amplitude", "Pitch", "Filter" },
                       { { 0.0f, "None" }, { 3.0f, "Filter" } } });
        t.push_back ({ "filter_env_amount", "Global Filter Envelope Amount", K::floatValue, -1.0f, 1.0f, 0.001f, 0.0f, 1,
                       {}, { { -0.25f, "-25.0%" }, { 0.0f, "0.0%" }, { 1.0f, "+100.0%" } } });
        t.push_back ({ "arp_mode", "Arpeggiator Mode", K::choice, 0.0f, 5.0f, 1.0f, 0.0f, 1,
                       { "Off", "Up", "Down", "Up/Down", "Up/Down2", "Random" },
                       { { 0.0f, "Off" }, { 4.0f, "Up/Down2" }, { 5.0f, "Random" } } });
        // Counts octaves added above the chord, so 0 still plays the chord itself and 3 spans four
        // octaves.
        t.push_back ({ "arp_oct", "Arpeggiator Octave Range", K::intValue, 0.0f, 3.0f, 1.0f, 0.0f, 1, {},
                       { { 0.0f, "0" }, { 3.0f, "3" } } });

        // Only what differs between the LFOs; the loop below supplies the ranges, defaults and
        // texts they share.
        struct Lfo
        {
            std::string prefix;
            std::string name;
            float maxSpeed;
            float defaultSpeed;
            const char* defaultSpeedText;
            const char* maxSpeedText;
        };

        // The synced samples in switchedTextTable use these limits: 7.5 and 15 are the middle and
        // top for LFO 1, 900 the top for LFO 5. A changed maximum must be changed there too.
        const Lfo lfos[] = { { "lfo1", "LFO 1", 15.0f, 0.1f, "0.10 Hz", "15.00 Hz" },
                                    { "lfo2", "LFO 2", 30.0f, 0.5f, "0.50 Hz", "30.00 Hz" },
                                    { "lfo3", "LFO 3", 120.0f, 1.0f, "1.00 Hz", "120.00 Hz" },
                                    { "lfo4", "LFO 4", 300.0f, 2.0f, "2.00 Hz", "300.00 Hz" },
                                    { "lfo5", "LFO 5", 900.0f, 5.0f, "5.00 Hz", "900.00 Hz" } };

        // Adds eight rows per LFO, 40 in all, with one LFO's rows complete before the next begins.
        // The order of the calls inside is therefore part of the expected order.
        for (const auto& lfo : lfos)
        {
            t.push_back ({ lfo.prefix + "_reset", lfo.name + " Reset Phase", K::boolValue, 0.0f, 1.0f, 1.0f,
                           0.0f, 1, {}, { { 0.0f, "Song start" }, { 1.0f, "Note on" } } });
            // Amount and offset run in percent, -100 ... 100, unlike the macros, whose -1 ... 1 is
            // only shown as percent. The sample at -30.5 expects "-30%", not "-31%".
            t.push_back ({ lfo.prefix + "_amount", lfo.name + " Amount", K::floatValue, -100.0f, 100.0f,
                           0.0f, 100.0f, 1, {},
                           { { -100.0f, "-100%" }, { -30.5f, "-30%" }, { 0.0f, "0%" }, { 100.0f, "+100%" } } });
            t.push_back ({ lfo.prefix + "_speed", lfo.name + " Speed", K::floatValue, 0.0f, lfo.maxSpeed,
                           0.0f, lfo.defaultSpeed, 1, {},
                           { { 0.0f, "0.00 Hz" }, { lfo.defaultSpeed, lfo.defaultSpeedText },
                             { lfo.maxSpeed, lfo.maxSpeedText } } });
            t.push_back ({ lfo.prefix + "_sync", lfo.name + " Sync", K::boolValue, 0.0f, 1.0f, 1.0f, 0.0f, 1,
                           {}, { { 0.0f, "Off" }, { 1.0f, "On" } } });
            // The default is index 1, Triangle, which is why lfoPanSequence sets the shape to 0 to
            // get its sine.
            t.push_back ({ lfo.prefix + "_shape", lfo.name + " Shape", K::choice, 0.0f, 4.0f, 1.0f, 1.0f, 1,
                           { "Sine", "Triangle", "Square", "Ramp", "Random" },
                           { { 0.0f, "Sine" }, { 1.0f, "Triangle" }, { 4.0f, "Random" } } });
            // The lowest value is 1, not 0, yet it reads "0ms".
            t.push_back ({ lfo.prefix + "_slew", lfo.name + " Slew Rate", K::intValue, 1.0f, 50000.0f, 1.0f,
                           1.0f, 1, {}, { { 1.0f, "0ms" } } });
            t.push_back ({ lfo.prefix + "_unipolar", lfo.name + " UniPolar", K::boolValue, 0.0f, 1.0f, 1.0f,
                           0.0f, 1, {}, { { 0.0f, "Bipolar" }, { 1.0f, "Unipolar" } } });
            t.push_back ({ lfo.prefix + "_offset", lfo.name + " Offset", K::floatValue, -100.0f, 100.0f,
                           0.0f, 0.0f, 1, {},
                           { { -100.0f, "-100%" }, { 0.0f, "0%" }, { 50.0f, "+50%" } } });
        }

        // The sends take 0 ... 100, so full level is 100, as sendSequence writes it, not 1.
        t.push_back ({ "delay_send", "Delay Send", K::floatValue, 0.0f, 100.0f, 0.0f, 0.0f, 1, {},
                       { { 0.0f, "0%" }, { 50.0f, "50%" }, { 100.0f, "100%" } } });
        t.push_back ({ "reverb_send", "Reverb Send", K::floatValue, 0.0f, 100.0f, 0.0f, 0.0f, 1, {},
                       { { 0.0f, "0%" }, { 50.0f, "50%" }, { 100.0f, "100%" } } });
        // Listed beside the other sends despite its later version hint.
        t.push_back ({ "plate_send", "Plate Send", K::floatValue, 0.0f, 100.0f, 0.0f, 0.0f, 3, {},
                       { { 0.0f, "0%" }, { 50.0f, "50%" }, { 100.0f, "100%" } } });
        // Plain values are milliseconds; the text changes to seconds at 1000. As the range starts
        // at 1, the default normalises to 999 / 9999 = 0.0999, not 0.1.
        t.push_back ({ "delay_time", "Delay Time", K::floatValue, 1.0f, 10000.0f, 0.1f, 1000.0f, 1, {},
                       { { 1.0f, "1.0ms" }, { 500.0f, "500.0ms" }, { 1000.0f, "1.00s" }, { 10000.0f, "10.00s" } } });
        // The range goes past 1, so the default 0.5 normalises to 0.5 / 1.1 = 0.4545.
        t.push_back ({ "delay_feedback", "Delay Feedback", K::floatValue, 0.0f, 1.1f, 0.0f, 0.5f, 1, {},
                       { { 0.0f, "0.0%" }, { 0.5f, "50.0%" }, { 1.1f, "110.0%" } } });
        t.push_back ({ "delay_sync", "Delay Tempo Sync", K::boolValue, 0.0f, 1.0f, 1.0f, 0.0f, 1, {},
                       { { 0.0f, "Off" }, { 1.0f, "On" } } });
        t.push_back ({ "delay_pingpong", "Delay Ping Pong", K::boolValue, 0.0f, 1.0f, 1.0f, 0.0f, 1, {},
                       { { 0.0f, "Off" }, { 1.0f, "On" } } });
        t.push_back ({ "reverb_size", "Reverb Size", K::floatValue, 0.0f, 1.0f, 0.0f, 0.5f, 1, {},
                       { { 0.0f, "Small" }, { 0.5f, "Medium" }, { 1.0f, "Large" } } });
        t.push_back ({ "reverb_damping", "Reverb Damping", K::floatValue, 0.0f, 1.0f, 0.0f, 0.0f, 1, {},
                       { { 0.0f, "0.0%" }, { 0.5f, "50.0%" }, { 1.0f, "100.0%" } } });
        // 0.666 reads "66%": the text cuts the fraction off, where rounding would give 67.
        t.push_back ({ "reverb_width", "Reverb Width", K::floatValue, 0.0f, 1.0f, 0.0f, 0.666f, 1, {},
                       { { 0.0f, "0%" }, { 0.666f, "66%" }, { 1.0f, "100%" } } });
        t.push_back ({ "reverb_freeze", "Reverb Freeze", K::boolValue, 0.0f, 1.0f, 1.0f, 0.0f, 1, {},
                       { { 0.0f, "Off" }, { 1.0f, "On" } } });
        t.push_back ({ "plate_size", "Plate Size", K::floatValue, 0.0f, 2.0f, 0.01f, 1.0f, 3, {},
                       { { 0.0f, "0.0%" }, { 1.0f, "100.0%" }, { 2.0f, "200.0%" } } });
        t.push_back ({ "plate_decay", "Plate Decay", K::floatValue, 0.0f, 1.0f, 0.01f, 0.5f, 3, {},
                       { { 0.0f, "0.0%" }, { 0.5f, "50.0%" }, { 1.0f, "100.0%" } } });
        // Plain values are in Hz and linear, unlike the curved scale of "filter_cutoff": 16000
        // normalises to 15980 / 19980 = 0.80.
        t.push_back ({ "plate_damping", "Plate Damping", K::floatValue, 20.0f, 20000.0f, 0.0f, 16000.0f, 3, {},
                       { { 20.0f, "20.0Hz" }, { 500.0f, "500.0Hz" }, { 16000.0f, "16.0kHz" }, { 20000.0f, "20.0kHz" } } });
        t.push_back ({ "plate_lowpass", "Plate Lowpass", K::floatValue, 20.0f, 20000.0f, 0.0f, 16000.0f, 3, {},
                       { { 20.0f, "20.0Hz" }, { 500.0f, "500.0Hz" }, { 16000.0f, "16.0kHz" }, { 20000.0f, "20.0kHz" } } });
        // Plain values are seconds though the text shows milliseconds: 0.05 reads "50.0ms".
        // "delay_time" holds milliseconds instead.
        t.push_back ({ "plate_predelay", "Plate Pre-delay", K::floatValue, 0.0f, 0.1f, 0.001f, 0.0f, 3, {},
                       { { 0.0f, "0.0ms" }, { 0.05f, "50.0ms" }, { 0.1f, "100.0ms" } } });
        t.push_back ({ "safety_limit", "Safety Limiter", K::boolValue, 0.0f, 1.0f, 1.0f, 1.0f, 2, {},
                       { { 0.0f, "Off" }, { 1.0f, "On" } } });
        // Hold and release share a range but not a format: at 1000 hold reads "1.00s" and release
        // "1.0s". In both, 150 loses the decimal that shorter times show.
        t.push_back ({ "safety_limit_hold", "Limiter Hold Time", K::floatValue, 0.1f, 1000.0f, 0.0f, 30.0f, 2, {},
                       { { 30.0f, "30.0ms" }, { 150.0f, "150ms" }, { 1000.0f, "1.00s" } } });
        t.push_back ({ "safety_limit_release", "Limiter Release Time", K::floatValue, 0.1f, 1000.0f, 0.0f, 150.0f, 2, {},
                       { { 5.0f, "5.0ms" }, { 150.0f, "150ms" }, { 1000.0f, "1.0s" } } });

        return t;
    }();

    return table;
}

/** Texts that change with a switch: the delay time and the LFO speeds, synced. */
inline const std::vector<SwitchedTextSample>& switchedTextTable()
{
    // The text follows the position within the range, not the plain value: the middle of
    // "lfo1_speed" (7.5 of 15) and 5000 of "delay_time", at 0.49995, both read "1 bar Triplet",
    // and the tops all read "2 bars Dotted".
    static const std::vector<SwitchedTextSample> table {
        { "delay_sync", "delay_time", 1.0f, "1/16" },
        { "delay_sync", "delay_time", 1000.0f, "5/8" },
        { "delay_sync", "delay_time", 5000.0f, "1 bar Triplet" },
        { "delay_sync", "delay_time", 10000.0f, "2 bars Dotted" },
        { "lfo1_sync", "lfo1_speed", 0.0f, "1/16" },
        { "lfo1_sync", "lfo1_speed", 7.5f, "1 bar Triplet" },
        { "lfo1_sync", "lfo1_speed", 15.0f, "2 bars Dotted" },
        { "lfo5_sync", "lfo5_speed", 900.0f, "2 bars Dotted" },
    };

    return table;
}
} // namespace vxmtest
