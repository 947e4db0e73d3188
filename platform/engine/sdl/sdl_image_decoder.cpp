/*
 * Decodes PNG pictures into surfaces in the renderer's own texture format, cut down to the pixels
 * worth keeping, and makes stretched copies of them, on one worker thread where threads exist. A
 * picture goes from request through queue_ to work, then into done_ until take hands it over. A
 * copy goes from requestStretch through stretches_ and stretching_ to a result in stretched_,
 * which finishStretch collects. mutex_ guards these lists, and the one condition variable changed_
 * wakes both the worker and the callers waiting on it. Decoding itself runs with the mutex
 * released. Id 0 and ticket 0 stand for none, so real ones must differ from 0.
 */
#include "platform/engine/sdl/sdl_image_decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>
#include <utility>

#include "platform/engine/sdl/sdl_pixel_memory.h"
#include "platform/engine/sdl/sdl_png.h"

namespace engine::sdl {

namespace {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
// No worker can start in such a build: request does nothing, requestStretch returns false, and
// take decodes in the call itself.
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif

/// The bytes of the pixels of a texture made from `surface`.
std::size_t textureBytes(const SDL_Surface& surface) {
    // Counts packed pixels without the row padding that heldBytes includes through the pitch.
    return std::size_t(surface.w) * std::size_t(surface.h) * std::size_t(surface.format->BytesPerPixel);
}

const Uint32* row(const SDL_Surface* surface, int y) {
    // The pitch is in bytes, so the offset is added before the cast. Only for surfaces of four
    // bytes a pixel.
    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
}

}  // namespace

// Only as much of each row is read as the answer needs: its clear ends, and its middle
// only while no pixel has been seen translucent or of another colour.
void measurePixels(SDL_Surface* surface, DecodedImage& out) {
    const SDL_PixelFormat* format = surface->format;
    const SDL_Rect all{0, 0, surface->w, surface->h};
    out.shown = all;
    // A cautious answer for pixel sizes not scanned below: all of it shown, and translucent if the
    // format has alpha or a colour key is set.
    out.translucent = format->Amask != 0 || SDL_HasColorKey(surface);
    if (format->BytesPerPixel != 4) return;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    const int width = surface->w;
    // The size check keeps an empty surface from being read.
    const Uint32 amask = format->Amask, first = width > 0 && surface->h > 0 ? row(surface, 0)[0] : 0;
    bool translucent = false, same = true;
    int left = width, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < surface->h; ++y) {
        const Uint32* pixels = row(surface, y);
        // Once a pixel differs, `same` stays false and later rows skip this loop.
        for (int x = 0; same && x < width; ++x) same = pixels[x] == first;
        if (amask == 0) {
            if (!same) break;  // an opaque picture of more than one colour: nothing more to know
            continue;
        }
        int from = 0;
        while (from < width && (pixels[from] & amask) == 0) ++from;
        if (from == width) {  // clear all along
            translucent = translucent || width > 0;
            continue;
        }
        // Needs no lower bound: the pixel at `from` is not clear, so the search stops there at the
        // latest.
        int to = width - 1;
        while ((pixels[to] & amask) == 0) --to;
        if (!translucent) {
            // A clear pixel at either end already settles it; the middle is searched only when
            // both ends are visible.
            translucent = from > 0 || to < width - 1;
            for (int x = from; !translucent && x <= to; ++x) translucent = (pixels[x] & amask) != amask;
        }
        // The box grows to hold every visible row's ends, while clear rows never reach this point.
        left = std::min(left, from), right = std::max(right, to);
        if (top < 0) top = y;
        bottom = y;
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    out.oneColour = same && surface->w > 0 && surface->h > 0;
    out.translucent = translucent || (amask == 0 && SDL_HasColorKey(surface));
    // No visible row leaves `right` at -1 and gives an empty box. Visible columns 3 to 10 and rows
    // 2 to 5 give {3, 2, 8, 4}.
    if (amask != 0 && translucent) out.shown = right < 0 ? SDL_Rect{0, 0, 0, 0} : SDL_Rect{left, top, right - left + 1, bottom - top + 1};
}

Uint32 textureFormatFor(const SDL_Surface& surface, const std::vector<Uint32>& textureFormats) {
    const SDL_PixelFormat* format = surface.format;
    // The format alone cannot answer for a palette or a colour key, so no texture format is given.
    if (format->palette || SDL_HasColorKey(const_cast<SDL_Surface*>(&surface))) return SDL_PIXELFORMAT_UNKNOWN;
    return textureFormatFor(format->format, textureFormats);
}

Uint32 textureFormatFor(Uint32 format, const std::vector<Uint32>& textureFormats) {
    // As SDL picks it: the surface's own format when the renderer takes it, else the
    // first it takes with an alpha channel as the surface has one or not.
    if (std::find(textureFormats.begin(), textureFormats.end(), format) != textureFormats.end()) return format;
    const bool alpha = SDL_ISPIXELFORMAT_ALPHA(format);
    for (Uint32 candidate : textureFormats) {
        int bits = 0;
        Uint32 r = 0, g = 0, b = 0, a = 0;
        // FOURCC formats, such as the YUV ones, have no channel masks to compare and are passed
        // over.
        if (!SDL_ISPIXELFORMAT_FOURCC(candidate) && SDL_PixelFormatEnumToMasks(candidate, &bits, &r, &g, &b, &a) &&
            (a != 0) == alpha)
            return candidate;
    }
    // With no match on alpha the renderer's first format has to do; an empty list gives unknown.
    return textureFormats.empty() ? Uint32(SDL_PIXELFORMAT_UNKNOWN) : textureFormats.front();
}

namespace {

/// The top row of a picture known to be of one colour, measured as the whole would be; false
/// where it cannot be read so.
bool decodeFirstRow(PngReader& reader, Uint32 format, DecodedImage& out) {
    // In an interlaced file the first row read is not a whole row of the picture. On false,
    // decodePng goes on to decode it all.
    if (!reader.ok() || reader.interlaced() || SDL_BYTESPERPIXEL(format) != 4 || !reader.start(format)) return false;
    out.surface = SDL_CreateRGBSurfaceWithFormat(0, reader.width(), 1, 32, format);
    if (!out.surface) return false;
    if (!reader.readRow(out.surface->pixels)) {
        SDL_FreeSurface(out.surface);
        out.surface = nullptr;
        out.error = reader.error();
        // True although there is no surface: the file is broken, and the caller gets the error
        // instead of a second try.
        return true;
    }
    const Uint32 amask = out.surface->format->Amask, alpha = *static_cast<const Uint32*>(out.surface->pixels) & amask;
    out.oneColour = true;
    out.translucent = amask != 0 && alpha != amask;
    // `stored` keeps the full size although the surface is one row high: a 640 x 480 picture has a
    // 640 x 1 surface and {0, 0, 640, 480} here.
    out.stored = {0, 0, reader.width(), reader.height()};
    out.shown = amask != 0 && alpha == 0 ? SDL_Rect{0, 0, 0, 0} : out.stored;
    return true;
}

}  // namespace

DecodedImage decodePng(const std::string& bytes, const std::vector<Uint32>& textureFormats, bool firstRowOnly) {
    const pixel_memory::PixelBlocks ownPages;  // taken by a texture, or freed, on the frame loop
    DecodedImage out;
    // Read straight into the format of the picture's texture, where the renderer's is known.
    PngReader reader(bytes);
    const Uint32 textureFormat = textureFormatFor(reader.ownFormat(), textureFormats);
    if (firstRowOnly && decodeFirstRow(reader, textureFormat, out)) return out;
    out.surface = readPng(reader, textureFormat == SDL_PIXELFORMAT_UNKNOWN ? 0 : textureFormat, out.error);
    if (!out.surface) return out;
    measurePixels(out.surface, out);
    out.stored = {0, 0, out.surface->w, out.surface->h};
    SDL_Rect keep = out.stored;
    if (out.oneColour) {
        // One row stands for the whole picture, so `stored` still names the full size.
        keep.h = 1;
    } else if (out.translucent && out.shown.w > 0 && out.shown.h > 0 &&
               std::int64_t(out.shown.w) * out.shown.h * 10 < std::int64_t(out.surface->w) * out.surface->h * 9) {
        // Cut only when the visible box is under nine tenths of the area. In a 100 x 100 picture a
        // 90 x 90 box is cut (81000 < 90000), a 95 x 95 one is not (90250). The 64-bit products
        // keep large pictures from overflowing.
        keep = out.shown;  // the clear border is not kept
        out.stored = keep;
    }
    if (keep.w != out.surface->w || keep.h != out.surface->h) {
        SDL_Surface* part = SDL_CreateRGBSurfaceWithFormat(0, keep.w, keep.h, out.surface->format->BitsPerPixel,
                                                           out.surface->format->format);
        if (part) {
            const int pixelBytes = out.surface->format->BytesPerPixel;
            // Copied row by row, since the two surfaces can have different pitches.
            for (int y = 0; y < keep.h; ++y)
                std::memcpy(static_cast<Uint8*>(part->pixels) + y * part->pitch,
                            static_cast<const Uint8*>(out.surface->pixels) + (keep.y + y) * out.surface->pitch +
                                keep.x * pixelBytes,
                            std::size_t(keep.w) * pixelBytes);
            SDL_FreeSurface(out.surface);
            out.surface = part;
        } else {
            // Without memory for the part the whole surface is kept, so `stored` and `oneColour`
            // must go back to describing that.
            out.stored = {0, 0, out.surface->w, out.surface->h};
            out.oneColour = false;
        }
    }
    return out;
}

bool stretchFrom(const DecodedImage& image, const StretchJob& job, const std::vector<Uint32>& textureFormats) {
    if (!image.surface) return false;
    const pixel_memory::PixelBlocks ownPages;
    // Only pixels the frame loop's texture would hold as they are, and not a picture of
    // one colour (its copy is a row, made there).
    PixelMask mask;
    // The surface must also need no locking, because its pixels are read directly below.
    if (image.oneColour || image.surface->format->format != job.ownFormat ||
        textureFormatFor(*image.surface, textureFormats) != job.ownFormat || SDL_MUSTLOCK(image.surface) ||
        !conversionMask(job.ownFormat, job.format, mask))
        return false;
    SDL_Surface* whole = image.surface;
    const bool trimmed = image.stored.w != job.imageWidth || image.stored.h != job.imageHeight;
    if (trimmed) {
        // The trimmed part put back in place over clear pixels.
        whole = SDL_CreateRGBSurfaceWithFormat(0, job.imageWidth, job.imageHeight, 32, job.ownFormat);
        if (!whole) return false;
        for (int y = 0; y < job.imageHeight; ++y)
            std::memset(static_cast<Uint8*>(whole->pixels) + std::size_t(y) * std::size_t(whole->pitch), 0,
                        std::size_t(job.imageWidth) * 4);
        for (int y = 0; y < image.stored.h; ++y)
            std::memcpy(static_cast<Uint8*>(whole->pixels) + std::size_t(image.stored.y + y) * std::size_t(whole->pitch) +
                            std::size_t(image.stored.x) * 4,
                        static_cast<const Uint8*>(image.surface->pixels) + std::size_t(y) * std::size_t(image.surface->pitch),
                        std::size_t(image.stored.w) * 4);
    }
    // Written straight into the job's own pixels, which must stay valid until its ticket is
    // finished or cancelled.
    stretchParts({whole->pixels, whole->pitch}, {0, 0, job.imageWidth, job.imageHeight}, job.width, job.height, job.flip,
                 job.parts, job.pixels, job.pitch, mask);
    // Only the rebuilt picture is freed; the caller still owns the image's surface.
    if (whole != image.surface) SDL_FreeSurface(whole);
    return true;
}

bool streamCopies(const std::string& png, const std::vector<StretchJob>& jobs, const std::vector<Uint32>& textureFormats,
                  std::vector<bool>& made) {
    // False from here on means the rows could not be streamed, and work then decodes the whole
    // picture instead.
    if (jobs.empty()) return false;
    PngReader reader(png);
    const StretchJob& first = jobs.front();
    const Uint32 own = first.ownFormat;
    // Only rows in the format of the picture's own texture, as the frame loop would stretch them.
    if (!reader.ok() || reader.interlaced() || SDL_BYTESPERPIXEL(own) != 4 ||
        textureFormatFor(reader.ownFormat(), textureFormats) != own ||
        (own != reader.ownFormat() && !PngReader::readsInto(own, reader.alpha())))
        return false;
    const pixel_memory::PixelBlocks ownPages;
    std::vector<RowStretch> stretches;
    for (const StretchJob& j : jobs) {
        PixelMask mask;
        // One line buffer feeds all the copies, so they must agree on format, picture size and
        // stored part.
        if (j.ownFormat != own || j.imageWidth != reader.width() || j.imageHeight != reader.height() ||
            !SDL_RectEquals(&j.stored, &first.stored) || !conversionMask(own, j.format, mask))
            return false;
        stretches.emplace_back(j.imageWidth, j.imageHeight, j.width, j.height, j.flip, j.parts, j.pixels, j.pitch, mask);
    }
    if (!reader.start(own)) return false;
    const SDL_Rect& stored = first.stored;
    const bool trimmed = stored.w != reader.width() || stored.h != reader.height();
    std::vector<std::uint32_t> line(std::size_t(reader.width()));
    // Filled before any row is read, so that a file breaking off still leaves one answer per job.
    made.assign(jobs.size(), false);
    for (int y = 0; y < reader.height(); ++y) {
        if (!reader.readRow(line.data())) return true;  // a broken file: none is made, the frame loop says why
        if (trimmed) {
            // Clear where the trimmed picture's texture holds nothing, as it is made whole again.
            if (y < stored.y || y >= stored.y + stored.h) {
                std::fill(line.begin(), line.end(), 0u);
            } else {
                std::fill(line.begin(), line.begin() + stored.x, 0u);
                // With x 10 and width 50 in a row of 100, pixels 0 to 9 and 60 to 99 are cleared.
                std::fill(line.begin() + stored.x + stored.w, line.end(), 0u);
            }
        }
        // Each row is decoded once and offered to every copy, so the whole picture is never held
        // in memory.
        for (RowStretch& stretch : stretches) stretch.take(y, line.data());
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) made[i] = stretches[i].done();
    return true;
}

ImageDecoder::ImageDecoder(std::vector<Uint32> textureFormats) : textureFormats_(std::move(textureFormats)) {
    // Started in the constructor's body, when all members exist, because work uses them at once.
    if (kThreads) worker_ = std::thread([this] { work(); });
}

ImageDecoder::~ImageDecoder() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so the worker cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
        queue_.clear();
        stretches_.clear();
    }
    changed_.notify_all();
    // A job under way runs to its end first. After the join no other thread touches done_, so it
    // is freed without the lock.
    if (worker_.joinable()) worker_.join();
    for (auto& [id, image] : done_)
        if (image.surface) SDL_FreeSurface(image.surface);
}

void ImageDecoder::request(int id, std::shared_ptr<const std::string> png, bool firstRowOnly) {
    if (!kThreads || !png) return;
    {
        std::lock_guard lock(mutex_);
        // Noted even for a picture already queued, since the worker looks this up only when it
        // takes the picture.
        if (firstRowOnly)
            firstRowOnly_.insert(id);
        else
            firstRowOnly_.erase(id);
        if (decoding_ == id) dropDecoding_ = false;  // wanted again before it was done
        // One decoding per id: a picture being decoded, finished or queued is not queued again.
        if (decoding_ == id || done_.count(id) ||
            std::any_of(queue_.begin(), queue_.end(), [&](const auto& q) { return q.first == id; }))
            return;
        queue_.emplace_back(id, std::move(png));
    }
    // All are woken because callers in take, finishStretch and cancelStretch wait on the same
    // variable as the worker.
    changed_.notify_all();
}

bool ImageDecoder::requested(int id) const {
    std::lock_guard lock(mutex_);
    return decoding_ == id || done_.count(id) ||
           std::any_of(queue_.begin(), queue_.end(), [&](const auto& q) { return q.first == id; });
}

void ImageDecoder::drop(int id) {
    std::lock_guard lock(mutex_);
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [&](const auto& q) { return q.first == id; }),
                 queue_.end());
    // A decoding under way cannot be stopped; the worker frees its picture at the end instead of
    // storing it.
    if (decoding_ == id) dropDecoding_ = true;
    if (auto found = done_.find(id); found != done_.end()) {
        if (found->second.surface) SDL_FreeSurface(found->second.surface);
        done_.erase(found);
    }
}

std::size_t ImageDecoder::heldBytes() const {
    std::lock_guard lock(mutex_);
    std::size_t bytes = 0;
    for (const auto& [id, image] : done_)
        if (image.surface) bytes += std::size_t(image.surface->h) * std::size_t(image.surface->pitch);
    return bytes;
}

void ImageDecoder::decoded(std::vector<std::pair<int, std::size_t>>& images) const {
    images.clear();
    std::lock_guard lock(mutex_);
    // A failed decoding is listed too, with 0 bytes.
    for (const auto& [id, image] : done_) images.emplace_back(id, image.surface ? textureBytes(*image.surface) : 0);
}

DecodedImage ImageDecoder::take(int id, const std::shared_ptr<const std::string>& png, bool firstRowOnly) {
    {
        std::unique_lock lock(mutex_);
        // One still waiting its turn is decoded here rather than waited for.
        queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [&](const auto& q) { return q.first == id; }),
                     queue_.end());
        // Undoes an earlier drop. Otherwise the worker would throw away the very picture waited
        // for, and it would be decoded a second time.
        if (decoding_ == id) dropDecoding_ = false;
        changed_.wait(lock, [&] { return decoding_ != id; });
        if (auto found = done_.find(id); found != done_.end()) {
            // The surface now belongs to the caller. A failed decoding is handed over the same
            // way, with its error, and not tried again.
            DecodedImage image = std::move(found->second);
            done_.erase(found);
            return image;
        }
    }
    // Decoded with the mutex released, so the worker can carry on meanwhile.
    return png ? decodePng(*png, textureFormats_, firstRowOnly) : DecodedImage{};
}

bool ImageDecoder::requestStretch(StretchJob job) {
    // Ticket 0 is refused because urgent_ uses 0 for none, and work reads the PNG without testing
    // for null.
    if (!kThreads || !job.png || job.ticket == 0) return false;
    {
        std::lock_guard lock(mutex_);
        stretches_.push_back(std::move(job));
    }
    changed_.notify_all();
    return true;
}

bool ImageDecoder::inFlight(std::uint64_t ticket) const {
    // Reads both lists without locking, so the caller must hold mutex_.
    return std::find(stretching_.begin(), stretching_.end(), ticket) != stretching_.end() ||
           std::any_of(stretches_.begin(), stretches_.end(), [&](const StretchJob& j) { return j.ticket == ticket; });
}

bool ImageDecoder::finishStretch(std::uint64_t ticket) {
    std::unique_lock lock(mutex_);
    const auto waiting = std::find_if(stretches_.begin(), stretches_.end(), [&](const StretchJob& j) { return j.ticket == ticket; });
    if (waiting != stretches_.end()) {
        // Needed now: it goes next, before any other copy and any picture asked for.
        StretchJob job = std::move(*waiting);
        stretches_.erase(waiting);
        stretches_.push_front(std::move(job));
        urgent_ = ticket;
        changed_.notify_all();
    }
    // Ends with a result, or when the ticket is neither waiting nor being made, as after a cancel;
    // an unknown ticket does not block.
    changed_.wait(lock, [&] { return stretched_.count(ticket) || (urgent_ != ticket && !inFlight(ticket)); });
    const auto found = stretched_.find(ticket);
    if (found == stretched_.end()) return false;
    const bool made = found->second;
    // A result is given out once; asking again for the same ticket returns false.
    stretched_.erase(found);
    return made;
}

bool ImageDecoder::stretchDone(std::uint64_t ticket) const {
    std::lock_guard lock(mutex_);
    return stretched_.count(ticket) != 0;
}

void ImageDecoder::cancelStretch(std::uint64_t ticket) {
    std::unique_lock lock(mutex_);
    std::erase_if(stretches_, [&](const StretchJob& j) { return j.ticket == ticket; });
    // A copy being made cannot be stopped, so this waits it out. After the return the worker no
    // longer writes into that job's pixels.
    changed_.wait(lock, [&] { return !inFlight(ticket); });
    stretched_.erase(ticket);
    // Left set, it would keep a later finishStretch for this ticket waiting for ever.
    if (urgent_ == ticket) urgent_ = 0;
}

void ImageDecoder::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !queue_.empty() || !stretches_.empty(); });
        if (stopping_) return;
        // The pictures asked for come first, each with the copies of it asked for by then;
        // then the other copies, each from a decoding of its own.
        std::vector<StretchJob> copies;
        std::shared_ptr<const std::string> png;
        int id = 0;
        // Holds only while the urgent copy is still at the front, where finishStretch put it.
        const bool urgent = urgent_ != 0 && !stretches_.empty() && stretches_.front().ticket == urgent_;
        if (urgent) urgent_ = 0;
        if (!queue_.empty() && !urgent) {
            std::tie(id, png) = std::move(queue_.front());
            queue_.pop_front();
            // Set under the same lock that took it off the queue, so requested and take never find
            // the id missing in between.
            decoding_ = id;
            for (auto j = stretches_.begin(); j != stretches_.end();)
                if (j->id == id) {
                    // Copies of this picture share its one decoding.
                    copies.push_back(std::move(*j));
                    j = stretches_.erase(j);
                } else {
                    ++j;
                }
        } else {
            // A copy with no picture asked for: made from the file as it is read, with the
            // other copies of the same file waiting.
            copies.push_back(std::move(stretches_.front()));
            stretches_.pop_front();
            png = copies.front().png;
            for (auto j = stretches_.begin(); j != stretches_.end();)
                if (j->png == png) {
                    copies.push_back(std::move(*j));
                    j = stretches_.erase(j);
                } else {
                    ++j;
                }
        }
        // Listed before the mutex is released, so inFlight still finds these tickets while they
        // are being made.
        for (const StretchJob& j : copies) stretching_.push_back(j.ticket);
        const bool firstRowOnly = id != 0 && firstRowOnly_.count(id) != 0;
        lock.unlock();
        DecodedImage image;
        std::vector<bool> made;
        // With an id the picture itself is wanted, so it is decoded whole. Copies alone are
        // streamed, with a full decoding as the fallback.
        if (id != 0 || !streamCopies(*png, copies, textureFormats_, made)) {
            image = decodePng(*png, textureFormats_, firstRowOnly);
            made.clear();
            for (const StretchJob& j : copies) made.push_back(stretchFrom(image, j, textureFormats_));
        }
        // Without an id nobody will take this picture; it served only its copies.
        if (id == 0 && image.surface) SDL_FreeSurface(image.surface);
        lock.lock();
        for (std::size_t i = 0; i < copies.size(); ++i) {
            // Stored under the same lock that ends stretching_, so a waiting finishStretch sees
            // the result as soon as the ticket leaves that list.
            stretched_[copies[i].ticket] = made[i];
            stretching_.erase(std::find(stretching_.begin(), stretching_.end(), copies[i].ticket));
        }
        if (id != 0) {
            decoding_ = 0;
            // drop was called during the decoding, and neither request nor take has asked for the
            // picture since.
            if (dropDecoding_) {
                dropDecoding_ = false;
                if (image.surface) SDL_FreeSurface(image.surface);
            } else {
                done_[id] = std::move(image);
            }
        }
        // Wakes take, finishStretch and cancelStretch, whose conditions may hold now.
        changed_.notify_all();
    }
}

}  // namespace engine::sdl
