/*
 * Keeps named bool and int values in one JSON object in memory and saves the whole object to a
 * single file. Constructing a store loads that file; content that cannot be used is set aside, and
 * a file that cannot be read turns saving off. Setters mark the store as changed, and a commit
 * hands the serialized object to a writer whose failures are collected later. After a failure the
 * store goes on working from memory alone. A separate lock object holds a lock file beside the
 * settings, so that one process at a time owns them.
 */
#include "platform/engine/settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string_view>

#include "platform/engine/files.h"
#include "platform/engine/log.h"
#include "platform/engine/settings_lock_system.h"

namespace engine {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct Settings::Data {
    // Stays a JSON object throughout: it is replaced only by what parseObject accepted, and the
    // lookups by key depend on that.
    Json values = Json::object();
    std::set<std::string> reportedKeys;  // keys whose unreadable value was already logged
};

namespace {

// A function-local static is built on first use, and the one hook serves all stores in the
// process.
Settings::AfterWrite& afterWrite() {
    static Settings::AfterWrite hook;
    return hook;
}

Settings::ReadCheck& readCheck() {
    static Settings::ReadCheck check;
    return check;
}

// 1 << 20 is 1048576 bytes; a file of exactly that size is still accepted by fromBytes.
constexpr std::size_t kMaxFileBytes = 1 << 20;  // a real settings file holds a few dozen bytes
constexpr int kMaxNesting = 16;                  // a real one is a single flat object

/// True when no array or object in `bytes` lies deeper than `limit`; strings are skipped.
bool nestingWithin(std::string_view bytes, int limit) {
    // With a limit of 16, sixteen nested '[' pass and the seventeenth fails. Stray closing
    // brackets can take the depth below zero; such bytes pass here and are left for the parser to
    // refuse.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            // The byte after a backslash is skipped, so an escaped quote does not end the string
            // and brackets later in it are not counted.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit) return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

/// The store's content in raw file bytes, or nothing when they are not one JSON object.
std::optional<Json> parseObject(std::string_view bytes) {
    // The parser stops quietly at a NUL byte; a file holding one is not a settings file.
    if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
    // With exceptions off, bad input comes back as a discarded value, which the next line turns
    // into nullopt.
    Json parsed = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

std::string describe(const Json& value) {
    if (value.is_number_float()) return "a fractional number";
    if (value.is_number_integer()) return "an integer outside the int range (" + value.dump() + ")";
    return std::string("a value of type ") + value.type_name();
}

}  // namespace

// Keeps both names: the path as given goes to the hooks, while reads and writes use the file the
// links lead to, so a save replaces the target and not the link. An empty path gives a store that
// lives in memory only.
SettingsFile SettingsFile::resolve(const std::string& path) {
    if (path.empty()) return {};
    const files::Resolved resolved = files::followLinks(path);
    return {path, resolved.path, resolved.error};
}

Settings::Settings(SettingsFile where, SettingsOptions options)
    : data_(std::make_unique<Data>()),
      path_(std::move(where.path)),
      file_(std::move(where.file)),
      options_(std::move(options)) {
    // Must come before load(), because setAsideCorrupt looks at writable_ to decide whether it may
    // move the file.
    if (where.readOnly) {
        writable_ = false;
        loggedWriteFailure_ = true;
    }
    load(where.linkError);
}

Settings::~Settings() { flush(); }

// The empty path makes load() return at once and keeps commit() from writing. Bytes that are
// refused give an empty store, not an error.
std::unique_ptr<Settings> Settings::fromBytes(const std::string& bytes) {
    auto store = std::make_unique<Settings>("");
    // The bounds load() checks on a file (its read is limited, its nesting looked at first).
    if (bytes.size() > kMaxFileBytes || !nestingWithin(bytes, kMaxNesting)) return store;
    if (auto parsed = parseObject(bytes)) store->data_->values = std::move(*parsed);
    return store;
}

void Settings::load(int linkError) {
    if (path_.empty()) return;
    // Asked before the file is looked at: a file that seems missing would otherwise count as a
    // fresh start, and the next save would replace the copy the check knows about.
    if (readCheck()) {
        if (const std::string why = readCheck()(path_); !why.empty()) {
            keepInMemory(why);
            return;
        }
    }
    if (linkError) {
        keepInMemory(path_ + " is a symbolic link that cannot be followed (" + std::strerror(linkError) + ")");
        return;
    }
    files::ReadResult read = files::readRegularFile(file_, kMaxFileBytes);
    switch (read.status) {
    // Saving stays as it was, so the first commit of a writable store creates the file.
    case files::ReadStatus::Missing:
        return;
    case files::ReadStatus::NotRegular:
        keepInMemory(file_ + " is " + files::describeKind(read.mode) + ", not a regular file, and is left alone");
        return;
    case files::ReadStatus::Failed:
        // Writing over a file we could not read might destroy what it holds.
        keepInMemory("cannot read " + file_ + " (" + std::strerror(read.error) + ")");
        return;
    case files::ReadStatus::TooLarge:
        setAsideCorrupt("is larger than any settings file (over " + std::to_string(kMaxFileBytes) + " bytes)");
        return;
    case files::ReadStatus::Ok:
        break;
    }
    if (!nestingWithin(read.bytes, kMaxNesting)) {
        setAsideCorrupt("is nested deeper than any settings file (over " + std::to_string(kMaxNesting) + " levels)");
        return;
    }
    if (auto parsed = parseObject(read.bytes)) {
        data_->values = std::move(*parsed);
        return;
    }
    setAsideCorrupt("is not a JSON object");
}

// Turns saving off for the life of the store; getters and setters go on as before. Marking the
// failure as logged keeps noteFailure from reporting a second time.
void Settings::keepInMemory(const std::string& why) {
    writable_ = false;
    loggedWriteFailure_ = true;
    problem("%s", ("settings: " + why + "; values are kept in memory for this run").c_str());
}

// Three outcomes: a read-only store leaves the file in place, a successful move frees the name for
// new saves, and a failed move turns saving off so that the old content is not overwritten.
void Settings::setAsideCorrupt(const std::string& what) {
    if (!writable_) {
        problem("%s", ("settings: " + file_ + " " + what + "; left as it is, starting empty").c_str());
        return;
    }
    int error = 0;
    const std::string keptAside = files::setAside(file_, ".corrupt", error);
    if (!keptAside.empty()) {
        const std::string line = "settings: " + file_ + " " + what + "; kept it as " + keptAside + " and starting empty";
        problem("%s", line.c_str());
        return;
    }
    keepInMemory(file_ + " " + what + " and cannot be kept aside (" + std::strerror(error) + "); starting empty");
}

// In the other saving modes the change waits for an explicit commit() or flush().
void Settings::changed() {
    uncommitted_ = true;
    if (options_.saving == SettingsSaving::AtOnce) commit();
}

// Posts the whole object, not just the change. A store without a path or with saving off only
// clears the flag. The writer is made on the first real save, so a store that is only read never
// has one.
void Settings::commit() {
    if (uncommitted_ && !path_.empty() && writable_) {
        if (!writer_) {
            // The writer's thread reads only what stays as it is while the store lives.
            auto write = [file = file_, path = path_, options = options_](const std::string& bytes) {
                std::string error;
                if (options.disk) error = options.disk(file, bytes, options.syncToDisk);
                else if (!files::replaceAtomically(file, bytes, options.syncToDisk, error)) return error;
                // Runs only after the file was written; an error text from the hook counts as a
                // failed save and turns saving off too.
                if (error.empty() && afterWrite()) error = afterWrite()(path);
                return error;
            };
            writer_ = std::make_unique<SettingsWriter>(std::move(write), options_.saving == SettingsSaving::Behind);
        }
        // The replace handler matters for keys that are not valid UTF-8: the default one would
        // throw here.
        writer_->post(data_->values.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
    }
    uncommitted_ = false;
    // May report a failure from an earlier post; flush() asks again once the writer has finished.
    if (writer_) noteFailure(writer_->takeFailure());
}

void Settings::flush() {
    commit();
    if (!writer_) return;
    writer_->flush();
    noteFailure(writer_->takeFailure());
}

void Settings::noteFailure(const std::string& why) {
    if (why.empty()) return;
    // Nothing turns saving back on, so one failure ends it for this store.
    writable_ = false;
    if (!loggedWriteFailure_) {
        loggedWriteFailure_ = true;
        problem("%s", ("settings: saving failed: " + why + "; values are kept in memory for this run").c_str());
    }
}

bool Settings::getBool(const std::string& key, bool fallback) const {
    const auto found = data_->values.find(key);
    if (found == data_->values.end()) return fallback;
    if (found->is_boolean()) return found->get<bool>();
    // insert().second is true only the first time, so a bad value read every frame is logged once
    // per key.
    if (data_->reportedKeys.insert(key).second)
        problem("settings: \"%s\" holds %s, not a bool; read as absent", key.c_str(), describe(*found).c_str());
    return fallback;
}

int Settings::getInt(const std::string& key, int fallback) const {
    const auto found = data_->values.find(key);
    if (found == data_->values.end()) return fallback;
    // The parser stores non-negative numbers as unsigned, while setInt stores signed ones, so both
    // kinds occur. Unsigned has to be tested first, as is_number_integer() is true for it as well:
    // 18446744073709551615 read as int64 would become -1 and pass the range check.
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        if (value <= static_cast<std::uint64_t>(INT_MAX)) return static_cast<int>(value);
    } else if (found->is_number_integer()) {
        const auto value = found->get<std::int64_t>();
        if (value >= INT_MIN && value <= INT_MAX) return static_cast<int>(value);
    }
    if (data_->reportedKeys.insert(key).second)
        problem("settings: \"%s\" holds %s, not an int; read as absent", key.c_str(), describe(*found).c_str());
    return fallback;
}

// True exactly when getBool or getInt would accept the value, but without logging. A stored
// 3000000000 counts as absent, just as getInt would return its fallback.
bool Settings::has(const std::string& key) const {
    const auto found = data_->values.find(key);
    if (found == data_->values.end()) return false;
    if (found->is_boolean()) return true;
    if (found->is_number_unsigned()) return found->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX);
    if (found->is_number_integer()) {
        const auto value = found->get<std::int64_t>();
        return value >= INT_MIN && value <= INT_MAX;
    }
    return false;
}

void Settings::setBool(const std::string& key, bool value) {
    // operator[] adds a null for an absent key. Null is not a boolean, so storing false for a new
    // key still counts as a change and is saved.
    Json& slot = data_->values[key];
    if (slot.is_boolean() && slot.get<bool>() == value) return;
    slot = value;
    changed();
}

void Settings::setInt(const std::string& key, int value) {
    Json& slot = data_->values[key];
    // The type test is needed because JSON numbers compare by value: a stored 5.0 equals 5, and
    // without the test it would stay a float that getInt refuses.
    if (slot.is_number_integer() && slot == Json(value)) return;
    slot = value;
    changed();
}

void Settings::setAfterWrite(AfterWrite hook) { afterWrite() = std::move(hook); }

// Has to be set before a store is constructed, since the constructor does the loading.
void Settings::setReadCheck(ReadCheck check) { readCheck() = std::move(check); }

SettingsLock::SettingsLock(const SettingsFile& settings) {
#ifdef __EMSCRIPTEN__
    // The page refuses a second tab itself; one tab is one process.
    (void)settings;
#else
    if (settings.path.empty() || settings.linkError) return;  // a store that never writes
    const std::string& file = settings.file;
    mode_t mode = 0;
    // Nothing is ever written over a FIFO, a device or a folder: no lock file beside one either.
    if (files::modeOf(file, mode) == 0 && !S_ISREG(mode)) return;
    lockPath_ = file + ".lock";
    const fs::path folder = files::pathOf(file).parent_path();
    std::error_code made;
    // An error here is not acted on yet; it only selects the message if opening the lock file
    // fails below.
    if (!folder.empty() && !fs::is_directory(folder, made)) fs::create_directories(folder, made);
    const std::string folderName = folder.empty() ? std::string(".") : files::textOf(folder);

    bool existed = false;
    fd_ = settings_lock::openLockFile(lockPath_, existed);
    // Saved at once, because later calls may change errno.
    const int openError = errno;
    if (fd_ < 0 && !existed) {
        // No file can be made in the folder, so the store could never save there either.
        state_ = State::Unwritable;
        problem_ = made ? "the folder '" + folderName + "' cannot be made (" + made.message() + ")"
                        : "the folder '" + folderName + "' cannot be written (" + std::strerror(openError) + ")";
        return;
    }
    if (fd_ < 0) {
        state_ = State::Refused;
        problem_ = openError == ENOTSUP ? "the lock file '" + lockPath_ + "' is " + settings_lock::describe(lockPath_) +
                                              ", not a regular file"
                                        : "the lock file '" + lockPath_ + "' cannot be opened (" +
                                              std::strerror(openError) + ")";
        return;
    }
    const int lockError = settings_lock::lockAlone(fd_);
    if (lockError == 0) {
        // The descriptor stays open while this object lives, and the lock with it.
        state_ = State::Held;
        // Temporaries left beside the file by a copy killed mid-write: only the lock's
        // holder may remove them, as no other copy is writing one now.
        files::removeOwnFilesStartingWith(files::temporaryPrefix(file));
        return;
    }
    // EWOULDBLOCK means that another holder has the lock, which is an expected state and gets no
    // problem text.
    state_ = lockError == EWOULDBLOCK ? State::HeldElsewhere : State::Refused;
    if (state_ == State::Refused)
        problem_ = "the lock file '" + lockPath_ + "' cannot be locked (" + std::strerror(lockError) + ")";
    files::closeFile(fd_);
    // Keeps the destructor from closing a descriptor number that may since belong to another file.
    fd_ = -1;
#endif
}

SettingsLock::SettingsLock(const std::string& settingsPath) : SettingsLock(SettingsFile::resolve(settingsPath)) {}

SettingsLock::~SettingsLock() {
    // Closing lets the lock go; the lock file itself stays on disk.
    if (fd_ >= 0) files::closeFile(fd_);
}

}  // namespace engine
