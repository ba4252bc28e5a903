#pragma once

#include "dsp/InsertTypes.h"
#include "model/InsertSettings.h"
#include "plugin/VexmoreShared.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vxm
{
/** The insert effects a sample row can choose, one specialisation per kind:
    its stored "insert_type" id, the name the sample list shows, its settings
    record, the row properties that store the record and what a row without
    them plays.

    Model, engine and editor all go through `forEachInsertKind` or
    `visitInsertKind`, and each adds its own columns by specialising a template
    on the kind (the engine's effect class and modulation slot, the editor's
    panel). A kind added here without those fails to compile where the table is
    iterated, instead of being skipped at run time. */
template <int typeId>
struct InsertKind;

namespace InsertKindDetail
{
/** A float setting as every reader of a row takes it: through double. */
inline float readFloat (const juce::ValueTree& row, const juce::Identifier& property, float fallback)
{
    return (float) (double) row.getProperty (property, (double) fallback);
}
} // namespace InsertKindDetail

template <>
struct InsertKind<InsertType::filter>
{
    static constexpr int type = InsertType::filter;
    static constexpr const char* name = "Filter";
    using Settings = InsertFilterSettings;
    static constexpr Settings AnyInsertSettings::*member = &AnyInsertSettings::filter;

    static Settings defaults() noexcept { return { 0, 70.0f, 0.0f, 0.0f }; }

    static Settings read (const juce::ValueTree& row)
    {
        using InsertKindDetail::readFloat;
        const auto d = defaults();
        return { (int) row.getProperty (IDs::insert_filter_type, d.type), readFloat (row, IDs::insert_filter_freq, d.freq),
                 readFloat (row, IDs::insert_filter_res, d.res), readFloat (row, IDs::insert_filter_drive, d.drive) };
    }

    /** Calls write (property, value) for each stored field: floats as doubles. */
    template <typename Write>
    static void write (const Settings& s, Write&& write)
    {
        write (IDs::insert_filter_type, s.type);
        write (IDs::insert_filter_freq, (double) s.freq);
        write (IDs::insert_filter_res, (double) s.res);
        write (IDs::insert_filter_drive, (double) s.drive);
    }
};

template <>
struct InsertKind<InsertType::phaser>
{
    static constexpr int type = InsertType::phaser;
    static constexpr const char* name = "Phaser";
    using Settings = InsertPhaserSettings;
    static constexpr Settings AnyInsertSettings::*member = &AnyInsertSettings::phaser;

    static Settings defaults() noexcept { return { 8, 1.0f, 0.6f, 10.0f, 90.0f, 0.0f }; }

    static Settings read (const juce::ValueTree& row)
    {
        using InsertKindDetail::readFloat;
        const auto d = defaults();
        return { (int) row.getProperty (IDs::insert_phaser_poles, d.poles),
                 readFloat (row, IDs::insert_phaser_depth, d.depth),
                 readFloat (row, IDs::insert_phaser_fback, d.fback),
                 readFloat (row, IDs::insert_phaser_freq_min, d.freqMin),
                 readFloat (row, IDs::insert_phaser_freq_max, d.freqMax),
                 readFloat (row, IDs::insert_phaser_position, d.position) };
    }

    template <typename Write>
    static void write (const Settings& s, Write&& write)
    {
        write (IDs::insert_phaser_poles, s.poles);
        write (IDs::insert_phaser_depth, (double) s.depth);
        write (IDs::insert_phaser_fback, (double) s.fback);
        write (IDs::insert_phaser_freq_min, (double) s.freqMin);
        write (IDs::insert_phaser_freq_max, (double) s.freqMax);
        write (IDs::insert_phaser_position, (double) s.position);
    }
};

template <>
struct InsertKind<InsertType::reverb>
{
    static constexpr int type = InsertType::reverb;
    static constexpr const char* name = "Reverb";
    using Settings = InsertReverbSettings;
    static constexpr Settings AnyInsertSettings::*member = &AnyInsertSettings::reverb;

    static Settings defaults() noexcept { return { 0.5f, 0.7f, 0.5f, 0.4f }; }

    static Settings read (const juce::ValueTree& row)
    {
        using InsertKindDetail::readFloat;
        const auto d = defaults();
        return { readFloat (row, IDs::insert_reverb_size, d.size), readFloat (row, IDs::insert_reverb_width, d.width),
                 readFloat (row, IDs::insert_reverb_damp, d.damp), readFloat (row, IDs::insert_reverb_mix, d.mix) };
    }

    template <typename Write>
    static void write (const Settings& s, Write&& write)
    {
        write (IDs::insert_reverb_size, (double) s.size);
        write (IDs::insert_reverb_width, (double) s.width);
        write (IDs::insert_reverb_damp, (double) s.damp);
        write (IDs::insert_reverb_mix, (double) s.mix);
    }
};

template <>
struct InsertKind<InsertType::delay>
{
    static constexpr int type = InsertType::delay;
    static constexpr const char* name = "Delay";
    using Settings = InsertDelaySettings;
    static constexpr Settings AnyInsertSettings::*member = &AnyInsertSettings::delay;

    static Settings defaults() noexcept { return { 50.0f, 0.6f, 0.5f, false }; }

    static Settings read (const juce::ValueTree& row)
    {
        using InsertKindDetail::readFloat;
        const auto d = defaults();
        return { readFloat (row, IDs::insert_delay_time, d.time), readFloat (row, IDs::insert_delay_feedback, d.feedback),
                 readFloat (row, IDs::insert_delay_mix, d.mix),
                 (bool) row.getProperty (IDs::insert_delay_pingpong, d.pingpong) };
    }

    template <typename Write>
    static void write (const Settings& s, Write&& write)
    {
        write (IDs::insert_delay_time, (double) s.time);
        write (IDs::insert_delay_feedback, (double) s.feedback);
        write (IDs::insert_delay_mix, (double) s.mix);
        write (IDs::insert_delay_pingpong, s.pingpong);
    }
};

template <>
struct InsertKind<InsertType::crush>
{
    static constexpr int type = InsertType::crush;
    static constexpr const char* name = "Crush";
    using Settings = InsertCrushSettings;
    static constexpr Settings AnyInsertSettings::*member = &AnyInsertSettings::crush;

    static Settings defaults() noexcept { return Settings (154.0f); }

    static Settings read (const juce::ValueTree& row)
    {
        return Settings (InsertKindDetail::readFloat (row, IDs::insert_bitcrush_rate, defaults().rate));
    }

    template <typename Write>
    static void write (const Settings& s, Write&& write)
    {
        write (IDs::insert_bitcrush_rate, (double) s.rate);
    }
};

/** The table: every kind but none, in type order. */
template <typename Visit>
constexpr void forEachInsertKind (Visit&& visit)
{
    visit (InsertKind<InsertType::filter>());
    visit (InsertKind<InsertType::phaser>());
    visit (InsertKind<InsertType::reverb>());
    visit (InsertKind<InsertType::delay>());
    visit (InsertKind<InsertType::crush>());
}

namespace InsertKindDetail
{
/** The kinds run from 1 in steps of one, so a type id can index an array. */
constexpr int countKindsInOrder()
{
    int count = 0;
    bool inOrder = true;
    forEachInsertKind ([&] (auto kind) { inOrder = inOrder && decltype (kind)::type == ++count; });
    return inOrder ? count : -1;
}
} // namespace InsertKindDetail

/** The number of type ids, none included: one past the last kind's id. */
constexpr int numInsertTypes = InsertKindDetail::countKindsInOrder() + 1;
static_assert (numInsertTypes > 1, "the insert kinds are numbered 1, 2, 3 ... in table order");

/** Calls visit with the kind whose id is `type`; false (and no call) for none
    or an id no kind has, which a stored document may hold. */
template <typename Visit>
constexpr bool visitInsertKind (int type, Visit&& visit)
{
    bool found = false;
    forEachInsertKind ([&] (auto kind)
    {
        if (decltype (kind)::type == type)
        {
            found = true;
            visit (kind);
        }
    });
    return found;
}

/** True for an id one of the kinds has (none is not a kind). */
constexpr bool isInsertKind (int type) noexcept
{
    return type > InsertType::none && type < numInsertTypes;
}

/** What the sample list shows for a row's "insert_type": "-" for none, an
    empty text for an id no kind has. */
inline juce::String insertKindName (int type)
{
    if (type == InsertType::none)
        return "-";

    juce::String name;
    visitInsertKind (type, [&name] (auto kind) { name = decltype (kind)::name; });
    return name;
}
} // namespace vxm
