/*
 * Fills buffers with nearest-neighbour stretched 32-bit pixels, whole or as separate rectangles.
 * CopyParts first settles which rectangles are wanted and how big their buffer must be.
 * stretchParts then fills it from a source held in memory, one stretchPart a rectangle, while
 * RowStretch fills the same layout from rows handed to it in order. Both choose rows with
 * stretchedFrom and write them through stretchLine, which keeps their results equal.
 */
#include "platform/engine/sdl/sdl_stretch.h"

#include <algorithm>
#include <cstring>

namespace engine::sdl {

// The mask is written only on success. Equal formats still need four bytes a pixel, because the
// stretching reads and writes whole 32-bit words.
bool conversionMask(Uint32 from, Uint32 to, PixelMask& mask) {
    if (from == to && SDL_BYTESPERPIXEL(from) == 4) {
        mask = {};
        return true;
    }
    // For example 0x00123456 becomes 0xff123456.
    if (from == SDL_PIXELFORMAT_RGB888 && to == SDL_PIXELFORMAT_ARGB8888) {
        // The same place for each colour; the unused byte becomes an opaque alpha.
        mask = {0x00ffffffu, 0xff000000u};
        return true;
    }
    return false;
}

namespace {

/// One row of a part: `count` pixels from stretched column `firstColumn` on, each the
/// source pixel SDL's stretch takes for it.
void stretchLine(const std::uint32_t* sourceLine, int sourceWidth, int width, bool mirrorX, int firstColumn, int count,
                 std::uint32_t* line, PixelMask mask) {
    // 16.16 fixed point: 4 pixels stretched to 8 give a step of 0.5 from 0.25 on, so columns 0, 0,
    // 1, 1 and so forth. The shift needs a source narrower than 32768.
    const std::uint32_t stepX = std::uint32_t((sourceWidth << 16) / width);
    std::uint32_t position = stepX / 2 + std::uint32_t(firstColumn) * stepX;
    // After column 0 the position wraps below zero, which unsigned arithmetic allows, and the loop
    // ends before it is read.
    if (mirrorX) {
        for (int x = 0; x < count; ++x, position -= stepX) line[x] = (sourceLine[position >> 16] & mask.keep) | mask.set;
    } else {
        for (int x = 0; x < count; ++x, position += stepX) line[x] = (sourceLine[position >> 16] & mask.keep) | mask.set;
    }
}

}  // namespace

void stretchPart(PixelRows source, const SDL_Rect& sourceRect, int width, int height, SDL_RendererFlip flip,
                 const SDL_Rect& part, void* out, int outPitch, PixelMask mask) {
    // Zero sizes would divide by zero below; the output is left untouched.
    if (part.w <= 0 || part.h <= 0 || width <= 0 || height <= 0 || sourceRect.w <= 0 || sourceRect.h <= 0) return;
    const bool mirrorX = (flip & SDL_FLIP_HORIZONTAL) != 0, mirrorY = (flip & SDL_FLIP_VERTICAL) != 0;
    const auto* from = static_cast<const std::uint8_t*>(source.pixels) + std::size_t(sourceRect.y) * std::size_t(source.pitch) +
                       std::size_t(sourceRect.x) * 4;
    auto* to = static_cast<std::uint8_t*>(out);
    // Along a row, the source column as SDL steps through it, from the stretched
    // column the part's first pixel shows, backwards where mirrored.
    const int firstColumn = mirrorX ? width - 1 - part.x : part.x;
    // No source row is -1, so the first row is always stretched and the copy below has a row above
    // it to take.
    int previousRow = -1;
    for (int y = 0; y < part.h; ++y) {
        // Mirrored, with height 10 and part.y 2, the rows run 7, 6, 5 and on.
        const int stretchedRow = mirrorY ? height - 1 - (part.y + y) : part.y + y;
        const int row = stretchedFrom(sourceRect.h, height, stretchedRow);
        auto* line = reinterpret_cast<std::uint32_t*>(to + std::size_t(y) * std::size_t(outPitch));
        if (row == previousRow) {
            // Stretched taller: the row before, again.
            std::memcpy(line, to + std::size_t(y - 1) * std::size_t(outPitch), std::size_t(part.w) * 4);
            continue;
        }
        previousRow = row;
        const auto* sourceLine = reinterpret_cast<const std::uint32_t*>(from + std::size_t(row) * std::size_t(source.pitch));
        stretchLine(sourceLine, sourceRect.w, width, mirrorX, firstColumn, part.w, line, mask);
    }
}

CopyParts CopyParts::shownOf(const SDL_Rect& at, const SDL_Rect* shownIn, int places) {
    CopyParts parts;
    parts.all = false;
    for (int i = 0; i < places && parts.count < kMost; ++i) {
        SDL_Rect shown;
        if (!SDL_IntersectRect(&at, &shownIn[i], &shown)) continue;
        // One place that shows the whole picture settles it: the default value means all of it.
        if (shown.w == at.w && shown.h == at.h) return {};
        // From output pixels to the picture's own: a picture at x 100 shown from x 120 gives a
        // part at x 20.
        parts.part[parts.count++] = {shown.x - at.x, shown.y - at.y, shown.w, shown.h};
    }
    return parts.count > 0 ? parts : CopyParts{};
}

// Each wanted rectangle must fit inside a single held one; one that only two held rectangles
// together contain gives false.
bool CopyParts::cover(const CopyParts& other) const {
    if (all) return true;
    if (other.all) return false;
    for (int i = 0; i < other.count; ++i) {
        const SDL_Rect& wanted = other.part[i];
        const bool held = std::any_of(part, part + count, [&](const SDL_Rect& p) {
            return wanted.x >= p.x && wanted.y >= p.y && wanted.x + wanted.w <= p.x + p.w && wanted.y + wanted.h <= p.y + p.h;
        });
        if (!held) return false;
    }
    return true;
}

int CopyParts::textureWidth(int width) const {
    if (all) return width;
    int sum = 0;
    for (int i = 0; i < count; ++i) sum += part[i].w;
    return sum;
}

// Parts stand side by side, so widths add up but the tallest sets the height: 50x30 and 30x100
// need 80x100.
int CopyParts::textureHeight(int height) const {
    if (all) return height;
    int most = 0;
    for (int i = 0; i < count; ++i) most = std::max(most, part[i].h);
    return most;
}

void stretchParts(PixelRows source, const SDL_Rect& sourceRect, int width, int height, SDL_RendererFlip flip,
                  const CopyParts& parts, void* out, int outPitch, PixelMask mask) {
    if (parts.all) {
        stretchPart(source, sourceRect, width, height, flip, {0, 0, width, height}, out, outPitch, mask);
        return;
    }
    auto* to = static_cast<std::uint8_t*>(out);
    for (int i = 0; i < parts.count; ++i) {
        stretchPart(source, sourceRect, width, height, flip, parts.part[i], to, outPitch, mask);
        // The next part starts right of this one, in the order textureWidth adds them up.
        to += std::size_t(parts.part[i].w) * 4;
    }
}

RowStretch::RowStretch(int sourceWidth, int sourceHeight, int width, int height, SDL_RendererFlip flip,
                       const CopyParts& parts, void* out, int outPitch, PixelMask mask)
    : sourceWidth_(sourceWidth), sourceHeight_(sourceHeight), width_(width), height_(height),
      mirrorX_((flip & SDL_FLIP_HORIZONTAL) != 0), mirrorY_((flip & SDL_FLIP_VERTICAL) != 0), outPitch_(outPitch),
      mask_(mask) {
    // With no parts kept, take does nothing and done is true at once.
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return;
    auto* to = static_cast<std::uint8_t*>(out);
    const int count = parts.all ? 1 : parts.count;
    for (int i = 0; i < count; ++i) {
        const SDL_Rect rect = parts.all ? SDL_Rect{0, 0, width, height} : parts.part[i];
        // Source rows come from the top, so a vertically mirrored part fills from its last row up.
        // An empty part is dropped, but its width still moves the next one along, as in
        // stretchParts.
        if (rect.w > 0 && rect.h > 0) parts_[count_++] = {rect, to, mirrorY_ ? rect.h - 1 : 0};
        to += std::size_t(rect.w) * 4;
    }
}

void RowStretch::take(int row, const std::uint32_t* line) {
    for (int i = 0; i < count_; ++i) {
        Part& p = parts_[i];
        // The part's rows take source rows in order: from its top, or where mirrored from its bottom.
        while (p.written < p.rect.h) {
            const int stretchedRow = mirrorY_ ? height_ - 1 - (p.rect.y + p.next) : p.rect.y + p.next;
            // One source row may fill several rows or none: 2 rows stretched to 4 are used twice
            // each, while 4 shrunk to 2 use only rows 1 and 3. A needed row that is left out
            // stalls the part, as its next row goes on waiting for it.
            if (stretchedFrom(sourceHeight_, height_, stretchedRow) != row) break;
            auto* into = reinterpret_cast<std::uint32_t*>(p.out + std::size_t(p.next) * std::size_t(outPitch_));
            const int firstColumn = mirrorX_ ? width_ - 1 - p.rect.x : p.rect.x;
            stretchLine(line, sourceWidth_, width_, mirrorX_, firstColumn, p.rect.w, into, mask_);
            // Mirrored, this ends at -1, so the loop is bounded by the rows written instead.
            p.next += mirrorY_ ? -1 : 1;
            ++p.written;
        }
    }
}

// This can turn true before the last source row, when the parts need none of the remaining ones.
bool RowStretch::done() const {
    for (int i = 0; i < count_; ++i)
        if (parts_[i].written < parts_[i].rect.h) return false;
    return true;
}

}  // namespace engine::sdl
