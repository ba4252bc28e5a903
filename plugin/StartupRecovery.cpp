#include "plugin/StartupRecovery.h"

#include "model/ContentFolder.h"
#include "ui/content/ContentUnpacker.h"

namespace vxm
{
StartupRecovery::StartupRecovery() : juce::Thread ("vexmore content recovery")
{
    // Low, not background: on Linux a background thread is scheduled only
    // when a core has nothing else to run, so on a busy machine the recovery
    // would hold the install lock, and the module's unload, for as long as
    // the machine stays busy.
    startThread (juce::Thread::Priority::low);
}

StartupRecovery::~StartupRecovery()
{
    stopThread (-1);
}

void StartupRecovery::waitUntilDone()
{
    waitForThreadToExit (-1);
}

void StartupRecovery::run()
{
    ContentUnpacker::recover (getContentFolder());
}
} // namespace vxm
