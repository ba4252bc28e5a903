/* Holds installed modules loaded, as a running host does, while an install
   runs. module_holder <module>...: loads each, says "loaded" on standard
   output, waits for a line on standard input, then calls into each again and
   checks that the bytes mapped from its file are still those it loaded.
   Exits 0 when all is as it was, 1 with a reason otherwise (and dies of a
   signal if the code changed under it badly enough). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

struct Held
{
    const char* path;
    void* handle;
    int (*build) (void);
    int firstBuild;
    uint64_t firstSum;
};

struct SumRequest
{
    ElfW (Addr) base;
    uint64_t sum;
    int found;
};

/* FNV-1a over the module's read-only and code segments: the pages a host's
   process shares with the file until it loads the plug-in again. */
static int sumSegments (struct dl_phdr_info* info, size_t size, void* data)
{
    (void) size;
    struct SumRequest* request = data;
    if (info->dlpi_addr != request->base)
        return 0;

    uint64_t sum = 1469598103934665603ull;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW (Phdr)* segment = &info->dlpi_phdr[i];
        if (segment->p_type != PT_LOAD || (segment->p_flags & PF_W) != 0)
            continue;
        const unsigned char* bytes = (const unsigned char*) (info->dlpi_addr + segment->p_vaddr);
        for (ElfW (Xword) b = 0; b < segment->p_filesz; ++b)
            sum = (sum ^ bytes[b]) * 1099511628211ull;
    }
    request->sum = sum;
    request->found = 1;
    return 1;
}

static int mappedSum (void* handle, uint64_t* sum)
{
    struct link_map* map = NULL;
    if (dlinfo (handle, RTLD_DI_LINKMAP, &map) != 0 || map == NULL)
        return 0;
    struct SumRequest request = { map->l_addr, 0, 0 };
    dl_iterate_phdr (sumSegments, &request);
    *sum = request.sum;
    return request.found;
}

int main (int argc, char** argv)
{
    struct Held held[8];
    const int count = argc - 1;
    if (count < 1 || count > 8)
    {
        fprintf (stderr, "usage: %s <module>... (at most 8)\n", argv[0]);
        return 2;
    }

    for (int i = 0; i < count; ++i)
    {
        struct Held* h = &held[i];
        h->path = argv[i + 1];
        h->handle = dlopen (h->path, RTLD_NOW | RTLD_LOCAL);
        h->build = h->handle != NULL ? (int (*) (void)) dlsym (h->handle, "standInBuild") : NULL;
        if (h->build == NULL || ! mappedSum (h->handle, &h->firstSum))
        {
            fprintf (stderr, "%s: not loaded: %s\n", h->path, dlerror());
            return 1;
        }
        h->firstBuild = h->build();
        printf ("%s: build %d\n", h->path, h->firstBuild);
    }

    printf ("loaded\n");
    fflush (stdout);

    char line[64];
    if (fgets (line, sizeof line, stdin) == NULL)
        return 2;

    int faults = 0;
    for (int i = 0; i < count; ++i)
    {
        struct Held* h = &held[i];
        const int build = h->build();
        uint64_t sum = 0;
        mappedSum (h->handle, &sum);
        if (build != h->firstBuild)
            fprintf (stderr, "%s: build %d answers as build %d now\n", h->path, h->firstBuild, build), ++faults;
        if (sum != h->firstSum)
            fprintf (stderr, "%s: the mapped bytes changed under the running process\n", h->path), ++faults;
    }
    return faults == 0 ? 0 : 1;
}
