#pragma once

#include "engine/StepRecords.h"

#include <atomic>
#include <vector>

namespace vxm
{
/** The two copies of one step list: the message thread rebuilds one while the
    audio thread reads the other, and the audio thread switches to a finished
    rebuild at its next block start. No lock, no allocation on the audio side.

    Which slot the audio thread reads and whether a finished rebuild waits are
    kept in one atomic word, so the two threads always agree on the spare:
    - beginRebuild (message thread) withdraws a waiting rebuild and reads the
      live slot in the same atomic step; from then until publish the audio
      thread cannot switch, so the slot it fills is never the one being read;
    - takePending (audio thread) switches only by an exchange that requires the
      rebuild still to be waiting; one withdrawn in the meantime is left alone.
    Two rebuilds between two blocks therefore fill the same spare slot and the
    block takes the second; a rebuild that finishes mid-block is taken at the
    next block start, never inside a block.

    A slot's records live until that slot is refilled two rebuilds later, so
    the sample data they reference stays alive at least that long, and is
    released on the message thread. */
template <typename Record>
class ListBuffers
{
public:
    struct Slot
    {
        std::vector<Record> records;
        ListRule rule;
    };

    explicit ListBuffers (size_t recordsToReserve = 0)
    {
        slotA.records.reserve (recordsToReserve);
        slotB.records.reserve (recordsToReserve);
    }

    //==============================================================================
    // Message thread

    /** The slot to fill: never the one the audio thread reads. A finished
        rebuild that the audio thread has not taken yet is withdrawn (this one
        replaces it). */
    Slot& beginRebuild() noexcept
    {
        int observed = handOver.load();

        while (! handOver.compare_exchange_weak (observed, observed & liveMask))
        {
        }

        return (observed & liveMask) == liveA ? slotB : slotA;
    }

    /** Offers the slot filled since beginRebuild to the audio thread. */
    void publish() noexcept { handOver.fetch_or (pendingBit); }

    //==============================================================================
    // Audio thread

    /** Switches to a finished rebuild, if one waits. Returns whether it switched. */
    bool takePending() noexcept
    {
        int observed = handOver.load();

        if ((observed & pendingBit) == 0)
            return false;

        const int next = (observed & liveMask) == liveA ? liveB : liveA;

        // Fails only when a new rebuild has just withdrawn this one.
        if (! handOver.compare_exchange_strong (observed, next))
            return false;

        current = next == liveA ? &slotA : &slotB;
        return true;
    }

    /** Null until the first rebuild has been taken; a list never built counts as empty. */
    const std::vector<Record>* getRecords() const noexcept { return current != nullptr ? &current->records : nullptr; }
    const ListRule* getRule() const noexcept { return current != nullptr ? &current->rule : nullptr; }

    bool isEmpty() const noexcept { return current == nullptr || current->records.empty(); }
    int size() const noexcept { return current != nullptr ? (int) current->records.size() : 0; }

    /** The record at a position of the current list, or null when the position names no row. */
    const Record* recordAt (int position) const noexcept
    {
        if (current == nullptr || ! juce::isPositiveAndBelow (position, (int) current->records.size()))
            return nullptr;

        return &current->records[(size_t) position];
    }

private:
    static constexpr int liveNone = 0, liveA = 1, liveB = 2, liveMask = 3;
    static constexpr int pendingBit = 4;

    Slot slotA, slotB;
    const Slot* current = nullptr; // audio thread only
    std::atomic<int> handOver { liveNone };

    JUCE_DECLARE_NON_COPYABLE (ListBuffers)
};

} // namespace vxm
