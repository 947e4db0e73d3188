/*
 * Derives the player and outbox paths from the settings path, settles the player's identity, and
 * keeps the outbox bytes in a file or in memory. The identity is read, completed and written back
 * within one call, while outbox writes are posted to a SettingsWriter, whose failures surface on a
 * later write(). The constructor fixes the outbox's mode for good: a null writer_ means memory,
 * and both read() and write() branch on it.
 */
#include "app/board/board_files.h"

#include "platform/engine/files.h"

namespace board_client {

namespace {

/// Beside `settingsFile`: its name less ".json", then `suffix`.
std::string beside(const std::string& settingsFile, const char* suffix) {
    if (settingsFile.empty()) return "";
    std::string stem = settingsFile;
    const std::size_t slash = stem.find_last_of("/\\");  // Windows' separator too
    const std::size_t dot = stem.rfind(".json");
    // Cuts ".json" only at the very end, and not where it is the whole name after a slash:
    // "saves/settings.json" has its slash at 5 and its dot at 14, so it gives "saves/settings",
    // while "saves/.json" stays whole.
    if (dot != std::string::npos && dot + 5 == stem.size() && (slash == std::string::npos || dot > slash + 1))
        stem.resize(dot);
    return stem + suffix;
}

/// No file of ours comes near this; anything larger is not one.
constexpr std::size_t kMaxPlayerFileBytes = 4096;
constexpr std::size_t kMaxOutboxFileBytes = 32u << 20;

}  // namespace

std::string playerFileBeside(const std::string& settingsFile) { return beside(settingsFile, ".player.json"); }
std::string outboxFileBeside(const std::string& settingsFile) { return beside(settingsFile, ".outbox.json"); }

Identity loadIdentity(const std::string& path, const std::optional<std::string>& name, bool readOnly, bool sync,
                      const std::function<void(const std::string&)>& log) {
    std::optional<Identity> identity;
    std::string before;
    if (!path.empty()) {
        const auto read = engine::files::readRegularFile(path, kMaxPlayerFileBytes);
        if (read.status == engine::files::ReadStatus::Ok) {
            before = read.bytes;
            identity = parseIdentity(read.bytes);
        }
        // A missing file is an ordinary first run and stays silent; only one that is there but
        // gives no identity is logged.
        if (read.status != engine::files::ReadStatus::Missing && !identity)
            log("world board: the player file '" + path + "' is damaged; a new player key is made");
    }
    if (!identity) {
        const std::string key = newPlayerKey();
        identity = Identity{key, defaultName(key)};
    }
    if (name) identity->name = *name;
    const std::string bytes = formatIdentity(*identity);
    std::string error;
    // `before` stays empty when nothing was read, so a new identity differs from it and is
    // written, while an unchanged one leaves the file alone.
    if (!path.empty() && !readOnly && bytes != before && !engine::files::replaceAtomically(path, bytes, sync, error))
        log("world board: " + error + "; the player key is kept for this run only");
    return *identity;
}

FileOutbox::FileOutbox(std::string path, bool readOnly, bool sync) : path_(readOnly ? "" : std::move(path)) {
    if (path_.empty()) return;
    // The callback holds copies of the path and `sync`, not `this`, and reports success as an
    // empty string.
    writer_ = std::make_unique<engine::SettingsWriter>(
        [file = path_, sync](const std::string& bytes) {
            std::string error;
            return engine::files::replaceAtomically(file, bytes, sync, error) ? std::string() : error;
        },
        engine::SettingsWriter::kThreadsAvailable);
}

std::optional<std::string> FileOutbox::read() {
    if (!writer_) return memory_;
    const auto read = engine::files::readRegularFile(path_, kMaxOutboxFileBytes);
    if (read.status == engine::files::ReadStatus::Missing) return std::nullopt;
    // Anything else that is not a whole readable file reads as damaged.
    return read.status == engine::files::ReadStatus::Ok ? read.bytes : std::string();
}

bool FileOutbox::write(const std::string& bytes) {
    if (!writer_) {
        memory_ = bytes;
        return true;
    }
    // Posted whatever became of earlier writes, so a false result does not mean that these bytes
    // were dropped.
    writer_->post(bytes);
    return writer_->takeFailure().empty();
}

}  // namespace board_client
