/*
 * The system-independent half of the file handling: path text conversion, the search for a free
 * name, and a writer that buffers text over a numbered descriptor. OutputFile gathers text in
 * pending_ and passes it to writeAll at a flush, a close or its destruction, so text appended
 * since then is not in the file yet. The first failure stays in failure_ until the next open, and
 * writeWholeFile takes its result from there.
 */
#include "platform/engine/files.h"

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/engine/files_shared.h"
#include "platform/engine/process.h"

// What is the same on every system; files_posix.cpp and files_windows.cpp hold the rest.
namespace engine::files {
namespace {

constexpr int kMaxAsideNames = 1000;

}  // namespace

std::filesystem::path pathOf(const std::string& utf8) { return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())); }

std::string textOf(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string temporaryPrefix(const std::string& path) { return path + ".tmp-"; }

std::string setAside(const std::string& path, const std::string& suffix, int& error) {
    // For "a" and ".old" the names tried are "a.old", "a.old.2" and so on up to "a.old.1000".
    for (int n = 1; n <= kMaxAsideNames; ++n) {
        const std::string name = path + suffix + (n == 1 ? "" : "." + std::to_string(n));
        error = renameWithoutReplacing(path, name);
        if (error == 0) return name;
        // Only a taken name is worth another try; any other error ends the search and reaches the
        // caller through `error`.
        if (error != EEXIST) return {};
    }
    error = EEXIST;
    return {};
}

bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
    OutputFile file;
    if (file.open(path)) {
        file.append(bytes);
        file.close();
    }
    // A failed open leaves its reason here too, so this one check covers open, write and close.
    error = file.failure();
    return error.empty();
}

OutputFile::~OutputFile() { close(); }

bool OutputFile::open(const std::string& path) {
    close();
    path_ = path;
    failure_.clear();
    fd_ = openForWriting(path);
    if (fd_ < 0) {
        failure_ = "cannot open '" + path + "' for writing (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

void OutputFile::fail(int error) {
    if (failure_.empty()) failure_ = "cannot write '" + path_ + "' (" + std::strerror(error) + ")";
}

void OutputFile::flush() {
    if (fd_ < 0 || pending_.empty()) return;
    // After a failure nothing more is written, yet the text is still cleared below, so pending_
    // cannot grow without end.
    if (failure_.empty() && !writeAll(fd_, pending_)) fail(errno);
    pending_.clear();
}

bool OutputFile::close() {
    if (fd_ < 0) return failure_.empty();
    flush();
    // A close can report a write the system had put off, so it counts as a failed write.
    if (!closeFile(fd_)) fail(errno);
    fd_ = -1;
    return failure_.empty();
}

namespace shared {

std::string randomSuffix() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(process::id()));
    // sizeof counts the closing zero byte and the range includes both ends: 63 - 2 = 61, the index
    // of the last of 62 characters.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix(8, ' ');
    for (char& c : suffix) c = kLetters[pick(random)];
    return suffix;
}

std::string because(const std::string& what, int error) { return what + " (" + std::strerror(error) + ")"; }

}  // namespace shared
}  // namespace engine::files
