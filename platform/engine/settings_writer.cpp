#include "platform/engine/settings_writer.h"

#include <utility>

namespace engine {

SettingsWriter::SettingsWriter(Write write, bool threaded)
    : write_(std::move(write)), threaded_(threaded && kThreadsAvailable) {
    if (threaded_) thread_ = std::thread([this] { run(); });
}

SettingsWriter::~SettingsWriter() {
    if (!threaded_) return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();  // the thread writes what is still waiting before it ends
}

void SettingsWriter::post(std::string bytes) {
    std::unique_lock lock(mutex_);
    if (failed_) return;
    pending_ = std::move(bytes);  // an older snapshot still waiting is never written now
    if (!threaded_) {
        writeOne(lock);
        return;
    }
    lock.unlock();
    changed_.notify_all();
}

void SettingsWriter::flush() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failed_ || (!pending_ && !writing_); });
}

std::string SettingsWriter::takeFailure() {
    const std::lock_guard lock(mutex_);
    if (!failed_ || failureTaken_) return {};
    failureTaken_ = true;
    return failure_;
}

// Called with the lock held and a snapshot pending; the lock is let go during the write.
void SettingsWriter::writeOne(std::unique_lock<std::mutex>& lock) {
    std::string bytes = std::move(*pending_);
    pending_.reset();
    writing_ = true;
    lock.unlock();
    std::string why = write_(bytes);
    lock.lock();
    writing_ = false;
    if (!why.empty()) {
        failed_ = true;
        failure_ = std::move(why);
        pending_.reset();
    }
}

void SettingsWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return pending_ || stopping_; });
        if (pending_) {  // none waits once the writer has failed
            writeOne(lock);
            changed_.notify_all();  // for flush()
            continue;
        }
        if (stopping_) return;
    }
}

}  // namespace engine
