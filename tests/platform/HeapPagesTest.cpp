#include "platform/HeapPages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) &&                  \
    !defined(__SANITIZE_THREAD__)
constexpr bool kGlibcHeap = true;
#else
constexpr bool kGlibcHeap = false; // no brk heap, or a sanitizer's own allocator
#endif

// Bytes of the heap's mappings that carry the advice ("hg" among their VmFlags).
std::size_t advisedHeapBytes() {
    std::ifstream smaps("/proc/self/smaps");
    std::size_t advised = 0;
    std::size_t size = 0;
    bool heap = false;
    for (std::string line; std::getline(smaps, line);) {
        if (line.starts_with("VmFlags:")) {
            if (heap && (line + ' ').find(" hg ") != std::string::npos)
                advised += size;
            continue;
        }
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        std::istringstream header(line);
        if (!(header >> std::hex >> from >> dash >> to) || dash != '-')
            continue; // a field line of the mapping
        size = to - from;
        heap = line.ends_with("[heap]");
    }
    return advised;
}

TEST(HeapPages, AdvisesWhatTheHeapGrewBy) {
    if (!kGlibcHeap)
        GTEST_SKIP() << "only the C library's heap on Linux is advised";
    platform::adviseHeapGrowth();
    const std::size_t before = advisedHeapBytes();
    // 64 MiB in blocks as small as a table's strings.
    constexpr int kBlocks = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks;
    blocks.reserve(kBlocks);
    for (int i = 0; i < kBlocks; ++i)
        blocks.push_back(std::make_unique<char[]>(1000));
    platform::adviseHeapGrowth();
    EXPECT_GE(advisedHeapBytes(), before + (std::size_t{32} << 20));
}

} // namespace
