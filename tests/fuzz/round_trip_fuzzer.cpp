// Documents the reader accepts, saved by the instrument and read back.

#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vxmfuzz::startRoundTripRig();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    vxmfuzz::fuzzRoundTrip (data, size);
    return 0;
}
