#include "platform/engine/sdl/sdl_pixel_memory.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#define VANTRELL_PIXEL_PAGES 1
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>
#endif

namespace engine::sdl::pixel_memory {

namespace {
thread_local int scopes = 0;  // PixelBlocks alive on this thread
}  // namespace

PixelBlocks::PixelBlocks() { ++scopes; }
PixelBlocks::~PixelBlocks() { --scopes; }

#if VANTRELL_PIXEL_PAGES

namespace {

using Clock = std::chrono::steady_clock;

/// From this size on a picture's block gets pages of its own, as the C library's own blocks
/// do (engine::process::returnFreedMemory).
constexpr std::size_t kLargeBlock = std::size_t(128) << 10;
/// What SDL asks for beyond a picture's pixels (its aligned allocation's header and padding).
constexpr std::size_t kSlack = 512;
/// Pages made ahead and not taken yet, at most: a scene's few largest pictures.
constexpr std::size_t kMostAhead = std::size_t(64) << 20;
/// Pages made ahead that nobody asked for go back after this long (a quarter of a second of
/// frames: the frame loop takes them in the frame after they are made).
constexpr auto kAheadLife = std::chrono::milliseconds(250);

std::size_t pageSize() {
    static const std::size_t size = std::size_t(::sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t pagesFor(std::size_t bytes) { return (bytes + pageSize() - 1) / pageSize() * pageSize(); }

bool pageAligned(const void* block) { return reinterpret_cast<std::uintptr_t>(block) % pageSize() == 0; }

/// Pages of `length` bytes, each made now when `resident`: written one at a time, so that
/// the frame loop's own mapping and unmapping never waits long behind the making (as it
/// would behind MAP_POPULATE, which holds the process's memory map throughout).
void* mapPages(std::size_t length, bool resident) {
    void* block = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    if (resident)
        for (std::size_t at = 0; at < length; at += pageSize()) static_cast<volatile char*>(block)[at] = 0;
    return block;
}

/// Gives pages back a piece at a time before the mapping goes, so that the frame loop's own
/// mapping and unmapping (which waits for the whole of one unmapping) never waits long.
void unmapPages(void* block, std::size_t length) {
    constexpr std::size_t kPiece = std::size_t(256) << 10;
    auto* bytes = static_cast<char*>(block);
    for (std::size_t at = 0; at < length; at += kPiece) ::madvise(bytes + at, std::min(kPiece, length - at), MADV_DONTNEED);
    ::munmap(block, length);
}

class Pages {
public:
    void* allocate(std::size_t bytes) {
        if (bytes < kLargeBlock || scopes == 0) return std::malloc(bytes);
        const std::size_t length = pagesFor(bytes);
        if (std::this_thread::get_id() == frameLoop_) {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto it = ready_.begin(); it != ready_.end(); ++it) {
                if (bytes < it->expected || bytes > it->expected + kSlack) continue;
                void* block = it->block;
                aheadBytes_ -= it->length;
                blocks_.emplace(block, it->length);
                ready_.erase(it);
                return block;
            }
        }
        void* block = mapPages(length, false);
        if (!block) return nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        blocks_.emplace(block, length);
        if (std::this_thread::get_id() == frameLoop_) forget(bytes);
        return block;
    }

    void* allocateZeroed(std::size_t count, std::size_t size) {
        if (size != 0 && count > SIZE_MAX / size) return nullptr;
        const std::size_t bytes = count * size;
        if (bytes < kLargeBlock || scopes == 0) return std::calloc(count, size);
        return allocate(bytes);  // fresh pages, and pages made ahead, read as zeros
    }

    void* reallocate(void* block, std::size_t bytes) {
        if (!block) return allocate(bytes);
        const std::size_t length = lengthOf(block);
        if (length == 0) return std::realloc(block, bytes);
        if (bytes <= length && bytes > length / 2) return block;
        void* moved = allocate(bytes);
        if (!moved) return nullptr;
        std::memcpy(moved, block, bytes < length ? bytes : length);
        release(block);
        return moved;
    }

    void release(void* block) {
        if (!block) return;
        // Only a whole page's start can be one of these blocks.
        if (!pageAligned(block)) return std::free(block);
        std::unique_lock<std::mutex> lock(mutex_);
        const auto found = blocks_.find(block);
        if (found == blocks_.end()) {
            lock.unlock();
            std::free(block);
            return;
        }
        toUnmap_.push_back({found->first, found->second});
        blocks_.erase(found);
        wake();
    }

    void expect(std::size_t bytes) {
        if (bytes + kSlack < kLargeBlock) return;
        const std::size_t length = pagesFor(bytes + kSlack);
        std::lock_guard<std::mutex> lock(mutex_);
        if (aheadBytes_ + length > kMostAhead) return;
        aheadBytes_ += length;
        toMake_.push_back({bytes, length});
        wake();
    }

    bool expecting(std::size_t bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto same = [&](const Ahead& a) { return a.expected == bytes; };
        if (std::any_of(ready_.begin(), ready_.end(), same)) return false;
        return (busy_ && making_.expected == bytes) || std::any_of(toMake_.begin(), toMake_.end(), same);
    }

    void settle() {
        std::unique_lock<std::mutex> lock(mutex_);
        settled_.wait(lock, [&] { return toMake_.empty() && toUnmap_.empty() && !busy_; });
    }

    std::size_t readyBytes() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t bytes = 0;
        for (const Ahead& a : ready_) bytes += a.length;
        return bytes;
    }

    void setFrameLoop() { frameLoop_ = std::this_thread::get_id(); }

private:
    struct Ahead {
        std::size_t expected = 0;  // the bytes the frame loop will ask for
        std::size_t length = 0;    // its pages
        void* block = nullptr;
        Clock::time_point made{};
    };

    /// With the lock held: the frame loop made a block of `bytes` before the pages expected
    /// for it were made; they are not made, or go back once made.
    void forget(std::size_t bytes) {
        const auto same = [&](const Ahead& a) { return bytes >= a.expected && bytes <= a.expected + kSlack; };
        if (const auto waiting = std::find_if(toMake_.begin(), toMake_.end(), same); waiting != toMake_.end()) {
            aheadBytes_ -= waiting->length;
            toMake_.erase(waiting);
        } else if (busy_ && making_.length != 0 && same(making_)) {
            forgetMaking_ = true;
        }
    }

    std::size_t lengthOf(void* block) {
        if (!pageAligned(block)) return 0;
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = blocks_.find(block);
        return found == blocks_.end() ? 0 : found->second;
    }

    /// With the lock held: the worker has something to do (it is started the first time).
    void wake() {
        if (!started_) {
            started_ = true;
            // It lives as long as the process: SDL may free pictures during its own shutdown.
            std::thread([this] { work(); }).detach();
        }
        changed_.notify_one();
    }

    void work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            const Clock::time_point now = Clock::now();
            for (auto it = ready_.begin(); it != ready_.end();) {
                if (now - it->made < kAheadLife) {
                    ++it;
                    continue;
                }
                aheadBytes_ -= it->length;
                toUnmap_.push_back({it->block, it->length});
                it = ready_.erase(it);
            }
            if (!toUnmap_.empty()) {
                const auto [block, length] = toUnmap_.front();
                toUnmap_.pop_front();
                busy_ = true;
                lock.unlock();
                unmapPages(block, length);
                lock.lock();
                busy_ = false;
            } else if (!toMake_.empty()) {
                Ahead ahead = toMake_.front();
                toMake_.pop_front();
                busy_ = true;
                making_ = ahead;
                lock.unlock();
                ahead.block = mapPages(ahead.length, true);
                ahead.made = Clock::now();
                lock.lock();
                busy_ = false;
                making_ = {};
                if (ahead.block && !forgetMaking_) {
                    ready_.push_back(ahead);
                } else {
                    aheadBytes_ -= ahead.length;
                    if (ahead.block) toUnmap_.push_back({ahead.block, ahead.length});
                }
                forgetMaking_ = false;
            } else {
                settled_.notify_all();
                if (ready_.empty())
                    changed_.wait(lock);
                else
                    changed_.wait_for(lock, kAheadLife);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_, settled_;
    std::unordered_map<void*, std::size_t> blocks_;       // this module's, with their lengths
    std::vector<Ahead> ready_;                            // made ahead, not asked for yet
    std::deque<Ahead> toMake_;                            // expected, to be made
    std::deque<std::pair<void*, std::size_t>> toUnmap_;  // freed, to be given back
    std::size_t aheadBytes_ = 0;                          // of ready_ and toMake_
    bool busy_ = false;                                   // the worker makes or gives back pages now
    Ahead making_;                                        // what it makes, while busy_
    bool forgetMaking_ = false;                           // and it goes back once made
    bool started_ = false;
    std::thread::id frameLoop_;
};

/// Never destroyed: SDL may free pictures after the program's statics are gone.
Pages& pages() {
    static Pages* the = new Pages;
    return *the;
}

bool installed = false;

}  // namespace

bool install() {
    if (installed) return true;
    Pages& p = pages();
    const int set = SDL_SetMemoryFunctions([](std::size_t bytes) { return pages().allocate(bytes); },
                                           [](std::size_t count, std::size_t size) { return pages().allocateZeroed(count, size); },
                                           [](void* block, std::size_t bytes) { return pages().reallocate(block, bytes); },
                                           [](void* block) { pages().release(block); });
    if (set != 0) return false;
    p.setFrameLoop();
    installed = true;
    return true;
}

void expect(std::size_t bytes) {
    if (installed) pages().expect(bytes);
}

bool expecting(std::size_t bytes) { return installed && pages().expecting(bytes); }

void* allocate(std::size_t bytes) { return pages().allocate(bytes); }
void release(void* block) { pages().release(block); }
void settle() { pages().settle(); }
std::size_t aheadBytes() { return pages().readyBytes(); }

#else

bool install() { return false; }
void expect(std::size_t) {}
bool expecting(std::size_t) { return false; }
void* allocate(std::size_t bytes) { return std::malloc(bytes); }
void release(void* block) { std::free(block); }
void settle() {}
std::size_t aheadBytes() { return 0; }

#endif

}  // namespace engine::sdl::pixel_memory
