// Documents the reader accepts, saved by the instrument and read back.

#include "tests/fuzz/FuzzTarget.h"
#include "tests/fuzz/RoundTripChecks.h"

namespace
{
vxmfuzz::RoundTripRig& getRoundTripRig()
{
    vxmfuzz::initialiseJuce();
    static auto* rig = new vxmfuzz::RoundTripRig();
    return *rig;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    getRoundTripRig();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    vxmfuzz::report (getRoundTripRig().check (data, size));

    // Posted messages (sample load errors, parameter timers) run now and
    // then, so nothing piles up over millions of inputs.
    static int count = 0;
    if (++count % 512 == 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    return 0;
}
