// Sample files, as the sample cache opens them: the header check, then the
// reader it hands the file to, reading a bounded number of frames.

#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vxmfuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    vxmfuzz::fuzzSampleFile (data, size);
    return 0;
}
