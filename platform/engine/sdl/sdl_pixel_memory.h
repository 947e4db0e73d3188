#pragma once
// The memory of pictures' pixels (textures and decoded images), so that the frame loop
// waits neither for fresh pages nor for pages to be given back. Inside a PixelBlocks scope
// a large block SDL allocates gets pages of its own: one the frame loop said it would ask
// for has them made ahead on a thread of this module's, and when such a block is freed it
// goes back to the system from that thread. Everything else is the C library's, as it
// was. Nothing is kept: pages made ahead and not asked for soon go back too. Where this
// cannot be (Windows, the browser) SDL keeps its own memory.

#include <cstddef>

namespace engine::sdl::pixel_memory {

/// Makes SDL allocate through here; call it before anything else of SDL. False where it
/// cannot (SDL then keeps its own). The thread that calls it is the frame loop's.
bool install();
/// A block of `bytes` (a texture's pixels: width x height x 4) that the frame loop will
/// soon ask SDL for: its pages are made now, off the frame loop. Nothing without install().
void expect(std::size_t bytes);
/// True while the pages of a block of `bytes` expected are still being made: the frame
/// loop that can leave its allocation for a later frame does.
bool expecting(std::size_t bytes);

/// While one lives on a thread, the large blocks SDL allocates there are this module's
/// (those SDL frees itself: surfaces and textures, not memory SDL hands to other libraries).
class PixelBlocks {
public:
    PixelBlocks();
    ~PixelBlocks();
    PixelBlocks(const PixelBlocks&) = delete;
    PixelBlocks& operator=(const PixelBlocks&) = delete;
};

/// For tests: what SDL's allocations go through once installed.
void* allocate(std::size_t bytes);
void release(void* block);
/// For tests: the bytes of pages made ahead and not asked for yet.
std::size_t aheadBytes();
/// For tests: waits until the blocks expected so far are made and those freed are given back.
void settle();

}  // namespace engine::sdl::pixel_memory
