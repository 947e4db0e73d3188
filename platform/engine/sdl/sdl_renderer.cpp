/*
 * Queues a frame's pictures and fills as commands in output pixels, then works out at the end of
 * the frame what has to be drawn. beginFrame must come first, since it fixes the transform that
 * the drawing calls convert with at once. endFrame drops what an opaque picture hides and, on the
 * CPU, compares the frame with the last one so that just the changed parts may be drawn again.
 * Each command then takes the first drawing path that fits it, with SDL's own copy as the
 * fallback. Pictures come from the texture cache, which is told where each frame begins and ends.
 */
#include "platform/engine/sdl/sdl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/engine/files.h"
#include "platform/engine/frame_phases.h"
#include "platform/engine/sdl/sdl_fill.h"
#include "platform/engine/sdl/sdl_png.h"
#include "platform/engine/sdl/sdl_stretch.h"

namespace engine::sdl {

namespace {

// Passes SDL just the settings that differ from those remembered in `m`. Changing the texture's
// blend, alpha or colour elsewhere without updating `m` would make a later call skip a change it
// needs. An opaque picture at opacity 255 is copied without blending; at 254 it is blended.
void modulate(Modulated& m, bool translucent, std::uint8_t opacity, Color3 color) {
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

}  // namespace

// onCpu_ starts as the opposite of offscreenFrame. It decides whether sized copies, partial
// repaints and direct work on the pixels are used.
SdlRenderer::SdlRenderer(SDL_Renderer* renderer, std::string assetDir, Size view, bool offscreenFrame)
    : renderer_(renderer), textures_(renderer, std::move(assetDir)), view_(view), offscreenFrame_(offscreenFrame),
      onCpu_(!offscreenFrame) {}

// The body runs before the members are destroyed, so both textures go while renderer_ is still
// there.
SdlRenderer::~SdlRenderer() {
    if (offscreen_) SDL_DestroyTexture(offscreen_);
    if (band_) SDL_DestroyTexture(band_);
}

std::string SdlRenderer::driverName() const {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_.get(), &info) != 0 || !info.name) return "unknown";
    return info.name;
}

Texture SdlRenderer::loadImage(const std::string& file) { return textures_.loadImage(file); }

Texture SdlRenderer::placeholder() { return textures_.placeholder(); }

// At another density the text is made at the scaled point size, and the size reported is divided
// back into points for the caller's layout. At density 2, size 20 is made at 40, and a result 101
// pixels wide is reported as 51.
Texture SdlRenderer::makeText(const std::string& fontFile, int pointSize, const std::string& text) {
    if (density_ == 1.0f) return textures_.makeText(fontFile, pointSize, text);
    Texture texture = textures_.makeText(fontFile, int(std::lround(float(pointSize) * density_)), text);
    texture.width = int(std::lround(float(texture.width) / density_));
    texture.height = int(std::lround(float(texture.height) / density_));
    return texture;
}

Rect SdlRenderer::shownPart(const Texture& texture) const {
    const TextureCache::Entry* e = const_cast<TextureCache&>(textures_).entry(texture.id);
    if (!e || e->width <= 0 || e->height <= 0) return Renderer::shownPart(texture);
    // In the texture's own pixels, which a text's Texture (sized in points) need not be.
    const float sx = float(texture.width) / float(e->width), sy = float(texture.height) / float(e->height);
    // `shown` counts rows from the top, while the result measures up from the bottom. In an entry
    // 100 high, a part at y 10 and 30 high starts 60 from the bottom, before scaling.
    const SDL_Rect& r = e->shown;
    return {{float(r.x) * sx, float(e->height - r.y - r.h) * sy}, {float(r.w) * sx, float(r.h) * sy}};
}

Texture SdlRenderer::makeImage(int width, int height, std::span<const std::uint32_t> rgba) {
    return textures_.makeImage(width, height, rgba);
}

void SdlRenderer::releaseTexture(const Texture& texture) { textures_.release(texture); }

void SdlRenderer::letGoOfUnusedImages() { textures_.letGoOfUnused(); }

void SdlRenderer::prepareImage(const Texture& texture) { textures_.prepare(texture.id); }

void SdlRenderer::letGoOfStillImages(std::span<const Rect> changing) {
    // Only where a frame draws again just what changed: a frame drawn whole would decode them all.
    if (!onCpu_) return;
    // The request is just noted here. endFrame acts on it once, after drawing, when the frame's
    // commands are known, and then clears it.
    resting_ = true;
    changing_.assign(changing.begin(), changing.end());
}

// Runs after the frame is drawn, with the same `first` and `onBlack` endFrame drew with. Textures
// are compared by id, so one drawn both inside and outside the changing areas is kept.
void SdlRenderer::letGoOfStill(std::size_t first, bool onBlack) {
    std::vector<SDL_Rect> changing;
    for (const Rect& r : changing_) {
        Quad part;
        part.x = r.origin.x, part.y = r.origin.y, part.width = r.size.width, part.height = r.size.height;
        changing.push_back(enclosingPixels(transform_.toPixels(part).rect));
    }
    // What a change can draw again stays, and so do the backdrop and the margins'.
    kept_.clear();
    for (const Command& c : margins_) kept_.push_back(c.texture);
    // When the frame does not start from black, commands_[first] is the opaque picture under
    // everything else, so any change above it needs it again.
    if (!onBlack && first < commands_.size()) kept_.push_back(commands_[first].texture);
    for (const Command& c : commands_) {
        const SDL_Rect bounds = enclosingPixels(c.pixels.rect);
        for (const SDL_Rect& part : changing)
            if (SDL_HasIntersection(&bounds, &part)) kept_.push_back(c.texture);
    }
    still_.clear();
    for (const Command& c : commands_)
        if (c.texture != 0 && std::find(kept_.begin(), kept_.end(), c.texture) == kept_.end()) still_.push_back(c.texture);
    textures_.letGoOf(still_);
}

// Output pixels per view point, divided by the density. A field 1440 pixels high showing a view of
// 720 at density 2 gives 1.
float SdlRenderer::screenPointsPerViewPoint() const {
    if (view_.height <= 0) return 1.0f;
    return transform_.field().h / view_.height / density_;
}

// An output with a zero side counts as a failure, so callers that go on have positive sizes.
bool SdlRenderer::outputSize(int& width, int& height) const {
    return SDL_GetRendererOutputSize(renderer_.get(), &width, &height) == 0 && width > 0 && height > 0;
}

void SdlRenderer::beginFrame() {
    int width = 0, height = 0;
    if (!outputSize(width, height)) width = int(view_.width), height = int(view_.height);
    if (offscreenFrame_) {
        // The target is made again when the output's size changes, and kept from frame to frame
        // otherwise, so saveFrame and readFrame can still read it after endFrame.
        if (!offscreen_ || frameWidth_ != width || frameHeight_ != height) {
            if (offscreen_) SDL_DestroyTexture(offscreen_);
            offscreen_ = SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
            frameWidth_ = width;
            frameHeight_ = height;
            if (offscreen_) SDL_SetTextureBlendMode(offscreen_, SDL_BLENDMODE_NONE);
        }
        // If the texture could not be made, this passes null, which selects SDL's default target;
        // drawWhole then skips its copy from the offscreen texture.
        SDL_SetRenderTarget(renderer_.get(), offscreen_);
    }
    // draw and drawMargins convert their quads as they are called, so the transform has to be set
    // before either of them.
    transform_.set(view_, width, height, fit_);
    outputPixels_ = width * height;
    outputWidth_ = width;
    outputHeight_ = height;
    // Where the field's pictures can show, and the margins' strips.
    const SDL_Rect& f = transform_.fieldPixels();
    within_ = transform_.hasMargins() ? f : SDL_Rect{0, 0, width, height};
    const int right = f.x + f.w, bottom = f.y + f.h;
    // The side strips take the full height and the other two only the field's width, so no pixel
    // lies in two strips. With a 1440 by 1080 field centred in 1920 by 1080, the sides are 240
    // wide, and the strips above and below have no height and are dropped.
    const SDL_Rect strips[] = {{0, 0, f.x, height}, {right, 0, width - right, height}, {f.x, 0, f.w, f.y},
                               {f.x, bottom, f.w, height - bottom}};
    stripCount_ = 0;
    for (const SDL_Rect& strip : strips)
        if (strip.w > 0 && strip.h > 0) strips_[stripCount_++] = strip;
    ++frame_;
    textures_.beginFrame(frame_);
    commands_.clear();
    margins_.clear();
}

void SdlRenderer::draw(const Texture& texture, const Quad& quad) {
    if (quad.opacity == 0 || !textures_.exists(texture.id)) return;
    const PixelQuad pixels = transform_.toPixels(quad);
    // A picture off the screen is not decoded for it.
    if (transform_.outside(pixels.rect) || !textures_.entry(texture.id)) return;
    // Later commands lie over earlier ones. The empty source at the end means the whole picture; a
    // source with a width marks an edge strip from drawMargins.
    commands_.push_back({texture.id, pixels, quad.opacity, quad.color, {}});
}

// Queues the picture itself and then up to eight strips that carry its border pixels on to the
// output's edges. Without margins nothing is queued.
void SdlRenderer::drawMargins(const Texture& texture, const Quad& quad) {
    if (quad.opacity == 0 || !textures_.entry(texture.id) || !transform_.hasMargins()) return;
    const PixelQuad pixels = transform_.toPixels(quad);
    const SDL_FRect& r = pixels.rect;
    if (r.w <= 0 || r.h <= 0) return;
    margins_.push_back({texture.id, pixels, quad.opacity, quad.color, {}});
    // Where the picture ends before the output does, its edge rows and columns go on
    // to the output's edges (its outermost sky and street run on).
    const float width = float(outputWidth_), height = float(outputHeight_);
    // These four are the edges of the part of the picture that lies over the output; the strips
    // start from them, not from the picture's own edges.
    const float left = std::max(0.0f, r.x), top = std::max(0.0f, r.y);
    const float right = std::min(width, r.x + r.w), bottom = std::min(height, r.y + r.h);
    const int w = texture.width, h = texture.height;
    struct Edge {
        SDL_FRect to;
        SDL_Rect from;
    };
    // With an output of 1000 by 500 and a picture over x 100 to 900 at full height, just the left
    // and right strips, each 100 wide, have an area. The other six are skipped below.
    const Edge edges[] = {
        {{left, 0, right - left, top}, {0, 0, w, 1}},                       // above
        {{left, bottom, right - left, height - bottom}, {0, h - 1, w, 1}},  // below
        {{0, top, left, bottom - top}, {0, 0, 1, h}},                       // left
        {{right, top, width - right, bottom - top}, {w - 1, 0, 1, h}},      // right
        {{0, 0, left, top}, {0, 0, 1, 1}},                                  // the corners
        {{right, 0, width - right, top}, {w - 1, 0, 1, 1}},
        {{0, bottom, left, height - bottom}, {0, h - 1, 1, 1}},
        {{right, bottom, width - right, height - bottom}, {w - 1, h - 1, 1, 1}},
    };
    for (const Edge& edge : edges) {
        if (edge.to.w <= 0 || edge.to.h <= 0) continue;
        // Only the part of an edge row or column that lies over the output.
        SDL_Rect from = edge.from;
        // The strip spans only the visible part of the picture, so its source is cut to match and
        // lines up with the picture beside it. A picture 400 wide drawn 800 wide from x -100 on an
        // output 600 wide uses source columns 50 to 350. Corners are a single pixel and need no
        // cutting.
        if (from.w > 1) {
            const float scale = float(w) / r.w;
            from.x = int(std::floor((left - r.x) * scale));
            from.w = std::max(1, int(std::ceil((right - r.x) * scale)) - from.x);
        } else if (from.h > 1) {
            const float scale = float(h) / r.h;
            from.y = int(std::floor((top - r.y) * scale));
            from.h = std::max(1, int(std::ceil((bottom - r.y) * scale)) - from.y);
        }
        margins_.push_back({texture.id, {edge.to, SDL_FLIP_NONE}, quad.opacity, quad.color, from});
    }
}

// Texture 0 stands for a fill. It has no rectangle of its own, as it covers the whole output,
// margins included.
void SdlRenderer::fill(Color3 color, std::uint8_t opacity) {
    if (opacity == 0) return;
    commands_.push_back({0, {}, opacity, color, {}});
}

// True only when nothing under the command can show in the field. Any opacity below 255, a
// translucent picture or an edge even a fraction of a pixel inside the field gives false, which
// costs some drawing but hides nothing wrongly.
bool SdlRenderer::coversField(const Command& c) {
    if (c.opacity < 255) return false;
    if (c.texture == 0) return true;
    const TextureCache::Entry* e = textures_.entry(c.texture);
    const SDL_FRect& r = c.pixels.rect;
    const SDL_Rect& field = transform_.fieldPixels();
    return e && !e->translucent && r.x <= float(field.x) && r.y <= float(field.y) &&
           r.x + r.w >= float(field.x + field.w) && r.y + r.h >= float(field.y + field.h);
}

// The paths are tried from the most specific to the most general: fill, edge strip, sized copy,
// single-colour rows, trimmed picture, then the whole picture. `shownIn` and `places` are the
// areas where the picture can show, and are passed on to the cache for the sized copy.
void SdlRenderer::issue(const Command& c, const SDL_Rect* shownIn, int places) {
    ++issued_;
    if (c.texture == 0) {
        // A false result means the fill was not drawn, so SDL does it below. The null rectangle
        // there covers the whole target, within whatever clip is set.
        if (c.opacity < 255 && blendFillOnCpu(c.color, c.opacity)) return;
        SDL_SetRenderDrawBlendMode(renderer_.get(), c.opacity < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_.get(), c.color.r, c.color.g, c.color.b, c.opacity);
        SDL_RenderFillRect(renderer_.get(), nullptr);
        return;
    }
    TextureCache::Entry* e = textures_.entry(c.texture);
    if (!e) return;
    if (c.source.w > 0) {
        Modulated* picture = textures_.whole(*e);
        if (!picture) return;
        modulate(*picture, e->translucent, c.opacity, c.color);
        // A picture of one colour is its top row: any part of it looks the same.
        SDL_Rect source = c.source;
        if (e->oneColour) source.y = 0, source.h = 1;
        SDL_RenderCopyF(renderer_.get(), picture->texture, &source, &c.pixels.rect);
        return;
    }
    // The arguments match those describe passes for the same command, so what planRepaint compared
    // agrees with what is drawn here. A null result goes on to the paths below.
    if (TextureCache::SizedCopy* copy =
            onCpu_ ? textures_.sizedCopy(*e, c.pixels, frame_, outputPixels_, shownIn, places) : nullptr) {
        modulate(copy->copy, e->translucent, c.opacity, c.color);
        const SDL_FRect& r = c.pixels.rect;
        if (e->oneColour) {
            drawRows(copy->copy.texture, r, copy->height);
            return;
        }
        if (copy->parts.all) {
            SDL_RenderCopyF(renderer_.get(), copy->copy.texture, nullptr, &r);
            return;
        }
        // Each part it holds where it lies in the whole, one to one (an opaque one shaded,
        // as in the margins, by the game's own copy).
        const bool shaded = copy->copy.blend == SDL_BLENDMODE_NONE && c.color != Color3{};
        // The parts lie side by side in the copy, so `from` moves on by each width. Two parts 240
        // wide are read from x 0 and x 240, and each lands at its own offset from the picture's
        // corner. The default Color3 counts as no shade.
        int from = 0;
        for (int i = 0; i < copy->parts.count; ++i) {
            const SDL_Rect& part = copy->parts.part[i];
            const SDL_Rect source{from, 0, part.w, part.h};
            const SDL_Rect to{int(r.x) + part.x, int(r.y) + part.y, part.w, part.h};
            if (!shaded || !shadedCopyOnCpu(copy->copy.texture, source, to, c.color))
                SDL_RenderCopy(renderer_.get(), copy->copy.texture, &source, &to);
            from += part.w;
        }
        return;
    }
    const SDL_FRect& r = c.pixels.rect;
    // Sizes are cut to whole pixels before they are compared, so a rectangle 64.9 wide still draws
    // a picture 64 wide one to one.
    const bool oneToOne = c.pixels.flip == SDL_FLIP_NONE && int(r.w) == e->width && int(r.h) == e->height;
    if (e->oneColour && oneToOne) {
        Modulated* row = textures_.own(*e);
        if (!row) return;
        modulate(*row, e->translucent, c.opacity, c.color);
        drawRows(row->texture, r, e->height);
        return;
    }
    if (TextureCache::trimmed(*e) && c.pixels.flip == SDL_FLIP_NONE && (oneToOne || !onCpu_)) {
        // Only the part where anything shows, where it lies in the picture: one to one on the
        // CPU from the whole pixel the picture starts in, as the whole picture is copied.
        Modulated* part = textures_.own(*e);
        if (!part) return;
        modulate(*part, e->translucent, c.opacity, c.color);
        const SDL_Rect& at = e->stored;
        // Off the CPU the stored part is scaled with the picture. A picture 100 wide drawn 200
        // wide, with its part at x 10 and 30 wide, puts that part 20 pixels in and 60 wide.
        const float sx = r.w / float(e->width), sy = r.h / float(e->height);
        // The corner is cut to a whole before the offset is added. With r.x at -10.6 and an offset
        // of 15 the part starts at 5, as in a copy of the whole picture from -10; adding first
        // would give 4.4, which is cut to 4.
        const SDL_FRect to = onCpu_ ? SDL_FRect{float(int(r.x) + at.x), float(int(r.y) + at.y), float(at.w),
                                                float(at.h)}
                                    : SDL_FRect{r.x + float(at.x) * sx, r.y + float(at.y) * sy,
                                                float(at.w) * sx, float(at.h) * sy};
        SDL_RenderCopyF(renderer_.get(), part->texture, nullptr, &to);
        return;
    }
    // Stretched or mirrored, a trimmed picture is drawn whole, as it was made.
    Modulated* picture = textures_.whole(*e);
    if (!picture) return;
    modulate(*picture, e->translucent, c.opacity, c.color);
    if (c.pixels.flip == SDL_FLIP_NONE) {
        // Both helpers return false when they do not apply, and SDL then stretches the picture
        // itself. The first takes pictures reaching beyond the output, the second blended ones
        // that lie wholly inside the clip.
        if (!drawShownPart(*picture, r) && !blendedStretchOnCpu(*picture, r))
            SDL_RenderCopyF(renderer_.get(), picture->texture, nullptr, &r);
    } else {
        SDL_RenderCopyExF(renderer_.get(), picture->texture, nullptr, &r, 0.0, nullptr, c.pixels.flip);
    }
}

// Stretches just the visible part of a picture that reaches beyond the output, a band of rows at a
// time, and draws each band one to one. True means there is nothing left for the caller to draw,
// which includes a picture of which nothing shows.
bool SdlRenderer::drawShownPart(const Modulated& picture, const SDL_FRect& rect) {
    if (!onCpu_) return false;
    // Where SDL's software renderer puts it: each of the rectangle's numbers cut to a whole.
    const SDL_Rect at{int(rect.x), int(rect.y), int(rect.w), int(rect.h)};
    Uint32 format = 0;
    int width = 0, height = 0;
    if (SDL_QueryTexture(picture.texture, &format, nullptr, &width, &height) != 0) return false;
    // A picture at its own size needs no stretching, and one wholly inside the output has nothing
    // to leave out.
    if ((at.w == width && at.h == height) ||
        (at.x >= 0 && at.y >= 0 && at.x + at.w <= outputWidth_ && at.y + at.h <= outputHeight_))
        return false;
    PixelRows pixels;
    if (at.w <= 0 || at.h <= 0 || !textures_.pixelsOf(picture.texture, pixels)) return false;
    SDL_Rect shown{0, 0, outputWidth_, outputHeight_};
    // While margins or changed parts are drawn a clip is set, and only what lies inside it is
    // worth stretching.
    if (SDL_RenderIsClipEnabled(renderer_.get())) {
        SDL_Rect clip;
        SDL_RenderGetClipRect(renderer_.get(), &clip);
        if (!SDL_IntersectRect(&clip, &shown, &shown)) return true;
    }
    if (!SDL_IntersectRect(&at, &shown, &shown)) return true;
    Uint32 bandFormat = 0;
    int bandWidth = 0;
    if (band_) SDL_QueryTexture(band_, &bandFormat, nullptr, &bandWidth, nullptr);
    // The band is kept between calls and replaced when the pixel format differs or it is too
    // narrow. It is made at least as wide as the output, so narrower pictures can use it too.
    if (!band_ || bandFormat != format || bandWidth < shown.w) {
        if (band_) SDL_DestroyTexture(band_);
        constexpr int kBandBytes = 256 << 10;
        const int bandWidthNow = std::max(shown.w, outputWidth_);
        // On an output 1920 wide a row takes 7680 bytes, so the band has 34 rows. At least one row
        // is needed, or the loop below would not advance.
        bandRows_ = std::max(1, kBandBytes / (bandWidthNow * 4));
        band_ = SDL_CreateTexture(renderer_.get(), format, SDL_TEXTUREACCESS_STREAMING, bandWidthNow, bandRows_);
        // bandLook_ has to describe the new texture, or modulate would compare with the old one's
        // settings and skip calls this one needs.
        bandLook_ = {band_, SDL_BLENDMODE_NONE, 255, Color3{255, 255, 255}};
        if (!band_) return false;
        SDL_SetTextureBlendMode(band_, SDL_BLENDMODE_NONE);
    }
    // Drawn one to one with the picture's own blending, as SDL draws its stretched surface.
    modulate(bandLook_, picture.blend == SDL_BLENDMODE_BLEND, picture.alpha, picture.color);
    const SDL_Rect all{0, 0, width, height};
    for (int y = 0; y < shown.h; y += bandRows_) {
        const int rows = std::min(bandRows_, shown.h - y);
        const SDL_Rect band{0, 0, shown.w, rows};
        void* into = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(band_, &band, &into, &pitch) != 0) return false;
        // The part is given in the stretched picture's own coordinates. A picture placed at x -300
        // and shown from x 0 is read from its stretched column 300, and `y` moves down by one band
        // each time.
        stretchPart(pixels, all, at.w, at.h, SDL_FLIP_NONE, {shown.x - at.x, shown.y - at.y + y, shown.w, rows}, into,
                    pitch);
        SDL_UnlockTexture(band_);
        const SDL_Rect to{shown.x, shown.y + y, shown.w, rows};
        SDL_RenderCopy(renderer_.get(), band_, &band, &to);
    }
    return true;
}

// Gives the surface the software renderer draws in: the window's, or surface_ where there is no
// window. Null means the pixels cannot be reached, as when a render target is set. `clip` receives
// the area that may be written, which is empty when the set clip lies outside the output.
SDL_Surface* SdlRenderer::cpuPixels(SDL_Rect& clip) {
    if (!onCpu_ || SDL_GetRenderTarget(renderer_.get())) return nullptr;
    SDL_Window* window = SDL_RenderGetWindow(renderer_.get());
    SDL_Surface* target = window ? SDL_GetWindowSurface(window) : surface_;
    if (!target) return nullptr;
    clip = {0, 0, outputWidth_, outputHeight_};
    if (SDL_RenderIsClipEnabled(renderer_.get())) {
        SDL_Rect within;
        SDL_RenderGetClipRect(renderer_.get(), &within);
        if (!SDL_IntersectRect(&within, &clip, &clip)) clip = {};
    }
    // What SDL was given before is in the pixels first.
    SDL_RenderFlush(renderer_.get());
    return target;
}

// Everything that can fail is checked before a pixel is changed, so after a false result the
// caller can let SDL draw the fill without blending it twice.
bool SdlRenderer::blendFillOnCpu(Color3 color, std::uint8_t opacity) {
    SDL_Rect clip;
    SDL_Surface* target = cpuPixels(clip);
    if (!target || !blendFillCovers(target->format->format)) return false;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
    blendFill(*target, clip, color, opacity);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    return true;
}

// Copies one to one: only the corner of `from` is passed on, and the size comes from `to`. False
// leaves the copy to SDL.
bool SdlRenderer::shadedCopyOnCpu(SDL_Texture* picture, const SDL_Rect& from, const SDL_Rect& to, Color3 shade) {
    Uint32 format = 0;
    PixelRows pixels;
    SDL_Rect clip;
    if (shade == Color3{} || SDL_QueryTexture(picture, &format, nullptr, nullptr, nullptr) != 0 ||
        !textures_.pixelsOf(picture, pixels))
        return false;
    SDL_Surface* target = cpuPixels(clip);
    if (!target || !shadedCopyCovers(format, target->format->format)) return false;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
    const bool copied = shadedCopy(pixels, format, {from.x, from.y}, *target, to, clip, shade);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    return copied;
}

bool SdlRenderer::blendedStretchOnCpu(const Modulated& picture, const SDL_FRect& rect) {
    if (picture.blend != SDL_BLENDMODE_BLEND) return false;
    // Where SDL's software renderer puts it: each of the rectangle's numbers cut to a whole.
    const SDL_Rect at{int(rect.x), int(rect.y), int(rect.w), int(rect.h)};
    Uint32 format = 0;
    int width = 0, height = 0;
    PixelRows pixels;
    SDL_Rect clip;
    if (SDL_QueryTexture(picture.texture, &format, nullptr, &width, &height) != 0 ||
        (at.w == width && at.h == height) || !textures_.pixelsOf(picture.texture, pixels))
        return false;
    // Only where SDL would not cut it: a clipped stretch starts from another pixel.
    SDL_Surface* target = cpuPixels(clip);
    SDL_Rect within;
    // The rectangle must lie in the clip unchanged. One 50 wide of which only 30 fit is refused,
    // and so is an empty one.
    if (!target || !SDL_IntersectRect(&at, &clip, &within) || !SDL_RectEquals(&within, &at)) return false;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
    const bool drawn = blendedStretch(pixels, format, width, height, *target, at, picture.color, picture.alpha);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    return drawn;
}

// The top is cut to a whole before the rows are counted, so the lines meet without gaps or
// overlaps: three rows from 7.8 go to 7, 8 and 9.
void SdlRenderer::drawRows(SDL_Texture* row, const SDL_FRect& rect, int rows) {
    // One to one, a row at a time: a picture of one colour kept as one of its rows.
    for (int y = 0; y < rows; ++y) {
        const SDL_FRect line{rect.x, float(int(rect.y) + y), rect.w, 1.0f};
        SDL_RenderCopyF(renderer_.get(), row, nullptr, &line);
    }
}

// Must run before the field is drawn, because without an opaque picture it clears the whole output
// to black, not just the margins.
void SdlRenderer::issueMargins() {
    // An opaque picture with its edges run on covers every margin.
    const bool covered = std::any_of(margins_.begin(), margins_.end(), [&](const Command& c) {
        // An empty source picks out the picture itself; an edge strip alone does not prove that
        // the rest of the margins are covered.
        const TextureCache::Entry* e = textures_.entry(c.texture);
        return c.opacity == 255 && c.source.w == 0 && e && !e->translucent;
    });
    if (!covered) {
        SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
        SDL_RenderClear(renderer_.get());
    }
    if (margins_.empty()) return;
    // Every command is issued once for each strip, and the clip keeps it out of the field. The
    // full list of strips is passed each time, so the sized copy asked for is the same whichever
    // strip is being drawn.
    for (int i = 0; i < stripCount_; ++i) {
        SDL_RenderSetClipRect(renderer_.get(), &strips_[i]);
        for (const Command& c : margins_) issue(c, strips_, stripCount_);
    }
    SDL_RenderSetClipRect(renderer_.get(), nullptr);
}

// Sums up a command for comparison with the last frame: its look, and the bounds it can touch
// inside `within`. Nothing is drawn, but asking for the sized copy here may make it.
DrawnItem SdlRenderer::describe(const Command& c, const SDL_Rect& within, const SDL_Rect* shownIn, int places) {
    DrawnItem item;
    item.look.opacity = c.opacity;
    item.look.color = c.color;
    if (c.texture == 0) {
        item.look.place = within;
        item.bounds = within;
        return item;
    }
    TextureCache::Entry* e = textures_.entry(c.texture);
    if (!e) return item;  // draws nothing
    item.look.picture = e->serial;
    item.look.place = enclosingPixels(c.pixels.rect);
    item.look.source = c.source;
    item.look.flip = c.pixels.flip;
    item.look.fromCopy =
        onCpu_ && c.source.w == 0 && textures_.sizedCopy(*e, c.pixels, frame_, outputPixels_, shownIn, places);
    const int fromWidth = c.source.w > 0 ? c.source.w : e->width, fromHeight = c.source.w > 0 ? c.source.h : e->height;
    // Marks a picture that would be stretched or mirrored as it is drawn. One of 100 by 50 placed
    // over 200 by 100 is marked; the same picture at its own size, or taken from a sized copy, is
    // not.
    item.wholeOnly = !item.look.fromCopy && (c.pixels.flip != SDL_FLIP_NONE || fromWidth != item.look.place.w ||
                                             fromHeight != item.look.place.h);
    // A picture outside the area gets empty bounds, so drawParts finds no part that touches it.
    if (!SDL_IntersectRect(&item.look.place, &within, &item.bounds)) item.bounds = {};
    return item;
}

// Decides between a whole frame and changed parts. It must run once for each frame drawn on the
// CPU, as it also replaces the record the next frame is compared with.
const Repaint& SdlRenderer::planRepaint(std::size_t first, bool onBlack) {
    const SDL_Rect output{0, 0, outputWidth_, outputHeight_};
    const SDL_Rect& field = transform_.fieldPixels();
    const SDL_Rect& within = transform_.hasMargins() ? field : output;
    // Every draw is described, whether drawn again or not, so that the stretched copies
    // are made in the same frames as when every frame is drawn whole.
    drawn_.clear();
    // The black ground is an item like the others, so a change between it and a covering picture
    // is seen as a difference. It moves the commands' items along by one, which drawParts allows
    // for.
    if (onBlack) drawn_.push_back({{0, false, within, {}, SDL_FLIP_NONE, 255, Color3{0, 0, 0}}, within, false});
    for (std::size_t i = first; i < commands_.size(); ++i)
        drawn_.push_back(describe(commands_[i], commands_[i].texture == 0 ? output : within, &within_, 1));
    marginLooks_.clear();
    for (const Command& c : margins_) marginLooks_.push_back(describe(c, output, strips_, stripCount_));

    // Given both ends, std::equal also returns false when the two lists differ in length, so a
    // margin picture added or removed counts as a change.
    const bool sameMargins = std::equal(marginLooks_.begin(), marginLooks_.end(), lastMarginLooks_.begin(),
                                        lastMarginLooks_.end(),
                                        [](const DrawnItem& a, const DrawnItem& b) { return a.look == b.look; });
    // Parts are planned only when the last frame's pixels still hold for the same output and
    // field. A new size, a moved field or changed margins leaves nothing to build on.
    const bool whole = wholeNext_ || !changesOnly_ || !sameMargins || outputWidth_ != lastWidth_ ||
                       outputHeight_ != lastHeight_ || !SDL_RectEquals(&field, &lastField_);
    const Repaint* repaint = &wholeRepaint_;
    if (whole) {
        wholeRepaint_.whole = true;
        wholeRepaint_.parts.assign(1, output);
    } else {
        repaint = &planner_.plan(lastDrawn_, drawn_, outputWidth_, outputHeight_);
    }
    // The swap has to follow the plan, which needs the old list. From here on lastDrawn_ holds
    // this frame's items, and drawParts reads their bounds from it.
    std::swap(drawn_, lastDrawn_);
    std::swap(marginLooks_, lastMarginLooks_);
    lastField_ = field;
    lastWidth_ = outputWidth_;
    lastHeight_ = outputHeight_;
    wholeNext_ = false;
    return *repaint;
}

void SdlRenderer::drawWhole(std::size_t first, bool onBlack) {
    const bool margins = transform_.hasMargins();
    const SDL_Rect& field = transform_.fieldPixels();
    if (margins) issueMargins();
    if (onBlack) {
        SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
        // With margins only the field is blackened, since a clear would wipe out the margins just
        // drawn.
        if (margins)
            SDL_RenderFillRect(renderer_.get(), &field);
        else
            SDL_RenderClear(renderer_.get());
    }
    // The field's pictures stay inside it (whatever a scene places beyond its edges
    // stays unseen); a fade covers the margins too.
    bool clipped = false;
    for (std::size_t i = first; i < commands_.size(); ++i) {
        // The clip is set again only when it changes. For two pictures and then a fade it is set
        // before the first picture, kept for the second and lifted for the fade.
        const bool clip = margins && commands_[i].texture != 0;
        if (clip != clipped) {
            SDL_RenderSetClipRect(renderer_.get(), clip ? &field : nullptr);
            clipped = clip;
        }
        issue(commands_[i], &within_, 1);
    }
    if (clipped) SDL_RenderSetClipRect(renderer_.get(), nullptr);
    // The finished frame is copied to the default target to be shown. The texture keeps its own
    // pixels, which saveFrame and readFrame use later.
    if (offscreenFrame_ && offscreen_) {
        SDL_SetRenderTarget(renderer_.get(), nullptr);
        SDL_RenderCopy(renderer_.get(), offscreen_, nullptr, nullptr);
    }
    phases::mark("drawWhole");
    // Shows the frame in a window; in memory it only finishes the queued drawing.
    SDL_RenderPresent(renderer_.get());
}

// Redraws each changed part from the bottom up under a clip, leaving the last frame's pixels
// everywhere else. planRepaint must have run for this frame first.
void SdlRenderer::drawParts(std::size_t first, bool onBlack, const std::vector<SDL_Rect>& parts) {
    // Only the field changes here: a change in the margins, or of a fade over them, is a
    // whole frame.
    const SDL_Rect& field = transform_.fieldPixels();
    const std::vector<DrawnItem>& items = lastDrawn_;  // this frame's, since planRepaint
    const std::size_t firstItem = onBlack ? 1 : 0;
    for (const SDL_Rect& part : parts) {
        SDL_Rect clip;
        if (!SDL_IntersectRect(&part, &field, &clip)) continue;
        SDL_RenderSetClipRect(renderer_.get(), &clip);
        if (onBlack) {
            SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
            SDL_RenderFillRect(renderer_.get(), &clip);
            ++issued_;
        }
        // Items start at commands_[first], after the black ground if there is one. On black,
        // command 0 is item 1; with a covering picture at command 3, command 3 is item 0.
        for (std::size_t i = first; i < commands_.size(); ++i)
            if (SDL_HasIntersection(&items[firstItem + i - first].bounds, &clip)) issue(commands_[i], &within_, 1);
    }
    SDL_RenderSetClipRect(renderer_.get(), nullptr);
    // The queued drawing has to reach the surface before the window is updated, because
    // SDL_UpdateWindowSurfaceRects copies the surface as it stands.
    SDL_RenderFlush(renderer_.get());
    phases::mark("drawParts");
    // A window shows the parts; in memory the frame is complete as it is.
    if (SDL_Window* window = SDL_RenderGetWindow(renderer_.get()); window && !parts.empty())
        SDL_UpdateWindowSurfaceRects(window, parts.data(), int(parts.size()));
}

void SdlRenderer::endFrame() {
    // Everything under the last opaque picture over the whole field is hidden: it is
    // not drawn, and neither is the black the frame starts from.
    std::size_t first = commands_.size();
    while (first > 0 && !coversField(commands_[first - 1])) --first;
    // The loop stops just past the topmost covering command, and the step back includes it. For a
    // tree, an opaque sky over the whole field and a bird, it stops at 2 and drawing starts from
    // the sky at 1. If nothing covers the field, it reaches 0 and the frame starts from black.
    const bool onBlack = first == 0;
    if (!onBlack) --first;
    issued_ = 0;
    if (onCpu_) {
        lastRepaint_ = &planRepaint(first, onBlack);
    } else {
        // Away from the CPU no comparison is made: the frame is recorded and drawn as one part
        // covering the whole output.
        wholeRepaint_.whole = true;
        wholeRepaint_.parts.assign(1, SDL_Rect{0, 0, outputWidth_, outputHeight_});
        lastRepaint_ = &wholeRepaint_;
    }
    phases::mark("plan");
    if (lastRepaint_->whole)
        drawWhole(first, onBlack);
    else
        drawParts(first, onBlack, lastRepaint_->parts);
    phases::mark("show");
    // Images are let go of only after the frame has been drawn with them, and before the cache
    // closes the frame.
    if (resting_) letGoOfStill(first, onBlack);
    resting_ = false;
    textures_.endFrame();
    phases::mark("textures");
}

// Reads the drawn frame back and writes it as a PNG. On failure it returns false, with the reason
// in `why` unless that is null.
bool SdlRenderer::saveFrame(const std::string& pngPath, std::string* why) {
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    int width = 0, height = 0;
    if (!onCpu_ && !offscreenFrame_) return fail("presenting the frame lost it (see --renderer)");
    if (offscreenFrame_) {
        if (!offscreen_) return fail("the frame was never drawn");
        // Reading takes pixels from the current target, so the offscreen texture is selected for
        // it. Failures from here on are gathered in `problem` instead of returning at once, so
        // that the default target is set again first.
        SDL_SetRenderTarget(renderer_.get(), offscreen_);
        width = frameWidth_;
        height = frameHeight_;
    } else if (!outputSize(width, height)) {
        return fail(std::string("cannot measure the frame (") + SDL_GetError() + ")");
    }
    std::string png, problem;
    // Frames are opaque: the PNG has no alpha channel.
    if (SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24)) {
        std::string encoding;
        if (SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_RGB24, shot->pixels, shot->pitch) != 0)
            problem = std::string("cannot read the frame (") + SDL_GetError() + ")";
        else if (!writePng(shot, png, encoding))
            problem = "cannot encode the frame (" + encoding + ")";
        SDL_FreeSurface(shot);
    } else {
        problem = std::string("cannot copy the frame (") + SDL_GetError() + ")";
    }
    if (offscreenFrame_) SDL_SetRenderTarget(renderer_.get(), nullptr);
    if (!problem.empty()) return fail(problem);
    std::string error;
    if (!files::writeWholeFile(pngPath, png, error)) return fail(error);
    return true;
}

// Gives the frame from its top row down, without gaps between rows, each pixel as 0xRRGGBB in its
// low 24 bits. It fails where no offscreen frame has been made yet; after a false result `pixels`
// may have been resized and should not be used.
bool SdlRenderer::readFrame(std::vector<std::uint32_t>& pixels, int& width, int& height) {
    if (!onCpu_ && !(offscreenFrame_ && offscreen_)) return false;
    if (offscreenFrame_) {
        SDL_SetRenderTarget(renderer_.get(), offscreen_);
        width = frameWidth_;
        height = frameHeight_;
    } else if (!outputSize(width, height)) {
        return false;
    }
    pixels.resize(std::size_t(width) * std::size_t(height));
    const bool read = SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(),
                                           width * int(sizeof(std::uint32_t))) == 0;
    // The default target is set again whether or not the read worked.
    if (offscreenFrame_) SDL_SetRenderTarget(renderer_.get(), nullptr);
    return read;
}

}  // namespace engine::sdl
