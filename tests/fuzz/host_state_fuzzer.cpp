// Host state blobs, as a host hands them to setStateInformation.

#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vxmfuzz::getRig();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    vxmfuzz::report (vxmfuzz::getRig().checkHostState (data, size));
    vxmfuzz::runMessagesNowAndThen (vxmfuzz::getRig());
    return 0;
}
