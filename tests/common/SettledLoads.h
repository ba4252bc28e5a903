#pragma once

// A document as a host would save it once its samples have loaded: the sample
// cache has loaded or failed every file it was asked for, and its news (the
// rows' load marks) has reached every list. For the tests and the fuzz
// targets alike: no test framework here.

#include "engine/SampleCache.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace vxmtest
{
/** Runs the message loop until the sample cache is done with every request
    and its last broadcast has been delivered; false on time-out, which only
    keeps a broken run from hanging. */
inline bool settleSampleLoads (int timeoutMs = 120000)
{
    juce::SharedResourcePointer<vxm::SampleCache> cache;
    auto* messageManager = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    const auto runUntil = [&] (auto&& done)
    {
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            messageManager->runDispatchLoopUntil (0);
        }
        return true;
    };

    if (! runUntil ([&cache] { return ! cache->isLoading(); }))
        return false;

    // The cache's last broadcast is queued ahead of this message.
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return runUntil ([&delivered] { return delivered->load(); });
}
} // namespace vxmtest
