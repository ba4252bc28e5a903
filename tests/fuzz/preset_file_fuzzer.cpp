// Preset files, opened as the editor's "open preset" opens them.

#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vxmfuzz::startProcessorRig();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    vxmfuzz::fuzzPresetFile (data, size);
    return 0;
}
