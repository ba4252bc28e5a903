/* A stand-in for a built plug-in module: two builds differ in their code and
   their read-only data, as two builds of the instrument do. */
#include <stdint.h>

#ifndef STAND_IN_BUILD
#error "STAND_IN_BUILD names the build"
#endif

/* Some pages of read-only data, so the file spans more than one mapping page. */
#define STAND_IN_WORDS 16384
static const uint32_t standInTable[STAND_IN_WORDS] = { [0 ... STAND_IN_WORDS - 1] = 0x5eed0000u + STAND_IN_BUILD };

__attribute__ ((visibility ("default"))) int standInBuild (void)
{
    uint32_t sum = 0;
    for (int i = 0; i < STAND_IN_WORDS; i += 1024)
        sum += standInTable[i] - 0x5eed0000u;
    return (int) (sum / (STAND_IN_WORDS / 1024));
}
