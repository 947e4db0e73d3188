/*
 * Does the file work through POSIX calls and reports failures as errno values or as text made from
 * them. readRegularFile checks the kind of file before opening and again on the open descriptor,
 * since the path may change in between. replaceAtomically fills a temporary in the target's folder
 * and renames it over the target. It refuses a link at its path, so a caller who wants the file
 * behind a link replaced must first pass the path through followLinks.
 */
#include "platform/engine/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/engine/files_shared.h"

namespace engine::files {
namespace fs = std::filesystem;

namespace {

using shared::because;
using shared::randomSuffix;

constexpr int kMaxLinkHops = 40;  // the kernel's own limit

std::string folderOf(const std::string& path) {
    const std::string folder = fs::path(path).parent_path().string();
    // A bare name such as "save" has an empty parent, which no call accepts as a folder; "." is
    // the current one.
    return folder.empty() ? "." : folder;
}

// The rename itself must reach the disk too, or a power cut could bring back the old name.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The rename has already happened by now, so a folder that cannot be opened or synced is not
    // reported as a failure.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

int renameWithoutReplacing(const std::string& from, const std::string& to) {
#if defined(RENAME_NOREPLACE) && !defined(__EMSCRIPTEN__)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These two errors mean the flag is not supported here, so the ways below are tried; any
    // other, EEXIST included, is the final answer.
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // A second name, then the first one dropped: link() never replaces either.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    // A file system without hard links: look first (a race here only costs an older copy).
    struct stat info {};
    // lstat rather than stat, so a dangling link at `to` also counts as taken; rename would
    // replace it.
    if (::lstat(to.c_str(), &info) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string describeKind(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

Resolved followLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        // Stops at anything that is not a link, even at nothing: a dangling link gives its absent
        // target with error 0.
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return {current, 0};
        std::error_code ec;
        const fs::path target = fs::read_symlink(current, ec);
        if (ec) return {path, ec.value()};
        // A relative target counts from the link's own folder, not the current one: "/a/link"
        // holding "../b/x" gives "/a/../b/x", and the system resolves the "..".
        current = target.is_absolute() ? target.string() : (fs::path(current).parent_path() / target).string();
    }
    // Two links that point at each other end here after 40 hops. A chain of 39 links still
    // resolves; one of 40 does not, as its end is never looked at.
    return {path, ELOOP};
}

ReadResult readRegularFile(const std::string& path, std::size_t limit) {
    ReadResult result;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        result.error = errno;
        // ENOTDIR means that a parent in the path is not a folder, so nothing can exist at the
        // path: missing, not failed.
        result.status = (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::Missing : ReadStatus::Failed;
        return result;
    }
    result.mode = info.st_mode;
    if (!S_ISREG(info.st_mode)) {
        result.status = ReadStatus::NotRegular;
        return result;
    }
    // O_NONBLOCK: if a FIFO was swapped in since the look above, opening it must not wait.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // The status still has its initial value, Failed, here and after a read error, so only
        // errno is filled in.
        result.error = errno;
        return result;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        result.mode = opened.st_mode;
        result.status = ReadStatus::NotRegular;
        ::close(fd);
        return result;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            result.error = errno;
            ::close(fd);
            return result;
        }
        if (got == 0) break;
        result.bytes.append(buffer, static_cast<std::size_t>(got));
        // Counts the bytes really read instead of relying on st_size, since the file may grow
        // meanwhile. A file of exactly `limit` bytes passes; a larger one gives no partial
        // content.
        if (result.bytes.size() > limit) {
            result.bytes.clear();
            result.status = ReadStatus::TooLarge;
            ::close(fd);
            return result;
        }
    }
    ::close(fd);
    result.status = ReadStatus::Ok;
    return result;
}

bool writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // One write may take only part of the bytes: of 100 it may take 60, and the next round
        // then starts at byte 60.
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return false;
        // A count of zero sets no errno, so one is chosen for the caller; going on could repeat
        // the same write for ever.
        if (wrote == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

bool replaceAtomically(const std::string& path, std::string_view bytes, bool sync, std::string& error) {
    const std::string folder = folderOf(path);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) {
            error = "cannot make the folder " + folder + " (" + ec.message() + ")";
            return false;
        }
    }
    struct stat old {};
    // lstat sees a link as a link, so it is refused below. The rename would replace the link
    // itself, not the file it points at.
    const bool hadFile = ::lstat(path.c_str(), &old) == 0;
    if (hadFile && !S_ISREG(old.st_mode)) {
        error = path + " is " + describeKind(old.st_mode) + ", not a regular file, and is left alone";
        return false;
    }

    std::string temporary;
    int fd = -1;
    // Only a taken name leads to another try. With an old file the temporary starts as 0600, open
    // to its owner alone, until fchmod gives it the old mode; a new file gets 0644 less the umask.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryPrefix(path) + randomSuffix();
        // O_EXCL and O_NOFOLLOW: a name someone planted (a file or a link) is never opened, only skipped.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, hadFile ? 0600 : 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = because("cannot make a temporary file beside " + path, errno);
        return false;
    }
    // The old file's mode before any byte is written: a private file never shows in a wider one.
    if (hadFile && ::fchmod(fd, old.st_mode & 07777) != 0) {
        error = because("cannot give " + temporary + " the mode of " + path, errno);
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    // The bytes must reach the disk before the rename, or a power cut could leave the final name
    // on an incomplete file.
    const bool written = writeAll(fd, bytes) && (!sync || ::fsync(fd) == 0);
    // Saved at once, because the close below may overwrite errno; it has a meaning only when
    // `written` is false.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        error = because("cannot write " + temporary, written ? errno : writeError);
        ::unlink(temporary.c_str());
        return false;
    }
    // The temporary is in the same folder as the target, as rename cannot cross file systems.
    // Until this succeeds the old file is untouched, so each failure above only has to remove the
    // temporary.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = because("cannot replace " + path, errno);
        ::unlink(temporary.c_str());
        return false;
    }
    if (sync) syncFolder(folder);
    return true;
}

int modeOf(const std::string& path, mode_t& mode) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return errno;
    mode = info.st_mode;
    return 0;
}

int writeAccessError(const std::string& path) {
    struct stat info {};
    // Making a file in a folder takes search permission (X_OK) as well as write permission. When
    // stat fails, access is still asked, and its errno gives the reason.
    const int wanted = ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? W_OK | X_OK : W_OK;
    return ::access(path.c_str(), wanted) == 0 ? 0 : errno;
}

Identity identityOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    return {true, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

int folderAccessError(const std::string& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return errno;
    ::closedir(listing);
    // opendir shows that the names can be listed; opening the files by those names also takes
    // search permission.
    return ::access(folder.c_str(), X_OK) == 0 ? 0 : errno;
}

bool readStart(const std::string& path, std::size_t count, std::string& bytes) {
    // O_NONBLOCK lets the open of a FIFO return at once; the kind is checked afterwards, on the
    // descriptor itself.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    // Stays -1 unless a regular file is read, which leaves `bytes` empty and the result false.
    ssize_t got = -1;
    bytes.assign(count, '\0');
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        do got = ::pread(fd, bytes.data(), count, 0);
        while (got < 0 && errno == EINTR);
    }
    ::close(fd);
    // Cuts the buffer to what arrived: asking for 16 bytes of a 5-byte file gives 5 and true, and
    // an empty file gives none and true.
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return got >= 0;
}

void removeOwnFilesStartingWith(const std::string& prefix) {
    const fs::path start(prefix);
    const fs::path folder = start.parent_path().empty() ? fs::path(".") : start.parent_path();
    const std::string name = start.filename().string();
    std::error_code ec;
    // An error in opening the folder or in stepping on lands in `ec` and ends the loop quietly;
    // files not reached stay where they are.
    for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
        // With "save.tmp-" the file "save.tmp-Ab3" matches and "save" does not. The prefix must
        // not end in a slash: its last component would be empty and match every name.
        if (entry->path().filename().string().compare(0, name.size(), name) != 0) continue;
        struct stat info {};
        // lstat keeps a link with a matching name from being followed or removed, even when it
        // points at a regular file of this account.
        if (::lstat(entry->path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
            ::unlink(entry->path().c_str());
    }
}

int openForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

int openForWriting(const std::string& path) {
    // Unlike replaceAtomically, this follows a link at the path and empties the file at once, so
    // the old content is gone before the first write.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

long long readSome(int fd, char* into, std::size_t size) {
    ssize_t got;
    do got = ::read(fd, into, size);
    while (got < 0 && errno == EINTR);
    return got;
}

// Not repeated after an interruption: on Linux the number is already free by then and may belong
// to a file another thread has just opened.
bool closeFile(int fd) { return ::close(fd) == 0; }

}  // namespace engine::files
