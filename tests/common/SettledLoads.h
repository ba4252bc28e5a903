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
    and its last broadcast has been delivered. It waits as long as the cache
    moves on (a file loaded or failed, a failure taken into the rows), however
    slowly a busy machine lets it; false once the cache has not moved for
    `stillMs`, which only keeps a load that hangs from hanging the run. */
inline bool settleSampleLoads (int stillMs = 120000)
{
    juce::SharedResourcePointer<vxm::SampleCache> cache;
    auto* messageManager = juce::MessageManager::getInstance();
    auto progress = cache->getSettlingProgress();
    auto lastMove = juce::Time::getMillisecondCounter();

    while (cache->isLoading())
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (const auto seen = cache->getSettlingProgress(); seen != progress)
        {
            progress = seen;
            lastMove = now;
        }
        else if (now - lastMove > (juce::uint32) stillMs)
        {
            return false;
        }

        messageManager->runDispatchLoopUntil (0);
    }

    // The cache's last broadcast is queued ahead of this message, which comes
    // once the messages ahead of it have been delivered, however long they
    // take: no bound is needed, and none could end a message that never returns.
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    if (! juce::MessageManager::callAsync ([delivered] { *delivered = true; }))
        return false;

    while (! delivered->load())
        messageManager->runDispatchLoopUntil (0);

    return true;
}
} // namespace vxmtest
