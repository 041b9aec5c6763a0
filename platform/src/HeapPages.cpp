#include "platform/HeapPages.h"

#include <cstdint> // before the test: it defines __GLIBC__

#if defined(__linux__) && defined(__GLIBC__)
#include <cstdlib>
#include <mutex>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

#if defined(__linux__) && defined(__GLIBC__)

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr int kGrowthStep = 32 << 20;

std::uintptr_t hugePageBelow(std::uintptr_t address) {
    return address & ~(kHugePage - 1);
}

} // namespace

void adviseHeapGrowth() noexcept {
    static std::mutex mutex;
    static std::uintptr_t advisedTo = 0; // guarded by mutex
    const std::lock_guard lock(mutex);
    if (advisedTo == 0) {
        // The default steps of 128 KiB would be touched long before the
        // next call. One step is taken now: what the caller does next lies
        // in advised pages.
        ::mallopt(M_TOP_PAD, kGrowthStep);
        ::mallopt(M_MMAP_THRESHOLD, kGrowthStep);
        advisedTo = hugePageBelow(reinterpret_cast<std::uintptr_t>(::sbrk(0)) + kHugePage - 1);
        // volatile: a compiler may drop a block that is freed unused.
        void* volatile step = ::malloc(kHugePage); // NOLINT(cppcoreguidelines-no-malloc)
        ::free(step);                              // NOLINT(cppcoreguidelines-no-malloc)
    }
    // sbrk(0) only reads where the heap ends; the C library's own allocator
    // is the only one that moves it.
    char* const heapEnd = static_cast<char*>(::sbrk(0));
    const auto end = reinterpret_cast<std::uintptr_t>(heapEnd);
    if (end < advisedTo) { // the heap was given back in part
        advisedTo = hugePageBelow(end + kHugePage - 1);
        return;
    }
    const std::uintptr_t to = hugePageBelow(end);
    if (to <= advisedTo)
        return;
    // Refused (no such pages on this host): the heap stays as it was.
    (void)::madvise(heapEnd - (end - advisedTo), to - advisedTo, MADV_HUGEPAGE);
    advisedTo = to;
}

#else

void adviseHeapGrowth() noexcept {}

#endif

} // namespace platform
