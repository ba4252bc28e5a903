// A host loads and unloads the module file many times (scanning, then using it):
// every round must start from scratch and leave nothing running behind it.

#include "tests/clap_host/ClapHost.h"

using namespace vxmclap;

TEST (ClapUnload, SurvivesRepeatedLoadUseAndUnload)
{
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));

        Module module (modulePath());
        ASSERT_NE (module.entry, nullptr) << module.error;
        ASSERT_TRUE (module.init());

        for (bool timers : { true, false })
        {
            Host::Options options;
            options.timers = timers;
            Host host (options);
            Plugin plugin (module, host);
            ASSERT_NE (plugin.plugin, nullptr);
            ASSERT_TRUE (plugin.init());
            // The loop turns before the instance is used and the file let go.
            if (timers)
                EXPECT_TRUE (host.pumpTimerTicks (2));
            else
                host.pump (100ms);

            ASSERT_TRUE (plugin.activate (48000.0, 1, 256));
            AudioOut out (256);
            InputEvents in;
            OutputEvents sent;
            host.onAudioThread ([&]
            {
                plugin.plugin->start_processing (plugin.plugin);
                EXPECT_EQ (plugin.process (out, 256, nullptr, in, sent), CLAP_PROCESS_CONTINUE);
                plugin.plugin->stop_processing (plugin.plugin);
            });
        }

        EXPECT_TRUE (module.unload()) << ::dlerror();
    }
}

int main (int argc, char** argv)
{
    return runAll (argc, argv);
}
