#pragma once
// The SDL renderer's textures: one per image file, read once and decoded when it is
// first drawn, its pixels let go again when it goes undrawn for a while (and decoded
// again from the bytes kept when it is next drawn); text rendered in white with fonts
// opened once per file and size; a placeholder for images that cannot be loaded;
// and, for drawing on the CPU, copies of a texture stretched to a size it keeps
// being drawn at, within a bound on their bytes.

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/renderer.h"
#include "platform/engine/sdl/sdl_image_decoder.h"
#include "platform/engine/sdl/sdl_stretch.h"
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
        SDL_Rect kept{};        // its texture's size: the parts, or one row of a picture of one colour
        SDL_RendererFlip flip = SDL_FLIP_NONE;
        long lastFrame = 0;     // the frame it was last drawn in
        int framesRunning = 0;  // frames in a row it was drawn in, up to lastFrame
        bool made = false;      // made once: drawn from a copy from now on, made again if it was let go
        SDL_Texture* coming = nullptr;  // being made off the frame loop, straight into this texture's memory
        std::uint64_t ticket = 0;       // and its job at the decoder
        CopyParts parts = {};   // the parts of it that can show, those its texture holds
        bool moved = false;     // what showed of it moved: all of it is held from then on
        bool pagesAsked = false;        // to be made ahead: the pages of its texture are being made

        /// The texture that holds its parts, from its upper-left.
        SDL_Rect partsTexture() const { return {0, 0, parts.textureWidth(width), parts.textureHeight(height)}; }
        static std::size_t bytesOf(const SDL_Rect& texture) {
            return std::size_t(texture.w) * std::size_t(texture.h) * 4;
        }
    };
    struct Entry {
        Modulated own;              // an image's: null while its pixels are not decoded
        int width = 0, height = 0;  // the image's own size, whatever the texture holds
        bool live = false;
        bool translucent = false;   // some pixel has alpha below 255
        SDL_Rect shown{};           // the pixels not wholly transparent, from the upper-left
        bool image = false;         // lives as long as the cache
        bool oneColour = false;     // every pixel the same: the texture is its top row
        SDL_Rect stored{};          // the part of the image the texture holds (all of it, or where anything shows)
        Modulated whole;            // a trimmed image made whole again while it is drawn stretched
        long wholeUsed = 0;         // the frame the whole one was last used in
        bool measured = false;      // decoded once: translucent, shown, oneColour and stored are known
        long ownUsed = 0;           // the frame its own texture was last drawn or copied from
        bool wanted = false;        // prepared and not drawn since: its pixels stay a while
        long wantedFrom = 0;        // the frame it was prepared in
        std::uint64_t wantedTick = 0;  // the tick it was last prepared in; 0: never
        bool toRequest = false;     // prepared, its decoding not asked for yet
        bool copiesOnly = false;    // drawn only from its stretched copies when its own pixels went
        bool opaqueFile = false;    // its file declares no alpha: all of it shows, opaque
        Uint32 ownFormat = 0;       // the pixel format of its own texture, once it had one
        SDL_Surface* arriving = nullptr;  // decoded ahead: pixels still being copied into its texture
        SDL_Texture* ownComing = nullptr;  // decoded ahead straight into this texture's memory, off the frame loop
        std::uint64_t ownTicket = 0;       // and its job at the decoder
        bool decodedInto = false;         // its texture was last decoded into off the frame loop
        bool pagesAsked = false;          // decoded ahead: the pages of its texture are being made
        int rowsIn = 0;                   // the rows of `arriving` copied so far
        std::uint64_t serial = 0;   // new with every texture made, so a reused id is another picture
        std::string file;                         // an image's name
        std::shared_ptr<const std::string> png;   // an image's file, decoded again when its pixels were let go
        long lastUsed = -1;         // the frame it was last drawn or asked about in; -1: never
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

    /// The live entry of a texture id, or null; an image is decoded now when it never was
    /// (its pixels come from own()). Counts as a use in the current frame.
    Entry* entry(int id);
    /// True for a live texture id, without decoding anything.
    bool exists(int id) const;
    /// The live entry of a texture id as it is, or null: no use, nothing decoded (for tests).
    const Entry* peek(int id) const { return exists(id) ? &entries_[std::size_t(id)] : nullptr; }
    /// Decodes an image ahead, off the frame loop, for a draw to come, with the stretched
    /// copies it was drawn from before (then asked for at the end of the frame); its pixels stay
    /// until it has been drawn, or for as long as an undrawn picture keeps them. One drawn
    /// from a stretched copy it still has is not decoded: the copy is drawn again.
    void prepare(int id);
    /// True when the entry's texture holds only the part of its image where anything shows.
    static bool trimmed(const Entry& e) {
        return !e.oneColour && (e.stored.w != e.width || e.stored.h != e.height);
    }
    /// True when a stretched copy of the entry's picture is made and kept.
    static bool hasCopy(const Entry& e) {
        return std::any_of(e.sized.begin(), e.sized.end(), [](const SizedCopy& s) { return s.copy.texture != nullptr; });
    }
    /// The entry's own texture for a draw, decoded again when it was let go; null when it cannot be.
    Modulated* own(Entry& e);
    /// The entry's picture whole for a draw, made from its trimmed part while it is needed.
    Modulated* whole(Entry& e);
    /// Starts frame `frame`: uses from now on count in it. After letGoOfUnused() between
    /// frames, the images not prepared for the scene that came let their pixels go first,
    /// so that the old scene's and the new one's are not held together.
    void beginFrame(long frame);
    /// Ends the current frame: images not drawn for a while let their pixels go, and
    /// after letGoOfUnused() every image drawn before but not in this frame does; the
    /// pixels of images decoded ahead go on into their textures, a few rows a frame.
    void endFrame();
    /// Between frames that draw: the work ahead that endFrame does goes on.
    void idle() {
        ++ticks_;
        requestPrepared();
        receiveDecoded();
    }
    /// At the end of the next frame, the images drawn before but not in it let their
    /// pixels go (a scene that went away takes its pictures along); called between
    /// frames, those not prepared go at the start of the next.
    void letGoOfUnused() { letGoAfterFrame_ = true; }
    /// At the end of the next frame, the images drawn before but not in it let their
    /// pixels go, and so do those prepared before this tick and not drawn in it: the scene
    /// stays, but what it showed and was about to show is hidden. Those prepared from now
    /// on stay.
    void letGoOfUndrawn() {
        undrawnGoAfterFrame_ = true;
        undrawnTick_ = ticks_;
    }
    /// The images `ids` let their pixels go now, with their stretched copies, save those
    /// prepared: drawn again, they are decoded (and their copies made) again as they were.
    void letGoOf(std::span<const int> ids);
    /// A scene to come next was made in this tick, preparing what it shows first: the images
    /// prepared in earlier ticks and not drawn since were for a scene that will not come,
    /// and let their pixels go now, with their copies made ahead.
    void newSceneAsked();
    /// The bytes the decoded images (those decoded ahead too) and the stretched copies take now.
    std::size_t pixelBytes() const;
    /// The texture to copy unscaled for a draw of `e` at `pixels` in frame `frame`, or
    /// null to draw the entry scaled. Copies far larger than an output of
    /// `outputPixels` pixels are not made. The draw shows only within the `places`
    /// rectangles `shownIn` (none: anywhere), and the copy holds only what lies there
    /// (all of it once that has moved).
    SizedCopy* sizedCopy(Entry& e, const PixelQuad& pixels, long frame, int outputPixels,
                         const SDL_Rect* shownIn = nullptr, int places = 0);
    /// True (the default on the software renderer): the stretched copies a prepared picture
    /// was drawn from before are made again off the frame loop, with the same pixels as on
    /// it; false: on the frame loop, when first drawn.
    void setCopiesAhead(bool ahead) { copiesAhead_ = ahead && isSoftware_; }
    /// Where the pixels of a texture of this cache lie, on the software renderer, whose
    /// pictures are kept in streaming textures so that they can be read; false elsewhere.
    bool pixelsOf(SDL_Texture* texture, PixelRows& rows) const;

private:
    static constexpr int kStableFrames = 8;         // frames in a row before a copy is made
    /// The bytes of stretched copies a frame begins ahead for pictures prepared (at least one).
    static constexpr std::size_t kAheadCopyBytesPerFrame = std::size_t(2) << 20;
    static constexpr std::size_t kSizedCopies = 4;  // per texture
    /// Drawn frames an image may go undrawn before its pixels are let go.
    static constexpr long kIdleFrames = 300;
    /// Drawn frames a trimmed image made whole is kept unused.
    static constexpr long kWholeIdleFrames = 30;
    /// Drawn frames an image drawn only from its stretched copies keeps its own pixels.
    static constexpr long kOwnIdleFrames = 30;
    /// What all stretched copies may take together.
    static constexpr std::size_t kSizedCopyBytes = std::size_t(12) << 20;
    /// The bytes of pixels decoded ahead that a frame copies into textures.
    static constexpr std::size_t kArrivingBytesPerFrame = std::size_t(2) << 20;

    std::string resolve(const std::string& file) const;
    Texture add(SDL_Surface* surface, bool image);
    int addEntry(Entry e);
    /// Gives an image's entry its pixels from its file's bytes; the placeholder's when they
    /// cannot be decoded.
    void decode(Entry& e, int id);
    void setPixels(Entry& e, SDL_Surface* surface);
    /// own() and whole() for making copies: not a draw of the picture itself.
    Modulated* ownPixels(Entry& e);
    Modulated* wholePixels(Entry& e);
    /// A picture's texture in `format`: on the software renderer one whose pixels can be read.
    SDL_Texture* makeTexture(Uint32 format, int width, int height);
    /// On the software renderer, the texture SDL_CreateTextureFromSurface would make, readable;
    /// null where that would do more than convert the pixels.
    SDL_Texture* readableTextureFrom(SDL_Surface* surface);
    /// Gives an entry what was measured on its decoded pixels, and the pixels themselves:
    /// all at once, or when `arrive` (and SDL takes them as they are) over the next frames.
    void takePixels(Entry& e, DecodedImage& decoded, bool arrive);
    /// Copies up to `bytes` more of an entry's arriving pixels into its texture; all: SIZE_MAX.
    /// Returns the bytes copied.
    std::size_t copyArriving(Entry& e, std::size_t bytes);
    /// Takes the images decoded ahead and copies their pixels, up to a frame's share.
    void receiveDecoded();
    static SDL_Surface* placeholderSurface();
    void letGo(Entry& e);
    /// An image prepared is not wanted any more: its decoding and the copies begun ahead are dropped.
    void unwant(Entry& e);
    bool stretch(Entry& e, SizedCopy& sized);
    /// Frees the least recently drawn copies (none drawn in this frame) until `bytes` more fit.
    void makeRoomForCopy(std::size_t bytes);
    void freeCopy(SizedCopy& sized);
    /// Begins making a copy off the frame loop, where the renderer draws on the CPU; true when begun.
    bool stretchAhead(Entry& e, SizedCopy& sized);
    /// Takes a copy begun ahead, waiting for it if it is being made; true when it is the copy now.
    bool receiveCopy(SizedCopy& sized);
    /// Forgets a copy begun ahead.
    void dropComing(SizedCopy& sized);
    /// Begins decoding a picture decoded before straight into the memory of its texture, off
    /// the frame loop, where the renderer draws on the CPU; true when begun.
    bool decodeAheadInto(Entry& e);
    /// Has the decoder draw `job` into `texture`, locked meanwhile; its ticket, or 0 (the texture
    /// then destroyed) when it cannot.
    std::uint64_t stretchInto(SDL_Texture* texture, StretchJob job);
    /// The pixel format of the texture a picture can be decoded into off the frame loop; 0: none.
    Uint32 intoFormat(const Entry& e) const;
    /// The part of a picture its texture holds: what was measured, or all of it.
    static SDL_Rect heldOf(const Entry& e);
    /// Measures the first decoding of a picture in its texture; one of one colour keeps a row
    /// (`texture` then is that). False, with the texture freed, when it cannot be read.
    bool measureArrived(Entry& e, SDL_Texture*& texture);
    /// Takes the texture decoded ahead into, waiting for it when `wait`; true when it is the picture's now.
    bool receiveOwn(Entry& e, bool wait);
    /// Forgets a texture being decoded ahead into.
    void dropOwnComing(Entry& e);
    /// Asks the decoder for the pictures prepared in this frame, each after the copies it
    /// was drawn from before (made from the same decoding), up to a frame's share of copies.
    void requestPrepared();
    bool readPixel(const Entry& e, Uint32 format, Uint32& pixel);
    void destroy(Entry& e);
    TTF_Font* font(const std::string& file, int pointSize);

    SDL_Renderer* renderer_;
    std::string assetDir_;
    ImageBounds bounds_;
    std::size_t decodedImageBytes_ = 0;  // of the images accepted so far, decoded or not
    std::size_t sizedCopyBytes_ = 0;     // of the stretched copies made
    long frame_ = 0;
    bool letGoAfterFrame_ = false;
    bool undrawnGoAfterFrame_ = false;
    std::uint64_t undrawnTick_ = 0;  // the tick letGoOfUndrawn() was called in
    std::uint64_t ticks_ = 1;  // 1 + frames begun and frames that draw nothing (idle), so far
    std::uint64_t askedTick_ = 0;  // the tick the last scene was asked for in
    std::vector<Entry> entries_;  // index = texture id; 0 is "none"
    std::vector<int> freeIds_;    // released text textures
    std::vector<std::pair<int, std::size_t>> decodedImages_;  // reused by receiveDecoded
    std::unordered_map<std::string, Texture> images_;  // failures are kept as id 0
    int placeholderId_ = 0;
    std::uint64_t serials_ = 0;  // textures made so far
    std::uint64_t tickets_ = 0;  // copies begun ahead so far
    bool isSoftware_ = false;    // the software renderer: its copies can be made off the frame loop
    bool copiesAhead_ = false;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;  // null: cannot be opened
    std::map<std::string, std::string> fontFiles_;             // the bytes the fonts of a file are opened on
    std::vector<Uint32> textureFormats_;  // the renderer's
    ImageDecoder decoder_;  // last: its thread ends before the rest goes
};

}  // namespace engine::sdl
