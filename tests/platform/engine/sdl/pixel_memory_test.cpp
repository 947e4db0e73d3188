// The pixels' own pages: a texture's block the frame loop said it would ask for is
// resident before it asks, one it did not say is not, and a freed block goes back to the
// system off the frame loop; SDL's own surfaces come through here inside a PixelBlocks
// scope. (Its own executable: it gives SDL its memory functions.)

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/engine/sdl/sdl_pixel_memory.h"

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#include <unistd.h>

namespace {

namespace pixel_memory = engine::sdl::pixel_memory;

std::size_t pageSize() { return std::size_t(::sysconf(_SC_PAGESIZE)); }

/// The pages from the one holding `at` for `bytes`: how many are resident; -1 when unmapped.
long residentPages(const void* at, std::size_t bytes) {
    const auto start = reinterpret_cast<std::uintptr_t>(at) / pageSize() * pageSize();
    const std::size_t length = reinterpret_cast<std::uintptr_t>(at) + bytes - start;
    std::vector<unsigned char> pages((length + pageSize() - 1) / pageSize());
    if (::mincore(reinterpret_cast<void*>(start), length, pages.data()) != 0) return -1;
    long resident = 0;
    for (unsigned char page : pages) resident += page & 1;
    return resident;
}

long pagesOf(std::size_t bytes) { return long((bytes + pageSize() - 1) / pageSize()); }

class PixelMemory : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(pixel_memory::install()); }
};

TEST_F(PixelMemory, ASurfaceTakesThePagesMadeForItAndGivesThemBackWhenFreed) {
    constexpr int kWidth = 1024, kHeight = 600;  // 2.4 MB of pixels
    const std::size_t bytes = std::size_t(kWidth) * kHeight * 4;
    pixel_memory::expect(bytes);
    pixel_memory::settle();
    EXPECT_FALSE(pixel_memory::expecting(bytes));
    EXPECT_GE(pixel_memory::aheadBytes(), bytes) << "made ahead";
    SDL_Surface* surface = nullptr;
    {
        const pixel_memory::PixelBlocks scope;
        surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    }
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    EXPECT_EQ(pixel_memory::aheadBytes(), 0u) << "SDL's block for the pixels is the one made ahead";
    const void* pixels = surface->pixels;
    SDL_FreeSurface(surface);
    pixel_memory::settle();
    EXPECT_EQ(residentPages(pixels, bytes), -1) << "given back to the system";
}

TEST_F(PixelMemory, TheFrameLoopsBlockIsResidentOnlyWhereItWasExpected) {
    const std::size_t bytes = std::size_t(3) << 20;
    for (bool expected : {true, false}) {
        SCOPED_TRACE(expected ? "expected" : "not expected");
        if (expected) pixel_memory::expect(bytes);
        pixel_memory::settle();
        void* block = nullptr;
        {
            const pixel_memory::PixelBlocks scope;
            block = pixel_memory::allocate(bytes + 100);  // as SDL asks: the pixels and a header
        }
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(residentPages(block, bytes), expected ? pagesOf(bytes) : 0);
        pixel_memory::release(block);
        pixel_memory::settle();
        EXPECT_EQ(residentPages(block, bytes), -1);
    }
}

TEST_F(PixelMemory, PagesExpectedForABlockTheFrameLoopMadeFirstAreNotKept) {
    const std::size_t first = std::size_t(32) << 20, second = std::size_t(3) << 20;
    pixel_memory::expect(first);   // keeps the maker busy for a while
    pixel_memory::expect(second);
    void* block = nullptr;
    {
        const pixel_memory::PixelBlocks scope;
        block = pixel_memory::allocate(second + 100);  // before its pages are made
    }
    ASSERT_NE(block, nullptr);
    pixel_memory::settle();
    EXPECT_LT(pixel_memory::aheadBytes(), first + second) << "only the first block's pages wait to be taken";
    void* taken = nullptr;
    {
        const pixel_memory::PixelBlocks scope;
        taken = pixel_memory::allocate(first + 100);
    }
    EXPECT_EQ(pixel_memory::aheadBytes(), 0u);
    pixel_memory::release(taken);
    pixel_memory::release(block);
    pixel_memory::settle();
}

TEST_F(PixelMemory, OutsideAScopeALargeBlockIsTheCLibrarysAndAResizedOneKeepsItsBytes) {
    const std::size_t bytes = std::size_t(1) << 20;
    void* libraries = pixel_memory::allocate(bytes);
    ASSERT_NE(libraries, nullptr);
    EXPECT_NE(reinterpret_cast<std::uintptr_t>(libraries) % pageSize(), 0u) << "the C library's heap header";
    pixel_memory::release(libraries);

    for (std::size_t to : {std::size_t(3) << 20, std::size_t(300) << 10, std::size_t(1000)}) {
        SCOPED_TRACE(to);
        const pixel_memory::PixelBlocks scope;
        auto* block = static_cast<unsigned char*>(SDL_malloc(bytes));
        ASSERT_NE(block, nullptr);
        for (std::size_t i = 0; i < bytes; ++i) block[i] = static_cast<unsigned char>(i * 7);
        auto* resized = static_cast<unsigned char*>(SDL_realloc(block, to));
        ASSERT_NE(resized, nullptr);
        bool same = true;
        for (std::size_t i = 0; i < std::min(bytes, to); ++i) same = same && resized[i] == static_cast<unsigned char>(i * 7);
        EXPECT_TRUE(same);
        SDL_free(resized);
    }
}

}  // namespace

#endif
