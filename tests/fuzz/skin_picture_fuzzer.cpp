// Skin pictures, as the editor opens them: the PNG checker, then libpng on
// the clean copy it makes.

#include "tests/fuzz/FuzzTarget.h"
#include "tests/fuzz/SkinPictureChecks.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vxmfuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    vxmfuzz::report (vxmfuzz::checkSkinPicture (data, size));
    return 0;
}
