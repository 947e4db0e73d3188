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
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/sdl/sdl_stretch.h"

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
/// The same for pixels in `format`, with no palette and no colour key.
Uint32 textureFormatFor(Uint32 format, const std::vector<Uint32>& textureFormats);

/// Measures decoded pixels: translucent, shown and oneColour (of a surface of four bytes a
/// pixel; any other counts as translucent all over).
void measurePixels(SDL_Surface* surface, DecodedImage& out);

/// Decodes and measures a PNG on the calling thread, and keeps only what is needed to
/// draw it: the part where anything shows, or one row of an image of one colour; its
/// pixels converted for a renderer taking `textureFormats` (none: as decoded).
/// `firstRowOnly`: the picture is known to be of one colour (measured before), so only its
/// top row is read.
DecodedImage decodePng(const std::string& bytes, const std::vector<Uint32>& textureFormats = {}, bool firstRowOnly = false);

/// A stretched copy made off the frame loop, as the texture cache makes it on the frame
/// loop: picture `png` decoded as for its texture (in `ownFormat`), made whole where it
/// was trimmed (clear outside `stored`), and the `parts` of it stretched to width x height
/// (and flipped) written into `pixels`, the memory of the copy's texture (in `format`,
/// `pitch` bytes a row). Where the picture itself is not asked for, the copy is made from
/// its file's rows as they are read, and the whole picture is never held.
struct StretchJob {
    std::uint64_t ticket = 0;  // names it; never 0
    int id = 0;                // the image: made from its decoding when that is still to come
    std::shared_ptr<const std::string> png;
    int imageWidth = 0, imageHeight = 0;
    int width = 0, height = 0;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    CopyParts parts;
    Uint32 ownFormat = 0, format = 0;
    void* pixels = nullptr;
    int pitch = 0;
    SDL_Rect stored{};  // what the picture's texture holds of it; outside, the picture is clear
};

/// Makes a stretched copy on the calling thread from `image`, decoded for `textureFormats`;
/// false when it cannot be made the way the frame loop makes it (the caller then makes it there).
bool stretchFrom(const DecodedImage& image, const StretchJob& job, const std::vector<Uint32>& textureFormats);

/// Makes the copies `jobs` (of one picture) from the rows of its file as they are read,
/// into `made` (each true when its pixels are in place); false where the file cannot be
/// read so (its rows in passes, or in another format than the copies take): then it is
/// decoded whole for them.
bool streamCopies(const std::string& png, const std::vector<StretchJob>& jobs, const std::vector<Uint32>& textureFormats,
                  std::vector<bool>& made);

class ImageDecoder {
public:
    /// Decodes for a renderer taking `textureFormats` (none: the pixels as decoded).
    explicit ImageDecoder(std::vector<Uint32> textureFormats = {});
    ~ImageDecoder();  // waits for the image being decoded; frees what was not taken
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    /// Starts decoding image `id` from `png` unless it is asked for already; `firstRowOnly`
    /// as decodePng takes it.
    void request(int id, std::shared_ptr<const std::string> png, bool firstRowOnly = false);
    /// True when `id` was requested and not taken yet.
    bool requested(int id) const;
    /// Forgets a request for `id`: the pixels decoded for it, or being decoded, are freed.
    void drop(int id);
    /// The bytes of the pixels decoded and not taken yet.
    std::size_t heldBytes() const;
    /// The images decoded and not taken yet, in no order, into `images` (cleared): each id
    /// with the bytes of the pixels of a texture made from it.
    void decoded(std::vector<std::pair<int, std::size_t>>& images) const;
    /// The decoded image `id`, decoded now when it was not requested; waits for one
    /// being decoded and decodes here one still waiting its turn.
    DecodedImage take(int id, const std::shared_ptr<const std::string>& png, bool firstRowOnly = false);

    /// Starts making a stretched copy after the images asked for; false where there is
    /// no thread for it. Its memory must stay until finishStretch.
    bool requestStretch(StretchJob job);
    /// Waits for a stretched copy: one still waiting its turn is made next. True when
    /// its pixels are in place.
    bool finishStretch(std::uint64_t ticket);
    /// True when a stretched copy is made (or could not be): finishStretch will not wait.
    bool stretchDone(std::uint64_t ticket) const;
    /// Forgets a stretched copy: one still waiting its turn is not made, one being made is
    /// waited for. Its memory may go once this returns.
    void cancelStretch(std::uint64_t ticket);

private:
    /// The worker's loop: the pictures asked for, each with the copies of it asked for by
    /// then, and copies needed now first; then the other copies.
    void work();
    /// True while a copy waits its turn or is being made.
    bool inFlight(std::uint64_t ticket) const;

    const std::vector<Uint32> textureFormats_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<int, std::shared_ptr<const std::string>>> queue_;
    std::map<int, DecodedImage> done_;
    std::set<int> firstRowOnly_;  // the ids asked for whose top row alone is read
    int decoding_ = 0;  // the id the worker decodes now; 0: none
    bool dropDecoding_ = false;  // what the worker decodes now is freed when done
    std::deque<StretchJob> stretches_;
    std::map<std::uint64_t, bool> stretched_;  // made (or not) and not finished yet
    std::vector<std::uint64_t> stretching_;    // the tickets the worker makes now
    std::uint64_t urgent_ = 0;                 // a copy the frame loop waits for: made next
    bool stopping_ = false;
    std::thread worker_;  // last: starts once the rest is made
};

}  // namespace engine::sdl
