#pragma once

// A message loop around a source's tests, and ways to let it run: change
// broadcasts and posted calls arrive only while it does.

#include "tests/common/TestPrograms.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace vxmtest
{
/** JUCE's GUI set up around a source's tests: see runTestsOnMessageLoop(). */
class MessageLoopEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juceInitialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;
};

/** Sets JUCE's GUI up around every test of the calling source, once; call it at
    namespace scope: `const auto messageLoop = runTestsOnMessageLoop (__FILE__);` */
inline bool runTestsOnMessageLoop (const char* sourceFile)
{
    return addSourceEnvironment (sourceFile, [] { return new MessageLoopEnvironment; });
}

inline void runMessageLoop (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop until the condition holds; false on time-out. The
    condition is read again after each message delivered, so the wait ends with
    the message that made it true; with nothing queued the loop sleeps a
    millisecond, for a condition that another thread makes true. The time-out
    only keeps a broken test from hanging: a sanitizer build on a busy two-core
    machine may take a long while for what a quiet one does at once. So it
    stretches with the machine: the wait gives up once `timeoutMs` have passed
    and the loop has also had as many turns (each a message delivered or a
    millisecond's sleep), so a machine too busy to give the loop its turns
    waits longer instead of failing. */
inline bool waitFor (const std::function<bool()>& condition, int timeoutMs = 120000)
{
    auto* messageManager = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    juce::int64 turns = 0;

    while (! condition())
    {
        if (++turns > timeoutMs && juce::Time::getMillisecondCounter() > end)
            return false;

        // No time of its own: one message delivered, or one sleep when none is queued.
        messageManager->runDispatchLoopUntil (0);
    }

    return true;
}

/** Runs the message loop until every message posted before the call has been
    delivered, then again for those they posted, `rounds` times over: change
    broadcasts, async updates and posted calls need their turn, not time. Each
    round posts a marker behind what is queued and waits for it. Timers post
    nothing ahead of time: for what a timer does, wait for what it changes. */
inline void runPendingMessages (int rounds = 3)
{
    // Tests run without runTestsOnMessageLoop make the message manager on
    // first use; a marker posted before that is dropped, and the wait for it
    // would only end at the time-out.
    juce::MessageManager::getInstance();

    for (int round = 0; round < rounds; ++round)
    {
        const auto delivered = std::make_shared<std::atomic<bool>> (false);

        if (! juce::MessageManager::callAsync ([delivered] { delivered->store (true); }))
        {
            ADD_FAILURE() << "nothing can be posted to the message queue";
            return;
        }

        if (! waitFor ([&delivered] { return delivered->load(); }))
        {
            ADD_FAILURE() << "a message posted to the queue was never delivered";
            return;
        }
    }
}

} // namespace vxmtest
