#pragma once
// Decodes PNG images off the frame loop: one worker thread turns a file's bytes into a
// surface and measures it (translucent, where anything shows, one colour), and the
// frame loop takes the result when it first needs it, waiting only for one still being
// decoded. Where there are no threads (a browser without them) the taking decodes. The
// pixels come in the format the renderer would turn them into for a texture, so making
// the texture is a plain copy.

#include <SDL.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine::sdl {

/// A decoded image and what was measured on its pixels.
struct DecodedImage {
    SDL_Surface* surface = nullptr;  // null: the bytes are not a PNG that decodes; owned by the taker
    bool translucent = false;        // some pixel has alpha below 255
    SDL_Rect shown{};                // the pixels not wholly transparent, from the upper-left
    bool oneColour = false;          // every pixel the same: the surface is its top row
    SDL_Rect stored{};               // the part of the image the surface holds: where anything shows
    std::string error;               // why there is no surface
};

/// The pixel format SDL_CreateTextureFromSurface would give a texture made from `surface`
/// on a renderer taking `textureFormats`, or SDL_PIXELFORMAT_UNKNOWN where it would do
/// more than convert the pixels (a palette, a colour key).
Uint32 textureFormatFor(const SDL_Surface& surface, const std::vector<Uint32>& textureFormats);

/// Decodes and measures a PNG on the calling thread, and keeps only what is needed to
/// draw it: the part where anything shows, or one row of an image of one colour; its
/// pixels converted for a renderer taking `textureFormats` (none: as decoded).
DecodedImage decodePng(const std::string& bytes, const std::vector<Uint32>& textureFormats = {});

class ImageDecoder {
public:
    /// Decodes for a renderer taking `textureFormats` (none: the pixels as decoded).
    explicit ImageDecoder(std::vector<Uint32> textureFormats = {});
    ~ImageDecoder();  // waits for the image being decoded; frees what was not taken
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    /// Starts decoding image `id` from `png` unless it is asked for already.
    void request(int id, std::shared_ptr<const std::string> png);
    /// True when `id` was requested and not taken yet.
    bool requested(int id) const;
    /// Forgets a request for `id`: the pixels decoded for it, or being decoded, are freed.
    void drop(int id);
    /// The bytes of the pixels decoded and not taken yet.
    std::size_t heldBytes() const;
    /// The images decoded and not taken yet, in no order, into `ids` (cleared).
    void decoded(std::vector<int>& ids) const;
    /// The decoded image `id`, decoded now when it was not requested; waits for one
    /// being decoded and decodes here one still waiting its turn.
    DecodedImage take(int id, const std::shared_ptr<const std::string>& png);

private:
    void work();

    const std::vector<Uint32> textureFormats_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<int, std::shared_ptr<const std::string>>> queue_;
    std::map<int, DecodedImage> done_;
    int decoding_ = 0;  // the id the worker decodes now; 0: none
    bool dropDecoding_ = false;  // what the worker decodes now is freed when done
    bool stopping_ = false;
    std::thread worker_;  // last: starts once the rest is made
};

}  // namespace engine::sdl
