// Freed memory goes back to the system: picture-sized blocks get pages of their own
// however large a block was freed before, and a second thread allocates from the one
// heap. A program of its own, since the setting holds for the whole process.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

// A sanitizer's allocator stands in for glibc's, and the settings do not reach it.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define VANTRELL_GLIBC_MALLOC 1
#include <malloc.h>
#endif

#include "platform/engine/process.h"

namespace {

#if defined(VANTRELL_GLIBC_MALLOC)
constexpr std::size_t kMegabyte = std::size_t(1) << 20;

std::size_t ownPagesBytes() { return mallinfo2().hblkhd; }

/// How many heaps malloc has made so far (one per arena).
int heaps() {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    malloc_info(0, out);
    std::fclose(out);
    int count = 0;
    for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at) ++count;
    std::free(text);
    return count;
}
#endif

TEST(FreedMemory, PictureSizedBlocksAreGivenBackWhateverWasFreedBefore) {
#if defined(VANTRELL_GLIBC_MALLOC)
    engine::process::returnFreedMemory();
    // By default, freeing this raises the bar for pages of their own to 8 MB.
    void* large = std::malloc(8 * kMegabyte);
    ASSERT_NE(large, nullptr);
    std::memset(large, 1, 8 * kMegabyte);
    std::free(large);

    const std::size_t before = ownPagesBytes();
    void* picture = std::malloc(kMegabyte);
    ASSERT_NE(picture, nullptr);
    std::memset(picture, 1, kMegabyte);
    EXPECT_GE(ownPagesBytes(), before + kMegabyte) << "a picture's pixels have pages of their own";
    std::free(picture);
    EXPECT_EQ(ownPagesBytes(), before) << "and they go back when it is freed";
#else
    GTEST_SKIP() << "only glibc's own malloc is set";
#endif
}

TEST(FreedMemory, AnotherThreadAllocatesFromTheOneHeap) {
#if defined(VANTRELL_GLIBC_MALLOC)
    engine::process::returnFreedMemory();
    std::thread([] {
        for (int i = 0; i < 100; ++i) {
            void* block = std::malloc(1000);
            std::memset(block, 1, 1000);
            std::free(block);
        }
    }).join();
    EXPECT_EQ(heaps(), 1);
#else
    GTEST_SKIP() << "only glibc's own malloc is set";
#endif
}

}  // namespace
