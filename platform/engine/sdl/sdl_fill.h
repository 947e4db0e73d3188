#pragma once
// A colour blended over a rectangle of 32-bit pixels, pixel for pixel as SDL's software
// renderer blends a fill (SDL_BLENDMODE_BLEND), but two channels at a time and a row at a
// time: the fade's veil covers the whole window in every frame of a scene change, and
// SDL's own fill works it out a pixel and a channel at a time.

#include <SDL.h>

#include <cstdint>

#include "platform/engine/geometry.h"

namespace engine::sdl {

/// True for the pixel formats blendFill draws into: 32 bits, each channel a whole byte.
bool blendFillCovers(Uint32 format);

/// Blends `color` at `opacity` over `area` of `surface` (cut to the surface), as
/// SDL_RenderFillRect with SDL_BLENDMODE_BLEND does on a software renderer drawing into
/// it, clipped to `area`. False, and nothing drawn, for a format blendFillCovers does not cover.
/// The surface must be locked where it needs to be.
bool blendFill(SDL_Surface& surface, const SDL_Rect& area, Color3 color, std::uint8_t opacity);

}  // namespace engine::sdl
