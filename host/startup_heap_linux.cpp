#include "startup_heap_linux.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace wendlemark {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// How far the heap grows ahead: more than start-up uses (kStartupUse below).
// Untouched, it costs no memory.
constexpr int kStartupPad = 32 << 20;
// About what start-up fills of the heap grown ahead, the window's backing
// store included.
constexpr std::uintptr_t kStartupUse = std::uintptr_t{12} << 20;
// Blocks up to this size come from the heap during start-up (glibc's
// largest threshold), the window's backing store among them.
constexpr int kStartupMmapThreshold = 32 << 20;
// glibc's defaults for the top pad and the trim and map thresholds.
constexpr int kDefaultPad = 128 * 1024;
constexpr int kDefaultThreshold = 128 * 1024;

std::uintptr_t heapEnd() {
    return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

}  // namespace

void prepareStartupHeap() {
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, kStartupMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, 2 * kStartupPad);
    mallopt(M_TOP_PAD, kStartupPad);
    // A block larger than the heap's free top makes the heap grow by it and
    // the pad; freed, it stays the free top that later blocks come from.
    const std::uintptr_t before = heapEnd();
    if (void* block = std::malloc(8 << 20))
        std::free(block);
    const std::uintptr_t after = heapEnd();
    // Only what the heap grew by: whole huge pages of it. A heap that could
    // not grow in place (glibc then maps memory elsewhere) is left as it is.
    const std::uintptr_t from = (before + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = after & ~(kHugePage - 1);
    if (to <= from)
        return;
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    // Blocks come from the low end of the free top first. Its part below
    // the first huge page is held by one block that is never used, so that
    // start-up's blocks begin on huge pages; untouched, it costs no memory.
    const std::uintptr_t top = after - mallinfo2().keepcost;
    constexpr std::uintptr_t kChunkHeader = 2 * sizeof(std::size_t);
    static void* belowFirstHugePage = nullptr;
    if (top < from && from - top > 2 * kChunkHeader && belowFirstHugePage == nullptr)
        belowFirstHugePage = std::malloc(from - top - kChunkHeader);
    // A fresh page costs its fault (and a huge page the zeroing of 2 MiB)
    // where it is first written. A thread of its own faults in what
    // start-up will fill, in the order it fills it, beside the main
    // thread's work; faulting in changes no byte, so it races with nobody.
    // A kernel that cannot (before Linux 5.14) leaves the faults to the
    // first writes.
    const std::uintptr_t ahead = std::min(to - from, kStartupUse);
    std::thread([from, ahead] {
        for (std::uintptr_t at = from; at < from + ahead; at += kHugePage)
            if (madvise(reinterpret_cast<void*>(at), kHugePage, MADV_POPULATE_WRITE) != 0)
                return;
    }).detach();
}

void releaseStartupHeap() {
    mallopt(M_TOP_PAD, kDefaultPad);
    mallopt(M_TRIM_THRESHOLD, kDefaultThreshold);
    mallopt(M_MMAP_THRESHOLD, kDefaultThreshold);
}

}  // namespace wendlemark
