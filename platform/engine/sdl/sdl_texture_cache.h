#pragma once
// The SDL renderer's textures: one per image file, made once and kept for the
// renderer's life; text rendered in white with fonts opened once per file and
// size; a placeholder for images that cannot be loaded; and, for drawing on the
// CPU, copies of a texture stretched to a size it keeps being drawn at.

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/renderer.h"
#include "platform/engine/sdl/sdl_view.h"

namespace engine::sdl {

/// An SDL texture with the modulation last set on it, so unchanged values are not set again.
struct Modulated {
    SDL_Texture* texture = nullptr;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    std::uint8_t alpha = 255;
    Color3 color;
};

/// What the decoded images of one cache may take, four bytes a pixel, checked against
/// each PNG's header before it is decoded. The game's own images take about 6 MB at most
/// one and 48 MB all together.
struct ImageBounds {
    std::size_t perImage = std::size_t(64) << 20;
    std::size_t total = std::size_t(256) << 20;
};

class TextureCache {
public:
    /// A copy of a texture at one drawn size and flip. On the CPU a scaled or
    /// mirrored blit costs several times a plain one, so a sprite that keeps its
    /// size on screen is stretched once and then copied. The copy is made once a
    /// size has been drawn in several frames running, not while it changes (a
    /// scale action), so animations neither allocate nor stretch every frame.
    struct SizedCopy {
        Modulated copy;  // no texture yet: only asked for
        int width = 0, height = 0;
        SDL_RendererFlip flip = SDL_FLIP_NONE;
        long lastFrame = 0;     // the frame it was last drawn in
        int framesRunning = 0;  // frames in a row it was drawn in, up to lastFrame
    };
    struct Entry {
        Modulated own;
        int width = 0, height = 0;
        bool translucent = false;  // some pixel has alpha below 255
        SDL_Rect shown{};          // the pixels not wholly transparent, from the upper-left
        bool image = false;        // lives as long as the cache
        std::uint64_t serial = 0;  // new with every texture made, so a reused id is another picture
        std::vector<SizedCopy> sized;
    };

    /// Makes its textures with `renderer` (not owned; it must outlive the cache) and
    /// reads files named relative to `assetDir` (empty: as given). An image that would
    /// pass `bounds` is not decoded.
    TextureCache(SDL_Renderer* renderer, std::string assetDir, ImageBounds bounds = {});
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    /// The texture of an image file, decoded on first use; id 0 (with the reason logged)
    /// when it cannot be loaded or would pass the bounds.
    Texture loadImage(const std::string& file);
    Texture placeholder();
    Texture makeText(const std::string& fontFile, int pointSize, const std::string& text);
    /// An image of pixels 0xRRGGBBAA, row by row from the top; freed like a text.
    Texture makeImage(int width, int height, std::span<const std::uint32_t> rgba);
    /// Frees a text texture or a made image (loaded images stay); its id is given out again.
    void release(const Texture& texture);

    /// The live entry of a texture id, or null.
    Entry* entry(int id);
    /// The texture to copy unscaled for a draw of `e` at `pixels` in frame `frame`, or
    /// null to draw the entry scaled. Copies far larger than an output of
    /// `outputPixels` pixels are not made.
    Modulated* sizedCopy(Entry& e, const PixelQuad& pixels, long frame, int outputPixels);

private:
    static constexpr int kStableFrames = 8;         // frames in a row before a copy is made
    static constexpr std::size_t kSizedCopies = 4;  // per texture

    std::string resolve(const std::string& file) const;
    Texture add(SDL_Surface* surface, bool image);
    bool stretch(const Entry& e, SizedCopy& sized);
    void destroy(Entry& e);
    TTF_Font* font(const std::string& file, int pointSize);

    SDL_Renderer* renderer_;
    std::string assetDir_;
    ImageBounds bounds_;
    std::size_t decodedImageBytes_ = 0;  // of the images decoded so far (they stay)
    std::vector<Entry> entries_;  // index = texture id; 0 is "none"
    std::vector<int> freeIds_;    // released text textures
    std::unordered_map<std::string, Texture> images_;  // failures are kept as id 0
    int placeholderId_ = 0;
    std::uint64_t serials_ = 0;  // textures made so far
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;  // null: cannot be opened
    std::map<std::string, std::string> fontFiles_;             // the bytes the fonts of a file are opened on
};

}  // namespace engine::sdl
