#include "plugin/StartupRecovery.h"

#include "model/ContentFolder.h"
#include "ui/content/ContentUnpacker.h"

namespace vxm
{
StartupRecovery::StartupRecovery() : juce::Thread ("vexmore content recovery")
{
    startThread (juce::Thread::Priority::background);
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
