// JUCE's events module, compiled in place of its own unit (juce_events.cpp) for
// one change to MessageManager::Lock, the lock behind every MessageManagerLock
// the module takes from a host's thread: our own getStateInformation and
// setStateInformation while no editor is open, and JUCE's VST3 client when the
// host connects the component and the controller or makes, deletes or rescales
// the editor.
//
// The lock's thread posts a BlockingMessage and waits on the lock's own event;
// the message thread, running that message, sets the lock's flags and then
// signals the event. In JUCE 7.0.5 a waiting thread that sees the flags set
// before it waits returns at once, does its work and ends the lock, whose event
// lives on that thread's stack, while the message thread may still be inside
// signal(): it then locks a mutex in a frame the host's thread has left. A host
// saves a project every few minutes; over a year of that, a message thread
// held up for a moment at the wrong place (a busy machine) aborts the host or
// hangs it.
//
// The message thread touches the lock only inside the BlockingMessage's
// ownerCriticalSection, and only while the message's owner is set; the message
// itself is reference-counted and held by the queue as it runs. JUCE 7.0.5
// clears the owner under that section when the lock gives up, but not when it
// ends after being gained. Here exit() does so first: once it has the section,
// the message thread has left the lock's objects and will not touch them
// again. Later JUCE releases end the lock the same way. The class and its
// members are JUCE's, as the header declares them for every unit that uses it.
//
// JUCE's unit is read from a copy made by the configure step, whose
// messages/juce_MessageManager.cpp lacks the lock's functions below; the step
// stops when JUCE's text of them, or the members they use, changes
// (cmake/VexmoreJuceReplacedText.cmake).
//
// The functions below are JUCE's (juce_events is under the ISC licence:
// Copyright (c) 2022 - Raw Material Software Limited; permission to use, copy,
// modify and distribute for any purpose with or without fee is granted provided
// that the copyright notice and this permission notice appear in all copies;
// provided "as is" without any warranty), with that change.

#include VEXMORE_JUCE_MODULE_UNIT

namespace juce
{
struct MessageManager::Lock::BlockingMessage   : public MessageManager::MessageBase
{
    BlockingMessage (const MessageManager::Lock* parent) noexcept
        : owner (parent)
    {}

    void messageCallback() override
    {
        {
            ScopedLock lock (ownerCriticalSection);

            if (auto* o = owner.get())
                o->messageCallback();
        }

        releaseEvent.wait();
    }

    /** Called on the lock's thread before the lock can end: once it returns, the
        message thread is out of the owner's messageCallback and never enters it
        again. */
    void detachOwner() noexcept
    {
        const ScopedLock lock (ownerCriticalSection);
        owner.set (nullptr);
    }

    CriticalSection ownerCriticalSection;
    Atomic<const MessageManager::Lock*> owner;
    WaitableEvent releaseEvent;

    JUCE_DECLARE_NON_COPYABLE (BlockingMessage)
};

//==============================================================================
MessageManager::Lock::Lock()                            {}
MessageManager::Lock::~Lock()                           { exit(); }
void MessageManager::Lock::enter()    const noexcept    {        tryAcquire (true); }
bool MessageManager::Lock::tryEnter() const noexcept    { return tryAcquire (false); }

bool MessageManager::Lock::tryAcquire (bool lockIsMandatory) const noexcept
{
    auto* mm = MessageManager::instance;

    if (mm == nullptr)
    {
        jassertfalse;
        return false;
    }

    if (! lockIsMandatory && (abortWait.get() != 0))
    {
        abortWait.set (0);
        return false;
    }

    if (mm->currentThreadHasLockedMessageManager())
        return true;

    try
    {
        blockingMessage = *new BlockingMessage (this);
    }
    catch (...)
    {
        jassert (! lockIsMandatory);
        return false;
    }

    if (! blockingMessage->post())
    {
        // post of message failed while trying to get the lock
        jassert (! lockIsMandatory);
        blockingMessage = nullptr;
        return false;
    }

    do
    {
        while (abortWait.get() == 0)
            lockedEvent.wait (-1);

        abortWait.set (0);

        if (lockGained.get() != 0)
        {
            mm->threadWithLock = Thread::getCurrentThreadId();
            return true;
        }

    } while (lockIsMandatory);

    // we didn't get the lock
    blockingMessage->releaseEvent.signal();

    {
        ScopedLock lock (blockingMessage->ownerCriticalSection);

        lockGained.set (0);
        blockingMessage->owner.set (nullptr);
    }

    blockingMessage = nullptr;
    return false;
}

void MessageManager::Lock::exit() const noexcept
{
    if (lockGained.compareAndSetBool (false, true))
    {
        // The message thread may still be signalling lockedEvent, which goes
        // with this lock; it does so inside the section this waits for.
        if (blockingMessage != nullptr)
            blockingMessage->detachOwner();

        auto* mm = MessageManager::instance;

        jassert (mm == nullptr || mm->currentThreadHasLockedMessageManager());
        lockGained.set (0);

        if (mm != nullptr)
            mm->threadWithLock = {};

        if (blockingMessage != nullptr)
        {
            blockingMessage->releaseEvent.signal();
            blockingMessage = nullptr;
        }
    }
}

void MessageManager::Lock::messageCallback() const
{
    lockGained.set (1);
    abort();
}

void MessageManager::Lock::abort() const noexcept
{
    abortWait.set (1);
    lockedEvent.signal();
}
} // namespace juce
