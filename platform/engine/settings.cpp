#include "platform/engine/settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string_view>

#include "platform/engine/log.h"

namespace engine {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct Settings::Data {
    Json values = Json::object();
    std::set<std::string> reportedKeys;  // keys whose unreadable value was already logged
};

namespace {

Settings::AfterWrite& afterWrite() {
    static Settings::AfterWrite hook;
    return hook;
}

/// The store's content in raw file bytes, or nothing when they are not one JSON object.
std::optional<Json> parseObject(std::string_view bytes) {
    // The parser stops quietly at a NUL byte; a file holding one is not a settings file.
    if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
    Json parsed = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

std::string describe(const Json& value) {
    if (value.is_number_float()) return "a fractional number";
    if (value.is_number_integer()) return "an integer outside the int range (" + value.dump() + ")";
    return std::string("a value of type ") + value.type_name();
}

enum class ReadResult { Ok, Missing, Folder, Failed };

ReadResult readWholeFile(const std::string& path, std::string& bytes, int& error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error = errno;
        return (errno == ENOENT || errno == ENOTDIR) ? ReadResult::Missing : ReadResult::Failed;
    }
    if (S_ISDIR(info.st_mode)) return ReadResult::Folder;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return ReadResult::Failed;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errno;
            ::close(fd);
            return ReadResult::Failed;
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ReadResult::Ok;
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// The rename itself must reach the disk too, or a power cut could bring back the old name.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

/// Replaces the file with `bytes` so that, at any moment, it holds either the old or the
/// new content; `sync` also waits until both have reached the disk. On failure `error` says why.
bool replaceFileAtomically(const std::string& path, const std::string& bytes, bool sync, std::string& error) {
    const fs::path parent = fs::path(path).parent_path();
    std::error_code ec;
    if (!parent.empty() && !fs::is_directory(parent, ec)) {
        fs::create_directories(parent, ec);
        if (ec) {
            error = "cannot make the folder " + parent.string() + " (" + ec.message() + ")";
            return false;
        }
    }
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + temporary + " (" + std::strerror(errno) + ")";
        return false;
    }
    const bool written = writeAll(fd, bytes) && (!sync || ::fsync(fd) == 0);
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        error = "cannot write " + temporary + " (" + std::strerror(written ? errno : writeError) + ")";
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + " (" + std::strerror(errno) + ")";
        ::unlink(temporary.c_str());
        return false;
    }
    if (sync) syncFolder(parent);
    return true;
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
    return {};
}

}  // namespace

Settings::Settings(std::string path, bool syncToDisk)
    : data_(std::make_unique<Data>()), path_(std::move(path)), syncToDisk_(syncToDisk) {
    load();
}

Settings::~Settings() = default;

std::unique_ptr<Settings> Settings::fromBytes(const std::string& bytes) {
    auto store = std::make_unique<Settings>("");
    if (auto parsed = parseObject(bytes)) store->data_->values = std::move(*parsed);
    return store;
}

void Settings::load() {
    if (path_.empty()) return;
    std::string bytes;
    int error = 0;
    switch (readWholeFile(path_, bytes, error)) {
    case ReadResult::Missing:
        return;
    case ReadResult::Folder:
        writable_ = false;
        loggedWriteFailure_ = true;
        problem("settings: %s is a folder, not a file; values are kept in memory for this run", path_.c_str());
        return;
    case ReadResult::Failed:
        // Writing over a file we could not read might destroy what it holds.
        writable_ = false;
        loggedWriteFailure_ = true;
        problem("settings: cannot read %s (%s); values are kept in memory for this run", path_.c_str(),
                std::strerror(error));
        return;
    case ReadResult::Ok:
        break;
    }
    if (auto parsed = parseObject(bytes)) {
        data_->values = std::move(*parsed);
        return;
    }
    const std::string keptAside = path_ + ".corrupt";
    if (::rename(path_.c_str(), keptAside.c_str()) == 0) {
        problem("settings: %s is not a JSON object; kept it as %s and starting empty", path_.c_str(),
                keptAside.c_str());
    } else {
        writable_ = false;
        loggedWriteFailure_ = true;
        problem("settings: %s is not a JSON object and cannot be kept aside (%s); starting empty, values are "
                "kept in memory for this run",
                path_.c_str(), std::strerror(errno));
    }
}

void Settings::save() {
    if (path_.empty() || !writable_) return;
    std::string error;
    const std::string bytes = data_->values.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    if (replaceFileAtomically(path_, bytes, syncToDisk_, error)) {
        if (afterWrite()) afterWrite()(path_);
        return;
    }
    writable_ = false;
    if (!loggedWriteFailure_) {
        loggedWriteFailure_ = true;
        problem("settings: %s; values are kept in memory for this run", error.c_str());
    }
}

bool Settings::getBool(const std::string& key, bool fallback) const {
    const auto found = data_->values.find(key);
    if (found == data_->values.end()) return fallback;
    if (found->is_boolean()) return found->get<bool>();
    if (data_->reportedKeys.insert(key).second)
        problem("settings: \"%s\" holds %s, not a bool; read as absent", key.c_str(), describe(*found).c_str());
    return fallback;
}

int Settings::getInt(const std::string& key, int fallback) const {
    const auto found = data_->values.find(key);
    if (found == data_->values.end()) return fallback;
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
    Json& slot = data_->values[key];
    if (slot.is_boolean() && slot.get<bool>() == value) return;
    slot = value;
    save();
}

void Settings::setInt(const std::string& key, int value) {
    Json& slot = data_->values[key];
    if (slot.is_number_integer() && slot == Json(value)) return;
    slot = value;
    save();
}

void Settings::setAfterWrite(AfterWrite hook) { afterWrite() = std::move(hook); }

std::string Settings::defaultPath(const std::string& organisation, const std::string& game) {
    fs::path folder;
#if defined(__APPLE__)
    const std::string home = homeFolder();
    if (home.empty()) return {};
    folder = fs::path(home) / "Library" / "Application Support";
#else
    // The per-user data folder of the XDG base directories; a relative XDG_DATA_HOME is ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
        folder = data;
    } else {
        const std::string home = homeFolder();
        if (home.empty()) return {};
        folder = fs::path(home) / ".local" / "share";
    }
#endif
    if (!organisation.empty()) folder /= organisation;
    if (!game.empty()) folder /= game;
    return (folder / "settings.json").string();
}

}  // namespace engine
