// The heap's threshold for mapped blocks: a large block freed does not move it;
// and the one arena that every thread allocates from.

#include "platform/linux/process/LinuxHeapSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>
#include <thread>
#include <unistd.h>

namespace
{
size_t mappedBlocks()
{
    return mallinfo2().hblks;
}

void* touched (size_t size)
{
    // Written to, so that the compiler keeps the allocation.
    auto* block = static_cast<volatile char*> (std::malloc (size));
    block[0] = 1;
    block[size - 1] = 1;
    return const_cast<char*> (block);
}
} // namespace

TEST (HeapSettings, BlocksAboveTheThresholdStayMappedAfterALargerOneIsFreed)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator stands in for the C library's heap";
#endif
    veltrane::LinuxHeapSettings::apply();

    // As the artwork decode's work buffer: mapped, then freed.
    std::free (touched (4 * 1024 * 1024));

    for (const size_t size : {size_t (veltrane::LinuxHeapSettings::mappedBlockThreshold) + 4096,
                              size_t (512 * 1024), size_t (2 * 1024 * 1024)})
    {
        const auto before = mappedBlocks();
        auto* block = touched (size);
        EXPECT_EQ (mappedBlocks(), before + 1) << size << " bytes came from the heap";
        std::free (block);
        EXPECT_EQ (mappedBlocks(), before) << size << " bytes stayed mapped after being freed";
    }
}

TEST (HeapSettings, AnotherThreadAllocatesFromTheMainHeap)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator stands in for the C library's heap";
#endif
    veltrane::LinuxHeapSettings::apply();

    // As the artwork's worker: small blocks, freed when its decode is done.
    void* block = nullptr;
    std::thread ([&block] { block = touched (256); }).join();

    // The main arena grows by brk; an arena of the thread's own would be mapped far above it.
    const auto* heapEnd = static_cast<char*> (sbrk (0));
    EXPECT_LT (static_cast<char*> (block), heapEnd) << "the thread got an arena of its own";
    std::free (block);
}
