#pragma once

#include "engine/HandOver.h"
#include "engine/ModulationDestinations.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

namespace qlw::Legacy
{
class LFO;
}

namespace vxm
{
class ListStateBase;
class Parameters;

/** One matrix row as the audio thread uses it. */
struct Route
{
    int source = Modulation::Source::none;
    int destination = Modulation::none;
    /** Position of the named row in the destination's step list when the
        table was built; -1 when no row bears the id or the destination is global. */
    int stepIndex = -1;
    /** Global destinations apply whatever row index is asked for. */
    bool allSteps = false;
    float rangeMin = 0.0f;
    float rangeMax = 0.0f;
    float depth = 0.0f;
};

/** The routes feeding each slot, in the order of the matrix rows. Each slot's
    list is contiguous and scanned linearly: the sums run many times a sample. */
struct RoutingTable
{
    /** Room reserved per slot, so a rebuild rarely allocates. */
    static constexpr size_t routesToReserve = 25;

    RoutingTable();

    /** Empties every slot; their room stays. */
    void clear() noexcept;

    std::array<std::vector<Route>, Modulation::Slot::numSlots> slots;

    /** False for a matrix without routes: every sum is then 0 without looking. */
    bool hasRoutes = false;

    /** Which of the five LFOs any route reads. */
    std::array<bool, 5> readsLfo {};
};

/** The five list states whose row ids per-step routes name, so a rebuild can
    turn each id into the row's position. A missing list resolves every id to -1. */
struct RoutingLists
{
    const ListStateBase* sample = nullptr;
    const ListStateBase* amplitude = nullptr;
    const ListStateBase* effect = nullptr;
    const ListStateBase* filter = nullptr;
    const ListStateBase* pitch = nullptr;

    /** Position of the row with this id in the list, -1 when none bears it. */
    int positionOf (Modulation::StepList list, int rowId) const;
};

/** Where the sums read their sources' current values. The values are read
    unsynchronised at the moment a sum is computed: the LFOs and the
    performance values belong to the audio thread, the macros are atomic
    parameter values. Anything left null reads its resting value (LFOs,
    macros and wheels 0, velocity 1). */
struct ModulationSources
{
    /** The five LFOs and the four macro parameters. The macro pointers are
        read at every sum, so they may be filled after the sources are set. */
    const Parameters* parameters = nullptr;
    const double* velocity = nullptr;  // last note-on velocity, 0 ... 1
    const float* modWheel = nullptr;   // 0 ... 1
    const float* pitchBend = nullptr;  // -1 ... 1
};

/** The modulation matrix as the audio thread sees it: a routing table rebuilt
    from the "Modulation" tree on the message thread and handed over without
    locks, and the sums the audio loop and note setup ask for.

    The tables are handed over by a HandOver: a rebuild that finishes
    mid-block is taken at the next block start. */
class ModulationRouting
{
public:
    ModulationRouting() = default;

    /** Message thread, before the first block. */
    void setSources (const ModulationSources& sources) noexcept;

    //==============================================================================
    // Message thread

    /** Fills the spare table from the matrix rows and offers it to the audio
        thread. Per-step routes take their row's position from the lists as
        they are now, so this must run again whenever a list's rows are added,
        removed or moved, for a route to keep following its row. */
    void rebuild (const juce::ValueTree& modulationTree, const RoutingLists& lists);

    //==============================================================================
    // Audio thread

    /** Block start: switches to a finished rebuild, if one waits. Returns whether it switched. */
    bool takePending() noexcept;

    /** Block end: the table taken is no longer read until the next block start. */
    void finishReading() noexcept { tables.finishReading(); }

    /** Whether a table has been taken; until then every sum is 0. */
    bool hasTable() const noexcept { return getCurrentTable() != nullptr; }

    /** Whether a table has been taken and any route in it can add to a sum. */
    bool hasRoutes() const noexcept { return getCurrentTable() != nullptr && getCurrentTable()->hasRoutes; }

    /** Whether a route of the taken table reads LFO `index` (0 ... 4). */
    bool readsLfo (int index) const noexcept
    {
        return getCurrentTable() != nullptr && juce::isPositiveAndBelow (index, 5) && getCurrentTable()->readsLfo[(size_t) index];
    }

    /** The sum of one slot's routes that apply to the row index (the position
        of the destination list's current row, or -1): each adds the middle of
        its range plus half the range times source value times depth.
        0 when tablePresent is false, when no table has been taken, or for a
        slot outside the table. */
    double getModulation (int rowIndex, bool tablePresent, int slot) const noexcept;

    /** The pitch slot's sum in semitones for the current pitch row. Macros
        and pitch bend scale by the range's top when positive and by its
        bottom when negative, so an all-negative range only bends down;
        velocity and mod wheel are spread from 0 ... 1 over the whole range. */
    double getPitchModulation (int rowIndex) const noexcept;

    /** The table the audio thread reads; null until the first hand-over. */
    const RoutingTable* getCurrentTable() const noexcept { return tables.getCurrent(); }

private:
    /** The value of a source id; false for an id that names no source. */
    bool readSource (int source, double& value) const noexcept;

    HandOver<RoutingTable> tables;

    std::array<const qlw::Legacy::LFO*, 5> lfos {};
    std::array<juce::AudioParameterFloat* const*, 4> macros {};
    const double* velocity = nullptr;
    const float* modWheel = nullptr;
    const float* pitchBend = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ModulationRouting)
};

} // namespace vxm
