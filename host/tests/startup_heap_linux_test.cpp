#include "startup_heap_linux.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace wendlemark {
namespace {

struct Mapping {
    std::string name;
    bool hugePagesEligible = false;
    std::int64_t residentBytes = 0;
};

// The mapping of this process that holds `address`, from /proc/self/smaps.
Mapping mappingOf(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    Mapping found;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            if (inside)
                break;
            inside = from <= at && at < to;
            if (inside) {
                std::string perms, offset, device, inode;
                head >> perms >> offset >> device >> inode;
                std::getline(head >> std::ws, found.name);
            }
            continue;
        }
        if (inside && line.rfind("THPeligible:", 0) == 0)
            found.hugePagesEligible = line.find('1') != std::string::npos;
        if (inside && line.rfind("Rss:", 0) == 0)
            found.residentBytes = std::stoll(line.substr(4)) * 1024;
    }
    return found;
}

// Whether the kernel faults in memory on request (Linux 5.14 on).
bool faultsInOnRequest() {
    const long page = sysconf(_SC_PAGESIZE);
    void* probe = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const bool can = probe != MAP_FAILED && madvise(probe, page, MADV_POPULATE_WRITE) == 0;
    if (probe != MAP_FAILED)
        munmap(probe, page);
    return can;
}

// Whether the kernel gives huge pages to memory that asks for them.
bool hugePagesOnRequest() {
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string value;
    std::getline(setting, value);
    return value.find("[madvise]") != std::string::npos ||
           value.find("[always]") != std::string::npos;
}

TEST(StartupHeapTest, LargeBlocksComeFromTheMarkedHeapUntilStartUpEnds) {
    prepareStartupHeap();
    constexpr std::size_t kBlock = std::size_t{4} << 20;
    auto* during = static_cast<char*>(std::malloc(kBlock));
    ASSERT_NE(during, nullptr);
    // Past the first huge page boundary the heap grew by.
    const Mapping heap = mappingOf(during + (3 << 20));
    EXPECT_EQ(heap.name, "[heap]") << "a large block comes from the heap during start-up";
    if (hugePagesOnRequest()) {
        EXPECT_TRUE(heap.hugePagesEligible) << "the heap grown ahead asks for huge pages";
    }
    // What start-up fills of it is faulted in ahead, though nothing wrote it.
    if (faultsInOnRequest()) {
        constexpr std::int64_t kStartupFill = std::int64_t{12} << 20;
        for (int i = 0; i < 200 && mappingOf(during + (3 << 20)).residentBytes < kStartupFill; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GE(mappingOf(during + (3 << 20)).residentBytes, kStartupFill);
    }
    std::free(during);

    releaseStartupHeap();
    // What is left of the heap grown ahead is used first; the first large
    // block freed gives it back, and the next one is mapped on its own.
    auto* spare = static_cast<char*>(std::malloc(kBlock));
    ASSERT_NE(spare, nullptr);
    EXPECT_EQ(mappingOf(spare + (3 << 20)).name, "[heap]");
    std::free(spare);
    auto* after = static_cast<char*>(std::malloc(kBlock));
    ASSERT_NE(after, nullptr);
    EXPECT_NE(mappingOf(after + (3 << 20)).name, "[heap]");
    std::free(after);
}

}  // namespace
}  // namespace wendlemark
