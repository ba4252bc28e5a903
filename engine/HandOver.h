#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace vxm
{
/** Three copies of something the message thread rebuilds and the audio thread
    reads: the audio thread reads the live copy, a finished rebuild waits in a
    second (the pending copy), and the message thread fills the third. So a
    rebuild in progress never hides the one finished before it: a host that
    prepares right after loading a project has every list rebuilt a second
    time, and a first block that starts meanwhile still takes the project's
    lists, not older ones or none (a note that starts on missing lists stays
    silent to its end). No lock, no allocation on the audio side.

    Which copy is live and which is pending are kept in one atomic word, so the
    two threads always agree on the copy being filled:
    - beginRebuild (message thread) picks a copy that is neither live nor
      pending; the audio thread switches only to the pending copy, so it never
      reads the one being filled;
    - publish (message thread) makes the filled copy the pending one; a
      pending copy the audio thread has not taken is dropped, free to be
      filled again;
    - takePending (audio thread) makes the pending copy live, at a block start,
      never inside a block, and marks the live copy as read until
      finishReading at the block's end;
    - takePendingWhileUnread (message thread) makes the same switch while no
      block reads, so a host that stopped calling for blocks does not keep
      the copy it last read, nor what that copy references, until it resumes.
    Two rebuilds between two blocks therefore give the block the second.

    The read mark and both indices share the word: a block start that marks
    the live copy and a switch by the message thread cannot both succeed on
    the same word, so no block ever reads a copy the message thread left.

    A copy's contents live until the message thread fills that copy again, or
    empties it (visitSuperseded), which it does only once the audio thread has
    left it, so whatever they reference is released on the message thread. */
template <typename Contents>
class HandOver
{
public:
    HandOver() = default;

    //==============================================================================
    // Message thread

    /** The copy to fill: neither the one the audio thread reads nor the
        finished rebuild waiting for it. */
    Contents& beginRebuild() noexcept
    {
        const int observed = state.load();
        filling = 0;

        while (filling == liveOf (observed) || filling == pendingOf (observed))
            ++filling;

        return copies[(size_t) filling];
    }

    /** Offers the copy filled since beginRebuild to the audio thread, in place
        of any finished rebuild it has not taken yet. */
    void publish() noexcept
    {
        int observed = state.load();

        while (! state.compare_exchange_weak (observed, (observed & ~pendingMask) | ((filling + 1) << pendingShift)))
        {
        }
    }

    /** Calls `visit` with each copy that is neither read by the audio thread
        nor waiting for it, so the message thread can let go of what they hold.
        Returns false while a finished rebuild waits: the copy the audio thread
        reads is left behind once it takes that rebuild, and cannot be let go
        yet. Before the first rebuild has been taken nothing is left behind. */
    template <typename Visit>
    bool visitSuperseded (Visit&& visit)
    {
        // Only the message thread makes a copy pending, and the audio thread
        // switches only to the pending one: a copy that is neither stays so
        // while it is visited.
        const int observed = state.load();

        for (int index = 0; index < (int) copies.size(); ++index)
            if (index != liveOf (observed) && index != pendingOf (observed))
                visit (copies[(size_t) index]);

        return liveOf (observed) == none || pendingOf (observed) == none;
    }

    /** Makes the finished rebuild live in the audio thread's place, when one
        waits and no block reads the lists now; the next block starts on it.
        Returns whether it switched. */
    bool takePendingWhileUnread() noexcept
    {
        int observed = state.load();

        // Fails when a block has just started (it takes the rebuild itself) or a newer rebuild was published.
        while ((observed & readingBit) == 0 && pendingOf (observed) != none)
            if (state.compare_exchange_weak (observed, pendingOf (observed) + 1))
                return true;

        return false;
    }

    /** Every copy, for sizing their memory before the first rebuild. */
    template <typename Visit>
    void forEachCopy (Visit&& visit)
    {
        for (auto& copy : copies)
            visit (copy);
    }

    //==============================================================================
    // Audio thread

    /** Block start: switches to the newest finished rebuild, if one waits,
        and marks the live copy as read until finishReading. Returns whether it switched. */
    bool takePending() noexcept
    {
        int observed = state.load();

        // Fails only when the message thread has just published a newer rebuild or switched to one: the newest is taken.
        for (;;)
        {
            const int pending = pendingOf (observed);
            const int taken = pending != none ? pending + 1 : (observed & liveMask);

            if (state.compare_exchange_weak (observed, taken | readingBit))
            {
                current = taken != 0 ? &copies[(size_t) (taken - 1)] : nullptr;
                return pending != none;
            }
        }
    }

    /** Between blocks: marks the live copy as read until finishReading,
        without taking a finished rebuild, and reads it wherever the message
        thread left it (takePendingWhileUnread may have switched it since the
        last block). */
    void beginReading() noexcept
    {
        int observed = state.load();

        while (! state.compare_exchange_weak (observed, observed | readingBit))
        {
        }

        const int live = observed & liveMask;
        current = live != 0 ? &copies[(size_t) (live - 1)] : nullptr;
    }

    /** Block end: the live copy is no longer read until the next takePending. */
    void finishReading() noexcept { state.fetch_and (~readingBit); }

    /** The copy taken at the last block start; null until the first rebuild
        has been taken. A switch the message thread made shows from the next block start. */
    const Contents* getCurrent() const noexcept { return current; }

private:
    // The word holds the live copy's index plus 1 in its low bits, the
    // pending copy's index plus 1 above them (0 stands for none), and above
    // those whether a block reads the live copy.
    static constexpr int none = -1, liveMask = 3, pendingShift = 2, pendingMask = 3 << pendingShift,
                         readingBit = 1 << 4;

    static int liveOf (int word) noexcept { return (word & liveMask) - 1; }
    static int pendingOf (int word) noexcept { return ((word & pendingMask) >> pendingShift) - 1; }

    std::array<Contents, 3> copies;
    const Contents* current = nullptr; // audio thread only
    int filling = 0;                   // message thread only: the copy beginRebuild handed out
    std::atomic<int> state { 0 };      // which copy is live, which is pending, whether a block reads

    HandOver (const HandOver&) = delete;
    HandOver& operator= (const HandOver&) = delete;
};
} // namespace vxm
