#pragma once

#include <juce_core/juce_core.h>

namespace vxm
{
/** Puts right what a host that died left beside the content folder as soon
    as an instance starts, not only once the content window opens: an install
    cut short is finished or undone, and a download's archive removed
    (ContentUnpacker::recover). On a thread of its own, so neither the host's
    thread nor the audio thread waits on the disk; recover takes the install
    lock, so an install under way, here or in another process, is left alone.

    Every processor holds one through a SharedResourcePointer: the work runs
    when the first instance in a process starts, and the last instance to go
    waits for it to end, so the module is never unloaded under it. */
class StartupRecovery : private juce::Thread
{
public:
    StartupRecovery();
    ~StartupRecovery() override;

    /** Returns once the work is done. */
    void waitUntilDone();

private:
    void run() override;

    JUCE_DECLARE_NON_COPYABLE (StartupRecovery)
};
} // namespace vxm
