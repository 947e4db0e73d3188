#pragma once
// Writes a file's newest content without making its caller wait for the disk: the caller
// hands over a whole snapshot, a writer thread of its own writes it, and a snapshot
// handed over while a write is under way replaces any other still waiting, so only the
// newest is ever written next. Handing over takes a lock held only to swap two strings,
// never across a write. The first write that fails stops the writer (nothing later is
// tried) and is kept until the caller asks for it. Going, it writes what was handed over
// last, then joins its thread. A build without threads (the browser's) writes each
// snapshot at once, on the caller's thread.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace engine {

class SettingsWriter {
public:
    /// Writes `bytes` as the file's whole content; returns why it could not, or empty.
    /// Called on the writer's thread (on the caller's without threads), one call at a time.
    using Write = std::function<std::string(const std::string& bytes)>;

    /// `threaded` false writes on the caller's thread, in post(). Builds without threads
    /// always do.
    SettingsWriter(Write write, bool threaded);
    ~SettingsWriter();
    SettingsWriter(const SettingsWriter&) = delete;
    SettingsWriter& operator=(const SettingsWriter&) = delete;

    /// Hands over the newest content. Threaded, it returns without waiting for any write.
    void post(std::string bytes);
    /// Returns once everything handed over has been written, or the writer has failed.
    void flush();
    /// Why the first failed write failed, the first time it is asked after it failed;
    /// empty otherwise.
    std::string takeFailure();

    /// Whether this build can write on a thread of its own.
    static constexpr bool kThreadsAvailable =
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
        false;
#else
        true;
#endif

private:
    void writeOne(std::unique_lock<std::mutex>& lock);
    void run();

    Write write_;
    bool threaded_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::string> pending_;  // the newest snapshot not yet taken for writing
    bool writing_ = false;                // a snapshot is being written now
    bool failed_ = false;
    bool failureTaken_ = false;
    bool stopping_ = false;
    std::string failure_;
    std::thread thread_;  // last: it starts once everything above is in place
};

}  // namespace engine
