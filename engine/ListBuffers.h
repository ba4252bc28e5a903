#pragma once

#include "engine/HandOver.h"
#include "engine/StepRecords.h"

#include <vector>

namespace vxm
{
/** The copies of one step list, handed from the message thread's rebuild to
    the audio thread's reads by a HandOver (see there for the thread rules).
    A slot's records live until the message thread refills or empties that
    slot, once the audio thread has left it, so the sample data they reference
    is released on the message thread. */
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
        slots.forEachCopy ([recordsToReserve] (Slot& slot) { slot.records.reserve (recordsToReserve); });
    }

    //==============================================================================
    // Message thread

    /** The slot to fill: neither the one the audio thread reads nor a finished
        rebuild it has not taken yet. */
    Slot& beginRebuild() noexcept { return slots.beginRebuild(); }

    /** Offers the slot filled since beginRebuild to the audio thread, in place
        of a finished rebuild it has not taken yet. */
    void publish() noexcept { slots.publish(); }

    /** Switches to the finished rebuild in the audio thread's place while no
        block reads the list, so the slot it leaves can be emptied. */
    bool takePendingWhileUnread() noexcept { return slots.takePendingWhileUnread(); }

    /** Empties the slots the audio thread has moved away from. False while a
        finished rebuild waits behind the slot the audio thread still reads,
        which cannot be emptied yet. */
    bool clearSuperseded()
    {
        return slots.visitSuperseded ([] (Slot& slot) { slot.records.clear(); });
    }

    //==============================================================================
    // Audio thread

    /** Block start: switches to the newest finished rebuild, if one waits, and
        reads the live slot until finishReading. Returns whether it switched. */
    bool takePending() noexcept { return slots.takePending(); }

    /** Between blocks: reads the live slot, as a block does, until finishReading. */
    void beginReading() noexcept { slots.beginReading(); }

    /** Block end. */
    void finishReading() noexcept { slots.finishReading(); }

    /** Null until the first rebuild has been taken; a list never built counts as empty. */
    const std::vector<Record>* getRecords() const noexcept { return current() != nullptr ? &current()->records : nullptr; }
    const ListRule* getRule() const noexcept { return current() != nullptr ? &current()->rule : nullptr; }

    bool isEmpty() const noexcept { return current() == nullptr || current()->records.empty(); }
    int size() const noexcept { return current() != nullptr ? (int) current()->records.size() : 0; }

    /** The record at a position of the current list, or null when the position names no row. */
    const Record* recordAt (int position) const noexcept
    {
        const auto* slot = current();

        if (slot == nullptr || ! juce::isPositiveAndBelow (position, (int) slot->records.size()))
            return nullptr;

        return &slot->records[(size_t) position];
    }

private:
    const Slot* current() const noexcept { return slots.getCurrent(); }

    HandOver<Slot> slots;

    JUCE_DECLARE_NON_COPYABLE (ListBuffers)
};

} // namespace vxm
