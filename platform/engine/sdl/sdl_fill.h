#pragma once
// Pixels the game writes itself where SDL's software renderer works each out a pixel and a
// channel at a time, pixel for pixel as SDL writes them but four pixels a step: a colour
// blended over a rectangle (the fade's veil, over the whole window in every frame of a
// scene change), a picture copied one to one with its colour modulated (the margins'
// shaded backdrop), and a translucent picture stretched and blended (one drawn at a new
// size, before a stretched copy of it is made).

#include <SDL.h>

#include <cstdint>

#include "platform/engine/geometry.h"
#include "platform/engine/sdl/sdl_stretch.h"

namespace engine::sdl {

/// True for the pixel formats blendFill draws into: 32 bits, each channel a whole byte.
bool blendFillCovers(Uint32 format);

/// Blends `color` at `opacity` over `area` of `surface` (cut to the surface), as
/// SDL_RenderFillRect with SDL_BLENDMODE_BLEND does on a software renderer drawing into
/// it, clipped to `area`. False, and nothing drawn, for a format blendFillCovers does not cover.
/// The surface must be locked where it needs to be.
bool blendFill(SDL_Surface& surface, const SDL_Rect& area, Color3 color, std::uint8_t opacity);

/// True where shadedCopy copies from a picture of format `from` into a surface of `to`:
/// a window's XRGB pixels, from a picture with or without alpha.
bool shadedCopyCovers(Uint32 from, Uint32 to);

/// Copies the picture `source` (of `sourceFormat`), from its pixel `from` on, one to one into
/// `to` of `target` (cut to `clip` and the surface), each channel times `shade`'s / 255: as
/// SDL's software renderer copies an opaque picture with that colour modulation and no
/// blending. False, and nothing drawn, for formats shadedCopyCovers does not cover, and for
/// no shade (white: SDL's plain copy, which keeps a picture's unused byte).
bool shadedCopy(PixelRows source, Uint32 sourceFormat, SDL_Point from, SDL_Surface& target, const SDL_Rect& to,
                const SDL_Rect& clip, Color3 shade);

/// True where blendedStretch draws a picture of format `from` into a surface of `to`: a
/// window's XRGB pixels, from a decoded PNG's RGBA bytes or a copy's ARGB or XRGB pixels.
bool blendedStretchCovers(Uint32 from, Uint32 to);

/// Draws the picture `source` (width x height pixels of `sourceFormat`) stretched to `to`
/// of `target`, its colour and alpha modulated by `tint` and `opacity` and blended
/// (SDL_BLENDMODE_BLEND), as SDL's software renderer draws it where `to` lies within the
/// surface and is not clipped. False, and nothing drawn, for other formats or a `to` that
/// reaches past the surface.
bool blendedStretch(PixelRows source, Uint32 sourceFormat, int width, int height, SDL_Surface& target,
                    const SDL_Rect& to, Color3 tint, std::uint8_t opacity);

}  // namespace engine::sdl
