#pragma once

#include "engine/ModulationDestinations.h"
#include "engine/NoteBase.h"
#include "model/InsertKinds.h"

namespace vxm
{
/** The engine's columns of the insert kinds' table (model/InsertKinds.h): the
    effect class a voice owns for the kind and where it keeps it, how a note
    start hands it a step's settings, and the modulation slot that moves it. */
template <typename Kind>
struct VoiceInsert;

template <>
struct VoiceInsert<InsertKind<InsertType::filter>>
{
    using Insert = FilterInsert;
    static constexpr auto own = &NoteBase::OwnInserts::filter;
    static constexpr int slot = Modulation::Slot::filterInsert;

    static void configure (Insert& insert, const InsertFilterSettings& s) noexcept
    {
        insert.configure (s.type, s.freq, s.res, s.drive);
    }
};

template <>
struct VoiceInsert<InsertKind<InsertType::phaser>>
{
    using Insert = PhaserInsert;
    static constexpr auto own = &NoteBase::OwnInserts::phaser;
    static constexpr int slot = Modulation::Slot::phaserInsert;

    static void configure (Insert& insert, const InsertPhaserSettings& s) noexcept
    {
        insert.configure (s.poles, s.depth, s.fback, s.freqMin, s.freqMax, s.position);
    }
};

template <>
struct VoiceInsert<InsertKind<InsertType::reverb>>
{
    using Insert = ReverbInsert;
    static constexpr auto own = &NoteBase::OwnInserts::reverb;
    static constexpr int slot = Modulation::Slot::reverbInsert;

    static void configure (Insert& insert, const InsertReverbSettings& s) noexcept
    {
        insert.configure (s.size, s.width, s.damp, s.mix);
    }
};

template <>
struct VoiceInsert<InsertKind<InsertType::delay>>
{
    using Insert = DelayInsert;
    static constexpr auto own = &NoteBase::OwnInserts::delay;
    static constexpr int slot = Modulation::Slot::delayInsert;

    static void configure (Insert& insert, const InsertDelaySettings& s) noexcept
    {
        insert.configure (s.time, s.feedback, s.mix, s.pingpong);
    }
};

template <>
struct VoiceInsert<InsertKind<InsertType::crush>>
{
    using Insert = CrusherInsert;
    static constexpr auto own = &NoteBase::OwnInserts::crush;
    static constexpr int slot = Modulation::Slot::crushInsert;

    static void configure (Insert& insert, const InsertCrushSettings& s) noexcept { insert.configure (s.rate); }
};

/** The engine's columns of one kind, from a kind the table visits. */
template <typename Kind>
using VoiceInsertOf = VoiceInsert<std::decay_t<Kind>>;

/** The modulation slot of a type's insert; -1 for none and for an id no kind has. */
constexpr int insertModulationSlot (int type) noexcept
{
    int slot = -1;
    visitInsertKind (type, [&slot] (auto kind) { slot = VoiceInsertOf<decltype (kind)>::slot; });
    return slot;
}
} // namespace vxm
