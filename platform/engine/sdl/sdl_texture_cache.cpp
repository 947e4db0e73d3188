#include "platform/engine/sdl/sdl_texture_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "platform/engine/files.h"
#include "platform/engine/frame_phases.h"
#include "platform/engine/log.h"
#include "platform/engine/sdl/sdl_pixel_memory.h"


namespace engine::sdl {

namespace {

constexpr int kPlaceholderSize = 64;
constexpr int kPlaceholderCell = 8;
constexpr std::uint32_t kMaxImageSide = 8192;           // no asset comes near it
constexpr std::size_t kMaxAssetBytes = 32u << 20;       // nor near this in its file

/// The width and height a PNG's header declares, read before anything is decoded.
/// Nothing when the bytes do not start like a PNG image.
std::optional<std::pair<std::uint32_t, std::uint32_t>> declaredPngSize(const std::string& bytes) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The signature, then the IHDR chunk: length, type, width, height (big-endian).
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    auto bigEndian = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return std::make_pair(bigEndian(16), bigEndian(20));
}

/// True when a PNG declares no alpha: colour or grey without a transparent colour (a tRNS
/// chunk, which comes before the pixels), so that every pixel is opaque.
bool declaresOpaque(const std::string& bytes) {
    static constexpr std::size_t kColourType = 25, kFirstAfterHeader = 33;
    if (bytes.size() < kFirstAfterHeader) return false;
    const int type = static_cast<unsigned char>(bytes[kColourType]);
    if (type != 0 && type != 2) return false;
    for (std::size_t at = kFirstAfterHeader; at + 8 <= bytes.size();) {
        std::uint32_t length = 0;
        for (std::size_t i = 0; i < 4; ++i) length = (length << 8) | static_cast<unsigned char>(bytes[at + i]);
        if (bytes.compare(at + 4, 4, "tRNS") == 0) return false;
        if (bytes.compare(at + 4, 4, "IDAT") == 0) return true;
        if (length > bytes.size()) return false;
        at += 12 + std::size_t(length);
    }
    return false;
}

/// The bytes of an asset, or empty with the reason logged: only a regular file is opened
/// (a FIFO would block the start), and only one of a sane size is read.
std::string readAsset(const std::string& path, const std::string& name) {
    files::ReadResult read = files::readRegularFile(path, kMaxAssetBytes);
    switch (read.status) {
    case files::ReadStatus::Ok:
        return std::move(read.bytes);
    case files::ReadStatus::NotRegular:
        log("asset: %s is %s, not a regular file; not opened", name.c_str(), files::describeKind(read.mode).c_str());
        break;
    case files::ReadStatus::TooLarge:
        log("asset: %s is larger than any asset (over %zu bytes); not read", name.c_str(), kMaxAssetBytes);
        break;
    case files::ReadStatus::Missing:
    case files::ReadStatus::Failed:
        break;
    }
    return {};
}

/// "244 MB", or "25 KB" under a megabyte.
std::string sizeText(std::uint64_t bytes) {
    return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes >> 10) + " KB";
}

/// The smallest rectangle holding every pixel that is not wholly transparent (all of
/// the surface when it has no alpha, or a format this does not read).
SDL_Rect shownPixels(SDL_Surface* surface) {
    const SDL_PixelFormat* format = surface->format;
    SDL_Rect all{0, 0, surface->w, surface->h};
    if (format->Amask == 0 || format->BytesPerPixel != 4) return all;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    int left = surface->w, right = -1, top = surface->h, bottom = -1;
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            if ((row[x] & format->Amask) == 0) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (right < 0) return {0, 0, 0, 0};
    return {left, top, right - left + 1, bottom - top + 1};
}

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

namespace {

bool isSoftwareRenderer(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    return renderer && SDL_GetRendererInfo(renderer, &info) == 0 && info.name && std::strcmp(info.name, "software") == 0;
}

/// The pixel format of a stretched copy of a picture whose own texture is in `ownFormat`,
/// wherever the copy is made.
Uint32 copyFormatFor(Uint32 ownFormat) {
    return SDL_BITSPERPIXEL(ownFormat) == 32 ? ownFormat : Uint32(SDL_PIXELFORMAT_ARGB8888);
}

std::vector<Uint32> textureFormatsOf(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0) return {};
    return {info.texture_formats, info.texture_formats + info.num_texture_formats};
}

}  // namespace

TextureCache::TextureCache(SDL_Renderer* renderer, std::string assetDir, ImageBounds bounds)
    : renderer_(renderer), assetDir_(std::move(assetDir)), bounds_(bounds), textureFormats_(textureFormatsOf(renderer)),
      decoder_(textureFormats_) {
    isSoftware_ = copiesAhead_ = isSoftwareRenderer(renderer);
    TTF_Init();  // reference counted; paired with TTF_Quit in the destructor
    entries_.emplace_back();  // id 0: none
}

TextureCache::~TextureCache() {
    for (auto& [key, font] : fonts_)
        if (font) TTF_CloseFont(font);
    for (auto& e : entries_) destroy(e);
    TTF_Quit();
}

std::string TextureCache::resolve(const std::string& file) const {
    if (assetDir_.empty()) return file;
    return files::textOf(files::pathOf(assetDir_) / files::pathOf(file));  // an absolute name stays as it is
}

TextureCache::Entry* TextureCache::entry(int id) {
    if (id <= 0 || id >= int(entries_.size()) || !entries_[id].live) return nullptr;
    Entry& e = entries_[id];
    if (!e.measured && e.ownComing) receiveOwn(e, true);
    if (!e.measured && e.image && e.png) decode(e, id);
    if (!e.measured) return nullptr;
    e.lastUsed = frame_;
    e.wanted = false;
    return &e;
}

Modulated* TextureCache::own(Entry& e) {
    e.copiesOnly = false;
    return ownPixels(e);
}

Modulated* TextureCache::whole(Entry& e) {
    e.copiesOnly = false;
    return wholePixels(e);
}

Modulated* TextureCache::ownPixels(Entry& e) {
    if (e.ownComing) receiveOwn(e, true);
    if (!e.own.texture && e.image && e.png) decode(e, int(&e - entries_.data()));
    if (e.arriving) copyArriving(e, SIZE_MAX);
    if (!e.own.texture) return nullptr;
    e.ownUsed = frame_;
    return &e.own;
}

bool TextureCache::exists(int id) const { return id > 0 && id < int(entries_.size()) && entries_[id].live; }

void TextureCache::destroy(Entry& e) {
    letGo(e);
    e = Entry{};
}

bool TextureCache::readPixel(const Entry& e, Uint32 format, Uint32& pixel) {
    // The colour as the renderer holds it, read through a one-pixel target.
    SDL_Texture* target = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, 1, 1);
    if (!target) return false;
    SDL_Texture* frameTarget = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, target);
    SDL_SetTextureBlendMode(e.own.texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureAlphaMod(e.own.texture, 255);
    SDL_SetTextureColorMod(e.own.texture, 255, 255, 255);
    const SDL_Rect one{0, 0, 1, 1};
    SDL_RenderCopy(renderer_, e.own.texture, &one, &one);
    const bool read = SDL_RenderReadPixels(renderer_, &one, format, &pixel, 4) == 0;
    SDL_SetTextureBlendMode(e.own.texture, e.own.blend);
    SDL_SetTextureAlphaMod(e.own.texture, e.own.alpha);
    SDL_SetTextureColorMod(e.own.texture, e.own.color.r, e.own.color.g, e.own.color.b);
    SDL_SetRenderTarget(renderer_, frameTarget);
    SDL_DestroyTexture(target);
    return read;
}

void TextureCache::letGo(Entry& e) {
    phases::Scope timing("letGo");
    // What was drawn at which size stays known: the copies come back as they were.
    for (auto& sized : e.sized) freeCopy(sized);
    dropOwnComing(e);
    if (e.arriving) SDL_FreeSurface(e.arriving);
    e.arriving = nullptr;
    if (e.own.texture) SDL_DestroyTexture(e.own.texture);
    if (e.whole.texture) SDL_DestroyTexture(e.whole.texture);
    e.own = Modulated{};
    e.whole = Modulated{};
}

Modulated* TextureCache::wholePixels(Entry& e) {
    phases::Scope timing("whole");
    if (!trimmed(e)) return ownPixels(e);
    e.wholeUsed = frame_;
    if (e.whole.texture) return &e.whole;
    if (!ownPixels(e)) return nullptr;
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    SDL_QueryTexture(e.own.texture, &format, nullptr, nullptr, nullptr);
    const pixel_memory::PixelBlocks ownPages;
    PixelRows part;
    if (SDL_BYTESPERPIXEL(format) == 4 && pixelsOf(e.own.texture, part)) {
        // The trimmed part copied back in place over clear pixels, in memory.
        SDL_Texture* texture = makeTexture(format, e.width, e.height);
        void* pixels = nullptr;
        int pitch = 0;
        if (!texture || SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
            if (texture) SDL_DestroyTexture(texture);
            return nullptr;
        }
        auto* rows = static_cast<Uint8*>(pixels);
        for (int y = 0; y < e.height; ++y) std::memset(rows + std::size_t(y) * std::size_t(pitch), 0, std::size_t(e.width) * 4);
        for (int y = 0; y < e.stored.h; ++y)
            std::memcpy(rows + std::size_t(e.stored.y + y) * std::size_t(pitch) + std::size_t(e.stored.x) * 4,
                        static_cast<const Uint8*>(part.pixels) + std::size_t(y) * std::size_t(part.pitch),
                        std::size_t(e.stored.w) * 4);
        SDL_UnlockTexture(texture);
        SDL_SetTextureBlendMode(texture, e.own.blend);
        e.whole = {texture, e.own.blend, 255, Color3{}};
        return &e.whole;
    }
    SDL_Texture* texture = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, e.width, e.height);
    if (!texture) return nullptr;
    // The trimmed part copied back in place over the clear it was cut from.
    SDL_Texture* frameTarget = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, texture);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    SDL_SetTextureBlendMode(e.own.texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureAlphaMod(e.own.texture, 255);
    SDL_SetTextureColorMod(e.own.texture, 255, 255, 255);
    SDL_RenderCopy(renderer_, e.own.texture, nullptr, &e.stored);
    SDL_SetTextureBlendMode(e.own.texture, e.own.blend);
    SDL_SetTextureAlphaMod(e.own.texture, e.own.alpha);
    SDL_SetTextureColorMod(e.own.texture, e.own.color.r, e.own.color.g, e.own.color.b);
    SDL_SetRenderTarget(renderer_, frameTarget);
    SDL_SetTextureBlendMode(texture, e.own.blend);
    e.whole = {texture, e.own.blend, 255, Color3{}};
    return &e.whole;
}

void TextureCache::beginFrame(long frame) {
    frame_ = frame;
    ++ticks_;
    if (!letGoAfterFrame_) return;
    // What the scene that came asked for stays, though the old one drew it since.
    for (Entry& e : entries_) {
        const bool askedFor = e.wantedTick != 0 && e.wantedTick >= askedTick_;
        if (e.image && e.png && !e.wanted && e.lastUsed >= 0 && !askedFor) letGo(e);
    }
}

void TextureCache::endFrame() {
    const bool undrawn = undrawnGoAfterFrame_;
    const bool unused = letGoAfterFrame_ || undrawn;
    letGoAfterFrame_ = false;
    undrawnGoAfterFrame_ = false;
    for (Entry& e : entries_) {
        if (undrawn && e.wanted && e.wantedTick < undrawnTick_ && e.lastUsed != frame_) {
            unwant(e);
            if (e.image && e.png) letGo(e);
        }
        if (e.whole.texture && frame_ - e.wholeUsed > kWholeIdleFrames) {
            SDL_DestroyTexture(e.whole.texture);
            e.whole = Modulated{};
        }
        // Prepared for a draw that did not come: its scene asks again when it is near.
        if (e.wanted && frame_ - e.wantedFrom > kIdleFrames) unwant(e);
        // A picture drawn only from its copies holds them alone: they go as its pixels would.
        const bool holds = e.own.texture || hasCopy(e);
        if (!e.image || !e.png || !holds || e.wanted) continue;
        if (e.lastUsed == frame_) {
            // Drawn only from its stretched copies for a while: the picture itself can go.
            if (e.own.texture && frame_ - e.ownUsed > kOwnIdleFrames && !e.whole.texture) {
                SDL_DestroyTexture(e.own.texture);
                e.own = Modulated{};
                e.copiesOnly = true;
            }
            continue;
        }
        if ((unused && e.lastUsed >= 0) || frame_ - e.lastUsed > kIdleFrames) letGo(e);
    }
    requestPrepared();
    receiveDecoded();
}

void TextureCache::unwant(Entry& e) {
    e.wanted = false;
    e.toRequest = false;
    e.pagesAsked = false;
    decoder_.drop(int(&e - entries_.data()));
    dropOwnComing(e);
    for (SizedCopy& s : e.sized) dropComing(s);
}

void TextureCache::letGoOf(std::span<const int> ids) {
    for (const int id : ids) {
        if (id <= 0 || id >= int(entries_.size())) continue;
        Entry& e = entries_[std::size_t(id)];
        if (e.live && e.image && e.png && !e.wanted) letGo(e);
    }
}

void TextureCache::newSceneAsked() {
    askedTick_ = ticks_;
    for (Entry& e : entries_) {
        if (!e.wanted || e.wantedTick == ticks_) continue;
        unwant(e);
        if (e.image && e.png) letGo(e);
    }
}

void TextureCache::requestPrepared() {
    phases::Scope timing("requestPrepared");
    std::size_t begun = 0;
    bool pagesComing = false;
    for (std::size_t id = 1; id < entries_.size(); ++id) {
        Entry& e = entries_[id];
        if (!e.toRequest) continue;
        if (!e.live || !e.wanted || e.own.texture || e.ownComing || !e.png) {
            e.toRequest = false;
            continue;
        }
        // Its copies first, so that the decoder makes them from the decoding it is asked for;
        // each once the pages of its texture are made, one copy's pages at a time (room for
        // the copies is made as they come).
        bool allBegun = true;
        for (SizedCopy& s : e.sized) {
            if (!copiesAhead_ || !s.made || s.copy.texture || s.coming) continue;
            const std::size_t bytes = SizedCopy::bytesOf(s.partsTexture());
            if (!s.pagesAsked && !pagesComing) {
                pixel_memory::expect(bytes);
                s.pagesAsked = true;
            }
            const bool ready = s.pagesAsked && !pixel_memory::expecting(bytes);
            if (s.pagesAsked && !ready) pagesComing = true;
            if (!ready || begun >= kAheadCopyBytesPerFrame) {
                allBegun = false;
                continue;
            }
            if (stretchAhead(e, s)) begun += bytes;
            s.pagesAsked = false;
        }
        if (!allBegun) continue;
        // One drawn only from its copies is not decoded itself: its copies are made from its file as it is read.
        if (!e.copiesOnly && intoFormat(e) != 0) {
            // Its texture's pages first, one block's at a time, then the decoding straight into them.
            const std::size_t bytes = SizedCopy::bytesOf(heldOf(e));
            if (!e.pagesAsked && !pagesComing) {
                pixel_memory::expect(bytes);
                e.pagesAsked = true;
            }
            if (!e.pagesAsked || pixel_memory::expecting(bytes)) {
                pagesComing = true;
                continue;
            }
            e.pagesAsked = false;
            if (decodeAheadInto(e)) {
                e.toRequest = false;
                continue;
            }
        }
        if (!e.copiesOnly) decoder_.request(int(id), e.png, e.measured && e.oneColour);
        e.toRequest = false;
    }
}

Uint32 TextureCache::intoFormat(const Entry& e) const {
    if (!copiesAhead_) return 0;
    // A picture decoded before, so that its texture is known: its format, and the part of it kept;
    // or an opaque one, whose texture holds all of it in the format an opaque picture's takes.
    const Uint32 format = e.measured ? e.ownFormat : e.opaqueFile ? textureFormatFor(SDL_PIXELFORMAT_RGB24, textureFormats_) : 0;
    const SDL_Rect held = heldOf(e);
    return format != 0 && !e.oneColour && SDL_BYTESPERPIXEL(format) == 4 && held.w > 0 && held.h > 0 ? format : 0;
}

SDL_Rect TextureCache::heldOf(const Entry& e) { return e.measured ? e.stored : SDL_Rect{0, 0, e.width, e.height}; }

bool TextureCache::decodeAheadInto(Entry& e) {
    phases::Scope timing("decodeAheadInto");
    const Uint32 format = intoFormat(e);
    const SDL_Rect held = heldOf(e);
    SDL_Texture* texture = makeTexture(format, held.w, held.h);
    if (!texture) return false;
    // The picture is decoded there as a copy of the part of it kept, one to one.
    CopyParts kept;
    if (e.measured && trimmed(e)) {
        kept.all = false;
        kept.count = 1;
        kept.part[0] = e.stored;
    }
    const std::uint64_t ticket = stretchInto(texture, {0, int(&e - entries_.data()), e.png, e.width, e.height, e.width,
                                                       e.height, SDL_FLIP_NONE, kept, format, format, nullptr, 0, held});
    if (ticket == 0) return false;
    e.ownComing = texture;
    e.ownTicket = ticket;
    return true;
}

std::uint64_t TextureCache::stretchInto(SDL_Texture* texture, StretchJob job) {
    // Drawn on the CPU, a streaming texture's memory is its pixels: the decoder's thread draws
    // there, and the texture stays locked until it is done.
    if (SDL_LockTexture(texture, nullptr, &job.pixels, &job.pitch) == 0) {
        job.ticket = ++tickets_;
        const std::uint64_t ticket = job.ticket;
        if (decoder_.requestStretch(std::move(job))) return ticket;
        SDL_UnlockTexture(texture);
    }
    SDL_DestroyTexture(texture);
    return 0;
}

bool TextureCache::receiveOwn(Entry& e, bool wait) {
    if (!e.ownComing || (!wait && !decoder_.stretchDone(e.ownTicket))) return false;
    phases::Scope timing("receiveOwn");
    SDL_Texture* texture = e.ownComing;
    const bool made = decoder_.finishStretch(e.ownTicket);
    SDL_UnlockTexture(texture);
    e.ownComing = nullptr;
    e.ownTicket = 0;
    if (!made) {
        SDL_DestroyTexture(texture);  // decoded on the frame loop when it is drawn, and said there if it cannot be
        return false;
    }
    if (!e.measured && !measureArrived(e, texture)) return false;
    e.own = Modulated{texture, e.translucent ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE, 255, Color3{}};
    SDL_SetTextureBlendMode(texture, e.own.blend);
    e.ownUsed = frame_;
    e.decodedInto = true;
    return true;
}

bool TextureCache::measureArrived(Entry& e, SDL_Texture*& texture) {
    // The first decoding of an opaque picture, measured where it lies as the decoder measures
    // its own (an opaque picture of more than one colour tells at its first pixels).
    PixelRows rows;
    Uint32 format = 0;
    int width = 0, height = 0;
    SDL_Surface* pixels = nullptr;
    if (!pixelsOf(texture, rows) || SDL_QueryTexture(texture, &format, nullptr, &width, &height) != 0 ||
        !(pixels = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(rows.pixels), width, height, 32, rows.pitch, format))) {
        SDL_DestroyTexture(texture);
        return false;
    }
    DecodedImage measured;
    measurePixels(pixels, measured);
    SDL_FreeSurface(pixels);
    e.translucent = measured.translucent;
    e.shown = measured.shown;
    e.oneColour = measured.oneColour;
    e.stored = {0, 0, width, height};
    e.ownFormat = format;
    e.measured = true;
    if (e.oneColour) {
        // Kept as its top row, as a picture of one colour decoded on the frame loop is.
        const pixel_memory::PixelBlocks ownPages;
        SDL_Texture* row = makeTexture(format, width, 1);
        if (row) SDL_UpdateTexture(row, nullptr, rows.pixels, rows.pitch);
        SDL_DestroyTexture(texture);
        texture = row;
        e.measured = row != nullptr;
    }
    return texture != nullptr;
}

void TextureCache::dropOwnComing(Entry& e) {
    if (!e.ownComing) return;
    decoder_.cancelStretch(e.ownTicket);
    SDL_UnlockTexture(e.ownComing);
    SDL_DestroyTexture(e.ownComing);
    e.ownComing = nullptr;
    e.ownTicket = 0;
}

bool TextureCache::stretchAhead(Entry& e, SizedCopy& sized) {
    phases::Scope timing("stretchAhead");
    if (!copiesAhead_ || sized.coming || sized.copy.texture || e.oneColour || !e.png || e.ownFormat == 0) return false;
    const pixel_memory::PixelBlocks ownPages;
    const Uint32 format = copyFormatFor(e.ownFormat);
    const SDL_Rect kept = sized.partsTexture();
    SDL_Texture* texture = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, kept.w, kept.h);
    if (!texture) return false;
    const std::uint64_t ticket = stretchInto(texture, {0, int(&e - entries_.data()), e.png, e.width, e.height, sized.width,
                                                       sized.height, sized.flip, sized.parts, e.ownFormat, format, nullptr, 0,
                                                       e.stored});
    if (ticket == 0) return false;
    sized.coming = texture;
    sized.ticket = ticket;
    return true;
}

bool TextureCache::receiveCopy(SizedCopy& sized) {
    if (!sized.coming) return false;
    phases::Scope timing("receiveCopy");
    SDL_Texture* texture = sized.coming;
    const bool made = decoder_.finishStretch(sized.ticket);
    SDL_UnlockTexture(texture);
    sized.coming = nullptr;
    sized.ticket = 0;
    if (!made) {
        SDL_DestroyTexture(texture);
        return false;
    }
    const SDL_Rect kept = sized.partsTexture();
    const std::size_t bytes = SizedCopy::bytesOf(kept);
    makeRoomForCopy(bytes);
    sizedCopyBytes_ += bytes;
    sized.kept = kept;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    sized.copy = {texture, SDL_BLENDMODE_NONE, 255, Color3{}};
    return true;
}

void TextureCache::dropComing(SizedCopy& sized) {
    if (!sized.coming) return;
    decoder_.cancelStretch(sized.ticket);  // not made for nothing while the frame waits
    SDL_UnlockTexture(sized.coming);
    SDL_DestroyTexture(sized.coming);
    sized.coming = nullptr;
    sized.ticket = 0;
}

void TextureCache::receiveDecoded() {
    phases::Scope timing("receiveDecoded");
    std::size_t budget = kArrivingBytesPerFrame;
    for (Entry& e : entries_) {
        if (e.ownComing) receiveOwn(e, false);
        if (e.arriving && budget > 0) budget -= copyArriving(e, budget);
    }
    decoder_.decoded(decodedImages_);
    for (const auto& [id, bytes] : decodedImages_) {
        Entry& e = entries_[std::size_t(id)];
        if (e.live && e.copiesOnly && !e.own.texture) {
            // Decoded for its copies alone: no texture of it is made.
            DecodedImage decoded = decoder_.take(id, e.png);
            if (decoded.surface) SDL_FreeSurface(decoded.surface);
            continue;
        }
        // Only an image still wanted and not decoded on the frame loop meanwhile.
        if (!e.live || !e.image || !e.png || e.own.texture || !e.wanted) continue;
        // Taken once its texture's pages are made, one image's pages at a time (they are
        // made while the image before it arrives).
        if (!e.pagesAsked) {
            pixel_memory::expect(bytes);
            e.pagesAsked = true;
        }
        if (pixel_memory::expecting(bytes) || budget == 0) return;
        e.pagesAsked = false;
        DecodedImage decoded = decoder_.take(id, e.png);
        if (!decoded.surface) continue;  // said when it is drawn, decoded again then
        takePixels(e, decoded, true);
        if (e.arriving) budget -= copyArriving(e, budget);
    }
}

std::size_t TextureCache::copyArriving(Entry& e, std::size_t bytes) {
    SDL_Surface* from = e.arriving;
    const std::size_t rowBytes = std::size_t(from->pitch);
    const int rows = int(std::min<std::size_t>(std::size_t(from->h - e.rowsIn), std::max<std::size_t>(1, bytes / rowBytes)));
    const SDL_Rect band{0, e.rowsIn, from->w, rows};
    SDL_UpdateTexture(e.own.texture, &band, static_cast<const Uint8*>(from->pixels) + std::size_t(e.rowsIn) * rowBytes,
                      from->pitch);
    e.rowsIn += rows;
    if (e.rowsIn >= from->h) {
        SDL_FreeSurface(from);
        e.arriving = nullptr;
    }
    return std::min(bytes, std::size_t(rows) * rowBytes);
}

std::size_t TextureCache::pixelBytes() const {
    std::size_t bytes = sizedCopyBytes_ + decoder_.heldBytes();
    for (const Entry& e : entries_) {
        if (e.arriving) bytes += std::size_t(e.arriving->h) * std::size_t(e.arriving->pitch);
        if (e.ownComing) bytes += SizedCopy::bytesOf(heldOf(e));
        for (SDL_Texture* texture : {e.own.texture, e.whole.texture}) {
            if (!texture) continue;
            int w = 0, h = 0;
            SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
            bytes += std::size_t(w) * std::size_t(h) * 4;
        }
    }
    return bytes;
}

int TextureCache::addEntry(Entry e) {
    e.live = true;
    e.serial = ++serials_;
    int id;
    if (!freeIds_.empty()) {
        id = freeIds_.back();
        freeIds_.pop_back();
        entries_[id] = std::move(e);
    } else {
        id = int(entries_.size());
        entries_.push_back(std::move(e));
    }
    return id;
}

void TextureCache::setPixels(Entry& e, SDL_Surface* surface) {
    const pixel_memory::PixelBlocks ownPages;
    // A picture of one colour comes as its top row, drawn once a row where it is drawn
    // one to one and stretched where it is stretched: the same blends, the same pixels.
    SDL_Texture* texture = readableTextureFrom(surface);
    if (!texture) texture = SDL_CreateTextureFromSurface(renderer_, surface);
    if (!texture) return;
    // An opaque texture at full opacity looks the same copied as blended, and
    // copying is several times cheaper on the software path.
    e.own = Modulated{texture, e.translucent ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE, 255, Color3{}};
    SDL_QueryTexture(texture, &e.ownFormat, nullptr, nullptr, nullptr);
    SDL_SetTextureBlendMode(texture, e.own.blend);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
}

SDL_Texture* TextureCache::makeTexture(Uint32 format, int width, int height) {
    const pixel_memory::PixelBlocks ownPages;
    return SDL_CreateTexture(renderer_, format, isSoftware_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC,
                             width, height);
}

SDL_Texture* TextureCache::readableTextureFrom(SDL_Surface* surface) {
    if (!isSoftware_) return nullptr;
    const Uint32 format = textureFormatFor(*surface, textureFormats_);
    if (format == SDL_PIXELFORMAT_UNKNOWN) return nullptr;
    SDL_Surface* pixels = surface;
    if (format != surface->format->format && !(pixels = SDL_ConvertSurfaceFormat(surface, format, 0))) return nullptr;
    SDL_Texture* texture = makeTexture(format, pixels->w, pixels->h);
    if (texture) {
        if (SDL_MUSTLOCK(pixels)) SDL_LockSurface(pixels);
        SDL_UpdateTexture(texture, nullptr, pixels->pixels, pixels->pitch);
        if (SDL_MUSTLOCK(pixels)) SDL_UnlockSurface(pixels);
    }
    if (pixels != surface) SDL_FreeSurface(pixels);
    return texture;
}

bool TextureCache::pixelsOf(SDL_Texture* texture, PixelRows& rows) const {
    if (!isSoftware_ || !texture) return false;
    int access = 0;
    Uint32 format = 0;
    if (SDL_QueryTexture(texture, &format, &access, nullptr, nullptr) != 0 || access != SDL_TEXTUREACCESS_STREAMING ||
        SDL_BYTESPERPIXEL(format) != 4)
        return false;
    // The software renderer's lock gives the texture's own memory and its unlock does
    // nothing: the pixels stay where they are while the texture lives.
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
    SDL_UnlockTexture(texture);
    rows = {pixels, pitch};
    return true;
}

Texture TextureCache::add(SDL_Surface* surface, bool image) {
    Entry e;
    e.width = surface->w;
    e.height = surface->h;
    e.image = image;
    e.translucent = hasTranslucentPixels(surface);
    e.shown = e.translucent ? shownPixels(surface) : SDL_Rect{0, 0, surface->w, surface->h};
    e.stored = {0, 0, surface->w, surface->h};
    setPixels(e, surface);
    if (!e.own.texture) return {};
    e.measured = true;
    const int width = e.width, height = e.height;
    return {addEntry(std::move(e)), width, height};
}

void TextureCache::decode(Entry& e, int id) {
    phases::Scope timing("decode");
    DecodedImage decoded = decoder_.take(id, e.png, e.measured && e.oneColour);
    takePixels(e, decoded, false);
}

void TextureCache::takePixels(Entry& e, DecodedImage& decoded, bool arrive) {
    phases::Scope timing("takePixels");
    if (!decoded.surface) {
        // Its header was sound, its pixels are not: it shows as the placeholder from now on.
        log("image: %s cannot be decoded (%s)", e.file.c_str(), decoded.error.c_str());
        problem("missing image: %s", e.file.c_str());
        e.png.reset();
        e.translucent = false;
        e.oneColour = false;
        e.shown = {0, 0, e.width, e.height};
        e.stored = e.shown;
        decoded.surface = placeholderSurface();
        if (!decoded.surface) return;
    } else {
        e.translucent = decoded.translucent;
        e.shown = decoded.shown;
        e.oneColour = decoded.oneColour;
        e.stored = decoded.stored;
    }
    SDL_Surface* surface = decoded.surface;
    decoded.surface = nullptr;
    e.decodedInto = false;
    const pixel_memory::PixelBlocks ownPages;
    // The texture SDL_CreateTextureFromSurface would make, its pixels copied a band at a time.
    const Uint32 format = surface->format->format;
    if (arrive && !SDL_MUSTLOCK(surface) && textureFormatFor(*surface, textureFormats_) == format) {
        SDL_Texture* texture = makeTexture(format, surface->w, surface->h);
        if (texture) {
            e.own = Modulated{texture, e.translucent ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE, 255, Color3{}};
            e.ownFormat = format;
            SDL_SetTextureBlendMode(texture, e.own.blend);
            e.arriving = surface;
            e.rowsIn = 0;
            surface = nullptr;
        }
    }
    if (surface) {
        setPixels(e, surface);
        SDL_FreeSurface(surface);
    }
    e.measured = e.own.texture != nullptr;
    e.ownUsed = frame_;
}

void TextureCache::prepare(int id) {
    if (id <= 0 || id >= int(entries_.size())) return;
    Entry& e = entries_[id];
    if (!e.live || !e.image || !e.png) return;
    e.wanted = true;
    e.wantedFrom = frame_;
    e.wantedTick = ticks_;
    if (e.own.texture || e.ownComing) return;
    // With copies to make again, the decoding is asked for with them at the end of the frame.
    const bool copies = copiesAhead_ && std::any_of(e.sized.begin(), e.sized.end(), [](const SizedCopy& s) {
        return s.made && !s.copy.texture && !s.coming;
    });
    // One drawn from a stretched copy it still has is drawn from it again: nothing to decode.
    const bool copied = hasCopy(e);
    // And one decoded before is decoded straight into its texture, its pages made first.
    if (copies || (!copied && intoFormat(e) != 0))
        e.toRequest = true;
    else if (!copied)
        decoder_.request(id, e.png, e.measured && e.oneColour);
}

Texture TextureCache::loadImage(const std::string& file) {
    if (auto found = images_.find(file); found != images_.end()) return found->second;
    Texture texture;
    std::string bytes = readAsset(resolve(file), file);
    const auto size = declaredPngSize(bytes);
    // Decoding takes width x height x 4 bytes, whatever the file's own size.
    const std::uint64_t decoded = size ? std::uint64_t(size->first) * size->second * 4 : 0;
    if (!bytes.empty() && !size) {
        log("image: %s is not a PNG image", file.c_str());
    } else if (size && (size->first > kMaxImageSide || size->second > kMaxImageSide)) {
        log("image: %s declares %ux%u pixels, more than %u a side; not decoded", file.c_str(), size->first,
            size->second, kMaxImageSide);
    } else if (size && decoded > bounds_.perImage) {
        log("image: %s declares %ux%u pixels, %s decoded, more than the %s an image may take; not decoded",
            file.c_str(), size->first, size->second, sizeText(decoded).c_str(), sizeText(bounds_.perImage).c_str());
    } else if (size && decodedImageBytes_ + decoded > bounds_.total) {
        log("image: %s (%ux%u pixels) would bring the decoded images past the %s they may take together; "
            "not decoded",
            file.c_str(), size->first, size->second, sizeText(bounds_.total).c_str());
    } else if (size && size->first > 0 && size->second > 0) {
        // Its pixels are decoded when it is first drawn, or ahead when it is prepared.
        Entry e;
        e.width = int(size->first);
        e.height = int(size->second);
        e.image = true;
        e.opaqueFile = declaresOpaque(bytes);
        e.file = file;
        e.png = std::make_shared<const std::string>(std::move(bytes));
        texture = {addEntry(std::move(e)), int(size->first), int(size->second)};
        decodedImageBytes_ += std::size_t(decoded);
    }
    images_.emplace(file, texture);
    return texture;
}

SDL_Surface* TextureCache::placeholderSurface() {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kPlaceholderSize, kPlaceholderSize, 32, SDL_PIXELFORMAT_RGB888);
    if (!surface) return nullptr;
    const Uint32 magenta = SDL_MapRGB(surface->format, 255, 0, 255);
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    for (int y = 0; y < kPlaceholderSize; y += kPlaceholderCell)
        for (int x = 0; x < kPlaceholderSize; x += kPlaceholderCell) {
            SDL_Rect cell{x, y, kPlaceholderCell, kPlaceholderCell};
            SDL_FillRect(surface, &cell, ((x + y) / kPlaceholderCell) % 2 == 0 ? magenta : black);
        }
    return surface;
}

Texture TextureCache::placeholder() {
    if (placeholderId_ != 0) return {placeholderId_, kPlaceholderSize, kPlaceholderSize};
    SDL_Surface* surface = placeholderSurface();
    if (!surface) return {};
    Texture texture = add(surface, true);
    SDL_FreeSurface(surface);
    placeholderId_ = texture.id;
    return texture;
}

TTF_Font* TextureCache::font(const std::string& file, int pointSize) {
    auto key = std::make_pair(file, pointSize);
    if (auto found = fonts_.find(key); found != fonts_.end()) return found->second;
    TTF_Font* opened = nullptr;
    if (pointSize > 0) {
        // The file is read once; every size opens on the same bytes.
        auto bytes = fontFiles_.find(file);
        if (bytes == fontFiles_.end()) {
            bytes = fontFiles_.emplace(file, readAsset(resolve(file), file)).first;
        }
        if (!bytes->second.empty())
            opened = TTF_OpenFontRW(SDL_RWFromConstMem(bytes->second.data(), int(bytes->second.size())), 1, pointSize);
    }
    fonts_.emplace(std::move(key), opened);
    return opened;
}

Texture TextureCache::makeText(const std::string& fontFile, int pointSize, const std::string& text) {
    phases::Scope timing("text");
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
    Texture texture = add(surface, false);
    SDL_FreeSurface(surface);
    return texture;
}

Texture TextureCache::makeImage(int width, int height, std::span<const std::uint32_t> rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height)) return {};
    // SDL reads the pixels as they lie in memory; RGBA8888 is 0xRRGGBBAA in a native word.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(rgba.data()), width, height,
                                                              32, width * 4, SDL_PIXELFORMAT_RGBA8888);
    if (!surface) return {};
    Texture texture = add(surface, false);
    SDL_FreeSurface(surface);
    return texture;
}

void TextureCache::release(const Texture& texture) {
    Entry* e = entry(texture.id);
    if (!e || e->image) return;
    destroy(*e);
    freeIds_.push_back(texture.id);
}

TextureCache::SizedCopy* TextureCache::sizedCopy(Entry& e, const PixelQuad& pixels, long frame, int outputPixels,
                                                 const SDL_Rect* shownIn, int places) {
    const int width = int(pixels.rect.w), height = int(pixels.rect.h);
    if (width == e.width && height == e.height && pixels.flip == SDL_FLIP_NONE) return nullptr;
    auto found = std::find_if(e.sized.begin(), e.sized.end(), [&](const SizedCopy& s) {
        return s.width == width && s.height == height && s.flip == pixels.flip;
    });
    if (found == e.sized.end()) {
        if (e.sized.size() >= kSizedCopies) {
            // Sizes only asked for go before copies already made, the least recently drawn first.
            auto older = [](const SizedCopy& a, const SizedCopy& b) {
                return a.made != b.made ? !a.made : a.lastFrame < b.lastFrame;
            };
            auto evicted = std::min_element(e.sized.begin(), e.sized.end(), older);
            freeCopy(*evicted);
            e.sized.erase(evicted);
        }
        e.sized.push_back({{}, width, height, {}, pixels.flip, frame, 1});
        return nullptr;
    }
    if (found->lastFrame != frame) found->framesRunning = found->lastFrame == frame - 1 ? found->framesRunning + 1 : 1;
    found->lastFrame = frame;
    // Where SDL's software renderer puts it: the rectangle's numbers cut to wholes.
    const SDL_Rect at{int(pixels.rect.x), int(pixels.rect.y), width, height};
    const CopyParts shown = found->moved || places == 0 ? CopyParts{} : CopyParts::shownOf(at, shownIn, places);
    if (found->made) {
        // A copy let go for room is made again as it was: the picture never depends on the room.
        if (!found->copy.texture) receiveCopy(*found);
        if (found->copy.texture && !found->parts.cover(shown)) {
            // What shows of it is not what it holds: it moves, and is held whole from now on.
            freeCopy(*found);
            found->moved = true;
        }
        if (!found->copy.texture) {
            found->parts = found->moved ? CopyParts{} : shown;
            if (!stretch(e, *found)) return nullptr;
        }
        return &*found;
    }
    // A copy far larger than the screen is not worth its memory.
    if (std::int64_t(width) * height > 2 * std::int64_t(outputPixels)) return nullptr;
    if (found->framesRunning < kStableFrames) return nullptr;
    found->parts = shown;
    if (!receiveCopy(*found) && !stretch(e, *found)) return nullptr;
    found->made = true;
    return &*found;
}

void TextureCache::freeCopy(SizedCopy& sized) {
    dropComing(sized);
    if (!sized.copy.texture) return;
    SDL_DestroyTexture(sized.copy.texture);
    sized.copy = Modulated{};
    sizedCopyBytes_ -= std::size_t(sized.kept.w) * std::size_t(sized.kept.h) * 4;
    sized.kept = {};
}

void TextureCache::makeRoomForCopy(std::size_t bytes) {
    while (sizedCopyBytes_ + bytes > kSizedCopyBytes) {
        // The copy drawn longest ago goes first; those drawn in this frame or the last stay, over
        // the bound if need be (one not yet drawn in this frame may well be drawn later in it),
        // and so do those of a picture prepared and not drawn since: its draw is near, and
        // would make the copy again on the frame loop, from pixels decoded there.
        SizedCopy* oldest = nullptr;
        for (Entry& e : entries_) {
            if (e.wanted) continue;
            for (SizedCopy& s : e.sized)
                if (s.copy.texture && s.lastFrame < frame_ - 1 && (!oldest || s.lastFrame < oldest->lastFrame)) oldest = &s;
        }
        if (!oldest) return;
        freeCopy(*oldest);
    }
}

bool TextureCache::stretch(Entry& e, SizedCopy& sized) {
    const pixel_memory::PixelBlocks ownPages;
    phases::Scope timing("stretch");
    if (!ownPixels(e)) return false;
    Uint32 ownFormat = SDL_PIXELFORMAT_ARGB8888;
    SDL_QueryTexture(e.own.texture, &ownFormat, nullptr, nullptr, nullptr);
    const Uint32 format = copyFormatFor(ownFormat);
    if (e.oneColour) {
        // The stretched copy of one colour is a row of it, drawn once a row.
        makeRoomForCopy(std::size_t(sized.width) * 4);
        Uint32 colour = 0;
        SDL_Texture* frameTarget = SDL_GetRenderTarget(renderer_);
        SDL_Texture* row = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STATIC, sized.width, 1);
        if (!row) return false;
        SDL_SetRenderTarget(renderer_, frameTarget);
        if (!readPixel(e, format, colour)) {
            SDL_DestroyTexture(row);
            return false;
        }
        std::vector<Uint32> pixels(std::size_t(sized.width), colour);
        SDL_UpdateTexture(row, nullptr, pixels.data(), sized.width * 4);
        sizedCopyBytes_ += std::size_t(sized.width) * 4;
        sized.kept = {0, 0, sized.width, 1};
        sized.copy = {row, SDL_BLENDMODE_NONE, 255, Color3{}};
        SDL_SetTextureBlendMode(row, SDL_BLENDMODE_NONE);
        return true;
    }
    Modulated* wholePicture = wholePixels(e);
    if (!wholePicture) return false;
    PixelRows pixels;
    PixelMask mask;
    if (pixelsOf(wholePicture->texture, pixels) && conversionMask(ownFormat, format, mask)) {
        // Only the parts that can show, stretched here as SDL stretches the whole.
        const SDL_Rect kept = sized.partsTexture();
        makeRoomForCopy(SizedCopy::bytesOf(kept));
        SDL_Texture* copy = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, kept.w, kept.h);
        void* into = nullptr;
        int pitch = 0;
        if (!copy || SDL_LockTexture(copy, nullptr, &into, &pitch) != 0) {
            if (copy) SDL_DestroyTexture(copy);
            return false;
        }
        stretchParts(pixels, {0, 0, e.width, e.height}, sized.width, sized.height, sized.flip, sized.parts, into, pitch,
                     mask);
        SDL_UnlockTexture(copy);
        SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_NONE);
        sizedCopyBytes_ += SizedCopy::bytesOf(kept);
        sized.kept = kept;
        sized.copy = {copy, SDL_BLENDMODE_NONE, 255, Color3{}};
        return true;
    }
    sized.parts = CopyParts{};
    makeRoomForCopy(std::size_t(sized.width) * std::size_t(sized.height) * 4);
    const Modulated from = *wholePicture;
    SDL_Texture* copy = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, sized.width, sized.height);
    if (!copy) return false;
    SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_NONE);
    SDL_Texture* frameTarget = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, copy);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    // A plain copy: no blending, no tint (the draws modulate the copy instead).
    SDL_SetTextureBlendMode(from.texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureAlphaMod(from.texture, 255);
    SDL_SetTextureColorMod(from.texture, 255, 255, 255);
    SDL_RenderCopyEx(renderer_, from.texture, nullptr, nullptr, 0.0, nullptr, sized.flip);
    SDL_SetTextureBlendMode(from.texture, from.blend);
    SDL_SetTextureAlphaMod(from.texture, from.alpha);
    SDL_SetTextureColorMod(from.texture, from.color.r, from.color.g, from.color.b);
    const SDL_Rect kept{0, 0, sized.width, sized.height};
    SDL_SetRenderTarget(renderer_, frameTarget);
    sizedCopyBytes_ += std::size_t(kept.w) * std::size_t(kept.h) * 4;
    sized.kept = kept;
    sized.copy = {copy, SDL_BLENDMODE_NONE, 255, Color3{}};
    return true;
}

}  // namespace engine::sdl
