// Skin layout files, as their text reaches the layout store.

#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vxmfuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    vxmfuzz::report (vxmfuzz::checkLayout (vxmfuzz::textFromFileBytes (data, size)));
    return 0;
}
