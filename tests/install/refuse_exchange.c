/* Preloaded into an install, stands for a filesystem that refuses to exchange
   two names (as some network and FAT filesystems do): renameat2 with
   RENAME_EXCHANGE fails with EINVAL and moves nothing; every other rename is
   the C library's own. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>

__attribute__ ((visibility ("default"))) int renameat2 (int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    if ((flags & RENAME_EXCHANGE) != 0)
    {
        errno = EINVAL;
        return -1;
    }
    int (*real) (int, const char*, int, const char*, unsigned int) = (int (*) (int, const char*, int, const char*, unsigned int)) dlsym (RTLD_NEXT, "renameat2");
    if (real == NULL)
    {
        errno = ENOSYS;
        return -1;
    }
    return real (fromFolder, from, toFolder, to, flags);
}
