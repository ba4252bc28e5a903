#pragma once

// What JUCE writes to its log while a test runs: where it says it killed a thread.

#include <juce_core/juce_core.h>

namespace vxmtest
{
/** JUCE's log, kept while it lives. */
struct CapturedLog final : juce::Logger
{
    CapturedLog() : before (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger (before); }

    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        text << message << "\n";
    }

    juce::String getText() const
    {
        const juce::ScopedLock sl (lock);
        return text;
    }

    juce::Logger* const before;
    juce::CriticalSection lock;
    juce::String text;
};
} // namespace vxmtest
