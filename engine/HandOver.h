#pragma once

#include <atomic>

namespace vxm
{
/** Two copies of something the message thread rebuilds and the audio thread
    reads: the message thread fills one while the audio thread reads the other,
    and the audio thread switches to a finished rebuild at its next block start.
    No lock, no allocation on the audio side.

    Which copy the audio thread reads (the live one) and whether a finished
    rebuild waits are kept in one atomic word, so the two threads always agree
    on the spare:
    - beginRebuild (message thread) withdraws a waiting rebuild and reads the
      live copy in the same atomic step; from then until publish the audio
      thread cannot switch, so the copy it fills is never the one being read;
    - takePending (audio thread) switches only by an exchange that requires the
      rebuild still to be waiting; one withdrawn in the meantime is left alone.
    Two rebuilds between two blocks therefore fill the same spare and the block
    takes the second; a rebuild that finishes mid-block is taken at the next
    block start, never inside a block.

    A copy's contents live until that copy is refilled two rebuilds later, or
    until the message thread empties it once the audio thread has moved away
    from it (visitSuperseded); whatever they reference is released on the
    message thread. */
template <typename Contents>
class HandOver
{
public:
    HandOver() = default;

    //==============================================================================
    // Message thread

    /** The copy to fill: never the one the audio thread reads. A finished
        rebuild that the audio thread has not taken yet is withdrawn (this one
        replaces it). */
    Contents& beginRebuild() noexcept
    {
        int observed = liveAndPending.load();

        while (! liveAndPending.compare_exchange_weak (observed, observed & liveMask))
        {
        }

        return (observed & liveMask) == liveA ? copyB : copyA;
    }

    /** Offers the copy filled since beginRebuild to the audio thread. */
    void publish() noexcept { liveAndPending.fetch_or (pendingBit); }

    /** Calls `visit` with the copy the audio thread has moved away from, so
        the message thread can let go of what it holds. Returns false, without
        calling, while a finished rebuild waits behind a copy the audio thread
        still reads: that older copy cannot be let go yet, and the other one is
        the rebuild. Nothing is visited before the first rebuild has been taken. */
    template <typename Visit>
    bool visitSuperseded (Visit&& visit)
    {
        // Only the message thread sets the pending bit, so with it clear the
        // audio thread cannot switch to the spare while it is visited.
        const int observed = liveAndPending.load();
        const int live = observed & liveMask;

        if (live == liveNone)
            return true;

        if ((observed & pendingBit) != 0)
            return false;

        visit (live == liveA ? copyB : copyA);
        return true;
    }

    /** Both copies, for sizing their memory before the first rebuild. */
    template <typename Visit>
    void forBothCopies (Visit&& visit)
    {
        visit (copyA);
        visit (copyB);
    }

    //==============================================================================
    // Audio thread

    /** Switches to a finished rebuild, if one waits. Returns whether it switched. */
    bool takePending() noexcept
    {
        int observed = liveAndPending.load();

        if ((observed & pendingBit) == 0)
            return false;

        const int next = (observed & liveMask) == liveA ? liveB : liveA;

        // Fails only when a new rebuild has just withdrawn this one to refill it.
        if (! liveAndPending.compare_exchange_strong (observed, next))
            return false;

        current = next == liveA ? &copyA : &copyB;
        return true;
    }

    /** The copy taken last; null until the first rebuild has been taken. */
    const Contents* getCurrent() const noexcept { return current; }

private:
    static constexpr int liveNone = 0, liveA = 1, liveB = 2, liveMask = 3;
    static constexpr int pendingBit = 4;

    Contents copyA, copyB;
    const Contents* current = nullptr; // audio thread only
    std::atomic<int> liveAndPending { liveNone }; // which copy is live, and the pending bit

    HandOver (const HandOver&) = delete;
    HandOver& operator= (const HandOver&) = delete;
};
} // namespace vxm
