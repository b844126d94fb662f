#include "largepageheap.h"

#include "largebuffer.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>
#endif

bool setuplargepageheap()
{
#if defined(Q_OS_LINUX) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    // Opening a large map makes tens of megabytes of notes, texts and table
    // nodes in small blocks. Every fresh 4 KiB page of them is a fault the
    // kernel clears and maps, and on some virtual machines those faults
    // took longer than reading the map. Backed by 2 MiB pages, the same
    // memory costs a few hundred faults.
    constexpr int pad = 64 << 20;
    // Set together: fixing the pad also fixes glibc's otherwise adaptive
    // limit above which a block is mapped on its own, at 128 KiB. Held at
    // 32 MiB, where the adaptive one ends up, the texts of megabytes an
    // edit makes are reused heap memory rather than fresh pages each time.
    if (!mallopt(M_TOP_PAD, pad) || !mallopt(M_MMAP_THRESHOLD, 32 << 20))
        return false;
    // The heap grows by the pad the next time it grows at all: take small
    // blocks until it does, then give them back. The heap keeps the pad
    // when it shrinks, so the advised stretch stays.
    char *const before = static_cast<char *>(sbrk(0));
    std::vector<void *> blocks;
    while (static_cast<char *>(sbrk(0)) == before && blocks.size() < 1024)
        blocks.push_back(malloc(64 << 10));
    char *const after = static_cast<char *>(sbrk(0));
    for (void *block : blocks)
        free(block);
    if (after == before)
        return false;
    advisefilling(before, after - before);
    return true;
#else
    return false;
#endif
}
