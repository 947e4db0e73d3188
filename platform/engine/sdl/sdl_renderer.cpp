#include "platform/engine/sdl/sdl_renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

namespace engine::sdl {

namespace {

constexpr int kPlaceholderSize = 64;
constexpr int kPlaceholderCell = 8;

/// True when some pixel of the surface is not fully opaque.
bool hasTranslucentPixels(SDL_Surface* surface) {
    const SDL_PixelFormat* format = surface->format;
    if (format->Amask == 0 && !SDL_HasColorKey(surface)) return false;
    if (format->BytesPerPixel != 4) return true;  // palettes and odd formats: assume so
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    bool translucent = false;
    for (int y = 0; y < surface->h && !translucent; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            if ((row[x] & format->Amask) != format->Amask) {
                translucent = true;
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return translucent;
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, std::string assetDir, Size view, bool offscreenFrame)
    : renderer_(renderer), assetDir_(std::move(assetDir)), view_(view), offscreenFrame_(offscreenFrame),
      onCpu_(!offscreenFrame) {
    TTF_Init();  // reference counted; paired with TTF_Quit in the destructor
    IMG_Init(IMG_INIT_PNG);
    entries_.emplace_back();  // id 0: none
}

SdlRenderer::~SdlRenderer() {
    for (auto& [key, font] : fonts_)
        if (font) TTF_CloseFont(font);
    for (auto& e : entries_) destroy(e);
    if (offscreen_) SDL_DestroyTexture(offscreen_);
    SDL_DestroyRenderer(renderer_);
    TTF_Quit();
}

std::string SdlRenderer::driverName() const {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return "unknown";
    return info.name;
}

std::string SdlRenderer::resolve(const std::string& file) const {
    if (assetDir_.empty()) return file;
    return (std::filesystem::path(assetDir_) / file).string();  // an absolute name stays as it is
}

SdlRenderer::Entry* SdlRenderer::entry(int id) {
    if (id <= 0 || id >= int(entries_.size()) || !entries_[id].own.texture) return nullptr;
    return &entries_[id];
}

void SdlRenderer::destroy(Entry& e) {
    for (auto& sized : e.sized)
        if (sized.copy.texture) SDL_DestroyTexture(sized.copy.texture);
    if (e.own.texture) SDL_DestroyTexture(e.own.texture);
    e = Entry{};
}

Texture SdlRenderer::addTexture(SDL_Surface* surface, bool image) {
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    if (!texture) return {};
    Entry e;
    e.own.texture = texture;
    e.width = surface->w;
    e.height = surface->h;
    e.translucent = hasTranslucentPixels(surface);
    e.image = image;
    // An opaque texture at full opacity looks the same copied as blended, and
    // copying is several times cheaper on the software path.
    e.own.blend = e.translucent ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
    SDL_SetTextureBlendMode(texture, e.own.blend);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_SetTextureColorMod(texture, 255, 255, 255);

    int id;
    if (!freeIds_.empty()) {
        id = freeIds_.back();
        freeIds_.pop_back();
        entries_[id] = e;
    } else {
        id = int(entries_.size());
        entries_.push_back(e);
    }
    return {id, e.width, e.height};
}

Texture SdlRenderer::loadImage(const std::string& file) {
    if (auto found = images_.find(file); found != images_.end()) return found->second;
    Texture texture;
    if (SDL_Surface* surface = IMG_Load(resolve(file).c_str())) {
        texture = addTexture(surface, true);
        SDL_FreeSurface(surface);
    }
    images_.emplace(file, texture);
    return texture;
}

Texture SdlRenderer::placeholder() {
    if (placeholderId_ != 0) return {placeholderId_, kPlaceholderSize, kPlaceholderSize};
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kPlaceholderSize, kPlaceholderSize, 32, SDL_PIXELFORMAT_RGB888);
    if (!surface) return {};
    const Uint32 magenta = SDL_MapRGB(surface->format, 255, 0, 255);
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    for (int y = 0; y < kPlaceholderSize; y += kPlaceholderCell)
        for (int x = 0; x < kPlaceholderSize; x += kPlaceholderCell) {
            SDL_Rect cell{x, y, kPlaceholderCell, kPlaceholderCell};
            SDL_FillRect(surface, &cell, ((x + y) / kPlaceholderCell) % 2 == 0 ? magenta : black);
        }
    Texture texture = addTexture(surface, true);
    SDL_FreeSurface(surface);
    placeholderId_ = texture.id;
    return texture;
}

TTF_Font* SdlRenderer::font(const std::string& file, int pointSize) {
    auto key = std::make_pair(file, pointSize);
    if (auto found = fonts_.find(key); found != fonts_.end()) return found->second;
    TTF_Font* opened = nullptr;
    if (pointSize > 0) {
        // The file is read once; every size opens on the same bytes.
        auto bytes = fontFiles_.find(file);
        if (bytes == fontFiles_.end()) {
            std::string content;
            if (SDL_RWops* in = SDL_RWFromFile(resolve(file).c_str(), "rb")) {
                const Sint64 size = SDL_RWsize(in);
                if (size > 0) {
                    content.resize(std::size_t(size));
                    if (SDL_RWread(in, content.data(), 1, content.size()) != content.size()) content.clear();
                }
                SDL_RWclose(in);
            }
            bytes = fontFiles_.emplace(file, std::move(content)).first;
        }
        if (!bytes->second.empty())
            opened = TTF_OpenFontRW(SDL_RWFromConstMem(bytes->second.data(), int(bytes->second.size())), 1, pointSize);
    }
    fonts_.emplace(std::move(key), opened);
    return opened;
}

Texture SdlRenderer::makeText(const std::string& fontFile, int pointSize, const std::string& text) {
    TTF_Font* f = font(fontFile, pointSize);
    if (!f) return {};
    // Nothing to draw, but the line still has its height.
    if (text.empty()) return {0, 0, TTF_FontHeight(f)};
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surface;
    if (text.find('\n') != std::string::npos) {
        TTF_SetFontWrappedAlign(f, TTF_WRAPPED_ALIGN_CENTER);
        surface = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, 0);  // breaks at newlines only
    } else {
        surface = TTF_RenderUTF8_Blended(f, text.c_str(), white);
    }
    if (!surface) return {};
    Texture texture = addTexture(surface, false);
    SDL_FreeSurface(surface);
    return texture;
}

void SdlRenderer::releaseTexture(const Texture& texture) {
    Entry* e = entry(texture.id);
    if (!e || e->image) return;
    destroy(*e);
    freeIds_.push_back(texture.id);
}

bool SdlRenderer::outputSize(int& width, int& height) const {
    return SDL_GetRendererOutputSize(renderer_, &width, &height) == 0 && width > 0 && height > 0;
}

void SdlRenderer::beginFrame() {
    int width = 0, height = 0;
    if (!outputSize(width, height)) width = int(view_.width), height = int(view_.height);
    if (offscreenFrame_) {
        if (!offscreen_ || frameWidth_ != width || frameHeight_ != height) {
            if (offscreen_) SDL_DestroyTexture(offscreen_);
            offscreen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
            frameWidth_ = width;
            frameHeight_ = height;
            if (offscreen_) SDL_SetTextureBlendMode(offscreen_, SDL_BLENDMODE_NONE);
        }
        SDL_SetRenderTarget(renderer_, offscreen_);
    }
    transform_.set(view_, width, height);
    outputPixels_ = width * height;
    outputWidth_ = width;
    outputHeight_ = height;
    ++frame_;
    commands_.clear();
}

void SdlRenderer::modulate(Modulated& m, bool translucent, std::uint8_t opacity, Color3 color) {
    const SDL_BlendMode blend = translucent || opacity < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
    if (blend != m.blend) {
        SDL_SetTextureBlendMode(m.texture, blend);
        m.blend = blend;
    }
    if (opacity != m.alpha) {
        SDL_SetTextureAlphaMod(m.texture, opacity);
        m.alpha = opacity;
    }
    if (color != m.color) {
        SDL_SetTextureColorMod(m.texture, color.r, color.g, color.b);
        m.color = color;
    }
}

SdlRenderer::Modulated* SdlRenderer::sizedCopy(Entry& e, const PixelQuad& pixels) {
    const int width = int(pixels.rect.w), height = int(pixels.rect.h);
    if (!onCpu_ || (width == e.width && height == e.height && pixels.flip == SDL_FLIP_NONE)) return nullptr;
    auto found = std::find_if(e.sized.begin(), e.sized.end(), [&](const SizedCopy& s) {
        return s.width == width && s.height == height && s.flip == pixels.flip;
    });
    if (found == e.sized.end()) {
        if (e.sized.size() >= kSizedCopies) {
            // Sizes only asked for go before copies already made, the least recently drawn first.
            auto older = [](const SizedCopy& a, const SizedCopy& b) {
                const bool aMade = a.copy.texture != nullptr, bMade = b.copy.texture != nullptr;
                return aMade != bMade ? !aMade : a.lastFrame < b.lastFrame;
            };
            auto evicted = std::min_element(e.sized.begin(), e.sized.end(), older);
            if (evicted->copy.texture) SDL_DestroyTexture(evicted->copy.texture);
            e.sized.erase(evicted);
        }
        e.sized.push_back({{}, width, height, pixels.flip, frame_, 1});
        return nullptr;
    }
    if (found->lastFrame != frame_) found->framesRunning = found->lastFrame == frame_ - 1 ? found->framesRunning + 1 : 1;
    found->lastFrame = frame_;
    if (found->copy.texture) return &found->copy;
    // A copy far larger than the screen is not worth its memory.
    if (found->framesRunning < kStableFrames || std::int64_t(width) * height > 2 * std::int64_t(outputPixels_))
        return nullptr;
    return stretch(e, *found) ? &found->copy : nullptr;
}

bool SdlRenderer::stretch(const Entry& e, SizedCopy& sized) {
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    SDL_QueryTexture(e.own.texture, &format, nullptr, nullptr, nullptr);
    SDL_Texture* copy = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, sized.width, sized.height);
    if (!copy) return false;
    SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_NONE);
    SDL_Texture* frameTarget = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, copy);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    // A plain copy: no blending, no tint (the draws modulate the copy instead).
    SDL_SetTextureBlendMode(e.own.texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureAlphaMod(e.own.texture, 255);
    SDL_SetTextureColorMod(e.own.texture, 255, 255, 255);
    SDL_RenderCopyEx(renderer_, e.own.texture, nullptr, nullptr, 0.0, nullptr, sized.flip);
    SDL_SetTextureBlendMode(e.own.texture, e.own.blend);
    SDL_SetTextureAlphaMod(e.own.texture, e.own.alpha);
    SDL_SetTextureColorMod(e.own.texture, e.own.color.r, e.own.color.g, e.own.color.b);
    SDL_SetRenderTarget(renderer_, frameTarget);
    sized.copy = {copy, SDL_BLENDMODE_NONE, 255, Color3{}};
    return true;
}

void SdlRenderer::draw(const Texture& texture, const Quad& quad) {
    if (quad.opacity == 0 || !entry(texture.id)) return;
    const PixelQuad pixels = transform_.toPixels(quad);
    if (transform_.outside(pixels.rect)) return;
    commands_.push_back({texture.id, pixels, quad.opacity, quad.color});
}

void SdlRenderer::fill(Color3 color, std::uint8_t opacity) {
    if (opacity == 0) return;
    commands_.push_back({0, {}, opacity, color});
}

bool SdlRenderer::coversOutput(const Command& c) {
    if (c.opacity < 255) return false;
    if (c.texture == 0) return true;
    const Entry* e = entry(c.texture);
    const SDL_FRect& r = c.pixels.rect;
    return e && !e->translucent && r.x <= 0 && r.y <= 0 && r.x + r.w >= float(outputWidth_) &&
           r.y + r.h >= float(outputHeight_);
}

void SdlRenderer::issue(const Command& c) {
    if (c.texture == 0) {
        SDL_SetRenderDrawBlendMode(renderer_, c.opacity < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, c.color.r, c.color.g, c.color.b, c.opacity);
        SDL_RenderFillRect(renderer_, nullptr);
        return;
    }
    Entry* e = entry(c.texture);
    if (!e) return;
    if (Modulated* copy = sizedCopy(*e, c.pixels)) {
        modulate(*copy, e->translucent, c.opacity, c.color);
        SDL_RenderCopyF(renderer_, copy->texture, nullptr, &c.pixels.rect);
        return;
    }
    modulate(e->own, e->translucent, c.opacity, c.color);
    if (c.pixels.flip == SDL_FLIP_NONE)
        SDL_RenderCopyF(renderer_, e->own.texture, nullptr, &c.pixels.rect);
    else
        SDL_RenderCopyExF(renderer_, e->own.texture, nullptr, &c.pixels.rect, 0.0, nullptr, c.pixels.flip);
}

void SdlRenderer::endFrame() {
    // Everything under the last opaque picture over the whole output is hidden: it is
    // not drawn, and neither is the black the frame starts from.
    std::size_t first = commands_.size();
    while (first > 0 && !coversOutput(commands_[first - 1])) --first;
    if (first == 0) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    } else {
        --first;
    }
    for (std::size_t i = first; i < commands_.size(); ++i) issue(commands_[i]);
    if (offscreenFrame_ && offscreen_) {
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderCopy(renderer_, offscreen_, nullptr, nullptr);
    }
    // Shows the frame in a window; in memory it only finishes the queued drawing.
    SDL_RenderPresent(renderer_);
}

bool SdlRenderer::saveFrame(const std::string& pngPath) {
    int width = 0, height = 0;
    if (!onCpu_ && !offscreenFrame_) return false;  // presenting lost the frame
    if (offscreenFrame_) {
        if (!offscreen_) return false;
        SDL_SetRenderTarget(renderer_, offscreen_);
        width = frameWidth_;
        height = frameHeight_;
    } else if (!outputSize(width, height)) {
        return false;
    }
    bool saved = false;
    // Frames are opaque: the PNG has no alpha channel.
    if (SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24)) {
        saved = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, shot->pixels, shot->pitch) == 0 &&
                IMG_SavePNG(shot, pngPath.c_str()) == 0;
        SDL_FreeSurface(shot);
    }
    if (offscreenFrame_) SDL_SetRenderTarget(renderer_, nullptr);
    return saved;
}

}  // namespace engine::sdl
