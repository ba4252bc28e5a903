#pragma once

// A message loop for a whole test program, and ways to let it run: change
// broadcasts and posted calls arrive only while it does.

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace vxmtest
{
/** Register once per test program with ::testing::AddGlobalTestEnvironment. */
class MessageLoopEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juceInitialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;
};

inline void runMessageLoop (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop until the condition holds; false on time-out. The
    time-out only keeps a broken test from hanging: a sanitizer build on a busy
    two-core machine may take a long while for what a quiet one does at once. */
inline bool waitFor (const std::function<bool()>& condition, int timeoutMs = 120000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        runMessageLoop (2);
    }

    return true;
}

} // namespace vxmtest
