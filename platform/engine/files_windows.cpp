/*
 * Does the game's file work on Windows through Win32 handles and, for streamed reading and
 * writing, through C runtime descriptors. inspect() opens a path without asking for access and
 * turns what it finds into a POSIX-style mode and an identity; the mode, access and identity
 * queries and replaceAtomically() build on it. System failures become errno values through
 * lastError(), which has to run before another call changes the system's code. replaceAtomically()
 * fills a temporary file, closes it and only then moves it over the target, so a failed write
 * leaves the old file as it was.
 */
#include "platform/engine/files.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include "platform/engine/files_shared.h"
#include "platform/engine/windows_support.h"

// Every path goes to the wide calls as UTF-16 made from the game's UTF-8; every file is
// opened in binary.
namespace engine::files {
namespace fs = std::filesystem;
using windows_support::lastError;
using windows_support::wide;

namespace {

using shared::because;
using shared::randomSuffix;

// What a reparse point (a symbolic link, a junction) is when it is looked at itself;
// the value POSIX gives a symbolic link.
constexpr mode_t kLinkMode = 0xA000;

// Lets other processes read, write, rename or delete the file while it is open here. Without the
// write share, opening would fail on a file that another program holds open for writing.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

/// A handle closed when it goes.
class Handle {
public:
    // Takes over the handle: from here on this object closes it.
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (valid()) ::CloseHandle(handle_);
    }
    // A copy would close the same handle twice.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, some other calls as null; neither may
    // reach CloseHandle.
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }
    /// Closes now; false with errno set when the system reports a failure.
    bool close() {
        const bool closed = ::CloseHandle(handle_) != 0;
        // Forgotten even when closing failed, so the destructor does not close it again.
        handle_ = INVALID_HANDLE_VALUE;
        if (!closed) lastError();
        return closed;
    }

private:
    HANDLE handle_;
};

/// What is at a path: its kind as a POSIX mode and the file's identity on its volume.
struct Info {
    // Stays 0 when the kind could not be told; no test for a kind matches that.
    mode_t mode = 0;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

/// The kind of an open handle as a POSIX mode.
mode_t modeOfHandle(HANDLE handle, BY_HANDLE_FILE_INFORMATION* details, bool followed) {
    // Only disk files go on to the attributes below. For a device or a pipe `details` is left as
    // the caller set it, which in inspect() means volume and index 0.
    switch (::GetFileType(handle)) {
        case FILE_TYPE_CHAR: return S_IFCHR;
        case FILE_TYPE_PIPE: return S_IFIFO;
        case FILE_TYPE_DISK: break;
        default: return 0;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return 0;
    if (details) *details = info;
    // Only a handle opened on the link itself may be called a link. The value carries no access
    // bits, so describeKind() can compare the whole mode with it.
    if (!followed && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return kLinkMode;
    // The write bit comes from the read-only attribute alone; access lists are not consulted.
    const mode_t access = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? S_IREAD : S_IREAD | S_IWRITE;
    return ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? S_IFDIR : S_IFREG) | access;
}

/// What is at `path`, its links followed or not; nothing with errno set when nothing can be seen there.
std::optional<Info> inspect(const std::string& path, bool follow) {
    // No access asked for: only the file's attributes are read, and nobody's use is in the way.
    const Handle handle(::CreateFileW(wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                                      nullptr));
    // An invalid handle is never closed, so nothing disturbs the errno set here before the caller
    // reads it.
    if (!handle.valid()) {
        lastError();
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION details{};
    Info info;
    info.mode = modeOfHandle(handle.get(), &details, follow);
    info.volume = details.dwVolumeSerialNumber;
    // The halves join into one 64-bit number: high 1 and low 5 give 4294967296 + 5 = 4294967301.
    // The widening comes before the shift, as a 32-bit value cannot be shifted by 32.
    info.index = std::uint64_t(details.nFileIndexHigh) << 32 | details.nFileIndexLow;
    return info;
}

// A bare name such as "save.dat" has no parent and gives ".", so callers always have a folder to
// test or create; "a/save.dat" gives "a".
std::string folderOf(const std::string& path) {
    const std::string folder = textOf(pathOf(path).parent_path());
    return folder.empty() ? "." : folder;
}

bool writeAllTo(HANDLE handle, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile counts in 32 bits, so a piece is at most 1 GiB: 2.5 GiB goes out as 1, 1 and
        // 0.5. Empty input makes no call and succeeds.
        const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD wrote = 0;
        if (!::WriteFile(handle, bytes.data() + done, chunk, &wrote, nullptr)) {
            lastError();
            return false;
        }
        // A success that wrote nothing would repeat this loop forever, so it is reported as a full
        // disk.
        if (wrote == 0) {
            errno = ENOSPC;
            return false;
        }
        done += wrote;
    }
    return true;
}

}  // namespace

int renameWithoutReplacing(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING a name that is taken is never replaced.
    if (::MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
    // A taken name ends here too. Copying is not allowed by the flags either, so moving a file to
    // another volume fails rather than becoming a copy.
    return lastError();
}

std::string describeKind(mode_t mode) {
    if (mode == kLinkMode) return "a symbolic link";
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a device";
    return "not a regular file";
}

// The last component's links followed to their end, as the system resolves them.
Resolved followLinks(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
    // A path that is no link, or where nothing can be seen, comes back unchanged with error 0, so
    // a file yet to be made resolves to its own name.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return {path, 0};
    const Handle handle(::CreateFileW(wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    // The open follows the link, so one whose target is gone fails here and returns the path with
    // an error.
    if (!handle.valid()) return {path, lastError()};
    std::wstring target(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(handle.get(), target.data(), DWORD(target.size()), 0);
    // On success the length leaves out the ending null and is below the buffer's size. When the
    // buffer is too small it is the size needed with the null, so one retry at that size is enough
    // unless the path changes meanwhile.
    if (length >= target.size()) {
        target.resize(length);
        length = ::GetFinalPathNameByHandleW(handle.get(), target.data(), DWORD(target.size()), 0);
    }
    if (length == 0 || length >= target.size()) return {path, lastError()};
    // The UNC form is tested first because it also begins with the shorter prefix:
    // "\\?\UNC\server\share" loses 8 characters and regains two backslashes, giving
    // "\\server\share".
    target.resize(length);
    // "\\?\C:\..." names the same file as "C:\...", which every call takes.
    if (target.rfind(L"\\\\?\\UNC\\", 0) == 0)
        target = L"\\\\" + target.substr(8);
    else if (target.rfind(L"\\\\?\\", 0) == 0)
        target = target.substr(4);
    return {windows_support::utf8(target), 0};
}

ReadResult readRegularFile(const std::string& path, std::size_t limit) {
    ReadResult result;
    const Handle handle(::CreateFileW(wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid()) {
        // The code is read before anything else can replace it. Missing is kept apart from Failed
        // so that a caller can tell an absent file from one it cannot open.
        const DWORD code = ::GetLastError();
        result.error = windows_support::errnoOf(code);
        result.status = result.error == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
        return result;
    }
    // The kind is asked of the open handle, not of the path, so the file checked is the file read.
    // Folders get this far because backup semantics lets them be opened, and pipes are turned away
    // before a read could wait on them.
    result.mode = modeOfHandle(handle.get(), nullptr, true);
    if (!S_ISREG(result.mode)) {
        result.status = ReadStatus::NotRegular;
        return result;
    }
    char buffer[16384];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(handle.get(), buffer, sizeof buffer, &got, nullptr)) {
            result.error = lastError();
            result.bytes.clear();
            return result;
        }
        if (got == 0) break;
        result.bytes.append(buffer, got);
        // Checked after each piece, so at most one buffer beyond the limit is held. With a limit
        // of 16384, a file of 16384 bytes passes, while one of 16385 is refused at the second read
        // and its bytes dropped.
        if (result.bytes.size() > limit) {
            result.bytes.clear();
            result.status = ReadStatus::TooLarge;
            return result;
        }
    }
    result.status = ReadStatus::Ok;
    return result;
}

int modeOf(const std::string& path, mode_t& mode) {
    const std::optional<Info> info = inspect(path, true);
    // `mode` keeps its old value on failure.
    if (!info) return errno;
    mode = info->mode;
    return 0;
}

int writeAccessError(const std::string& path) {
    const std::optional<Info> info = inspect(path, true);
    if (!info) return errno;
    // For anything but a folder the read-only attribute decides, without opening the file for
    // writing.
    if (!S_ISDIR(info->mode)) return (info->mode & S_IWRITE) ? 0 : EACCES;
    // A folder's own attributes do not say whether files can be made in it: make one that
    // goes when it is closed.
    const fs::path probe = pathOf(path) / pathOf(".write-check-" + randomSuffix());
    // CREATE_NEW never touches an existing file, and the system deletes the probe when `handle`
    // goes at the return.
    const Handle handle(::CreateFileW(probe.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                                      nullptr));
    return handle.valid() ? 0 : lastError();
}

Identity identityOf(const std::string& path) {
    const std::optional<Info> info = inspect(path, true);
    if (!info) return {};
    // Links are followed, so two paths that lead to one file give the same volume and index.
    return {true, info->volume, info->index};
}

int folderAccessError(const std::string& folder) {
    WIN32_FIND_DATAW found{};
    // Listing is tried for real, since attributes do not tell whether this account may read the
    // folder.
    const HANDLE listing = ::FindFirstFileW(wide(textOf(pathOf(folder) / "*")).c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) return lastError();
    ::FindClose(listing);
    return 0;
}

bool readStart(const std::string& path, std::size_t count, std::string& bytes) {
    bytes.clear();
    const Handle handle(::CreateFileW(wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid() || !S_ISREG(modeOfHandle(handle.get(), nullptr, true))) return false;
    bytes.assign(count, '\0');
    std::size_t done = 0;
    while (done < count) {
        DWORD got = 0;
        if (!::ReadFile(handle.get(), bytes.data() + done, DWORD(count - done), &got, nullptr)) {
            bytes.clear();
            return false;
        }
        // The file ended early: asked for 8 bytes of a 5-byte file, the first read gives 5, the
        // next 0, and `bytes` shrinks to 5. That still counts as success.
        if (got == 0) break;
        done += got;
    }
    bytes.resize(done);
    return true;
}

// The folder is the account's own (beside the settings in %APPDATA%), so its files are too.
void removeOwnFilesStartingWith(const std::string& prefix) {
    const fs::path start = pathOf(prefix);
    // A prefix without a folder is looked for in the current one.
    const fs::path folder = start.parent_path().empty() ? fs::path(".") : start.parent_path();
    WIN32_FIND_DATAW found{};
    const HANDLE listing = ::FindFirstFileW((folder / (start.filename().wstring() + L"*")).wstring().c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) return;
    do {
        // Folders and links are passed over; `continue` jumps to the loop's condition, so the
        // listing still moves on. A file that cannot be deleted is left without a report.
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        ::DeleteFileW((folder / found.cFileName).wstring().c_str());
    } while (::FindNextFileW(listing, &found));
    ::FindClose(listing);
}

int openForReading(const std::string& path) {
    // Gives -1 with errno set on failure. _O_NOINHERIT keeps the descriptor out of child
    // processes, which would otherwise hold the file open.
    return ::_wopen(wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int openForWriting(const std::string& path) {
    // An existing file is emptied at once, so a later failure loses its old content;
    // replaceAtomically() is the way that keeps it.
    return ::_wopen(wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}

long long readSome(int fd, char* into, std::size_t size) {
    // May return fewer bytes than asked for; 0 is the end of the file and -1 an error. _read takes
    // no count above INT_MAX.
    return ::_read(fd, into, unsigned(std::min<std::size_t>(size, INT_MAX)));
}

bool writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const int wrote = ::_write(fd, bytes.data() + done, unsigned(std::min<std::size_t>(bytes.size() - done, INT_MAX)));
        if (wrote < 0) return false;
        // As in writeAllTo(), no progress is treated as a full disk so that the loop ends.
        if (wrote == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

bool closeFile(int fd) { return ::_close(fd) == 0; }

bool replaceAtomically(const std::string& path, std::string_view bytes, bool sync, std::string& error) {
    const std::string folder = folderOf(path);
    std::error_code ec;
    if (!fs::is_directory(pathOf(folder), ec)) {
        fs::create_directories(pathOf(folder), ec);
        if (ec) {
            error = "cannot make the folder " + folder + " (" + ec.message() + ")";
            return false;
        }
    }
    // Links are not followed here: moving a file over a link would replace the link and not its
    // target. A path with nothing at it goes on.
    if (const std::optional<Info> old = inspect(path, false); old && !S_ISREG(old->mode)) {
        error = path + " is " + describeKind(old->mode) + ", not a regular file, and is left alone";
        return false;
    }

    std::string temporary;
    HANDLE made = INVALID_HANDLE_VALUE;
    int madeError = 0;
    // Only a taken name is worth another random suffix; other errors would repeat and end the loop
    // at once.
    for (int attempt = 0; attempt < 100 && made == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = temporaryPrefix(path) + randomSuffix();
        // CREATE_NEW: a name someone planted (a file or a link) is never opened, only skipped.
        made = ::CreateFileW(wide(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        if (made == INVALID_HANDLE_VALUE) madeError = lastError();
        if (made == INVALID_HANDLE_VALUE && madeError != EEXIST) break;
    }
    if (made == INVALID_HANDLE_VALUE) {
        error = because("cannot make a temporary file beside " + path, madeError);
        return false;
    }
    Handle file(made);
    // When the flush fails, lastError() is called for the errno it sets, and its nonzero result
    // makes `written` false.
    const bool written = writeAllTo(file.get(), bytes) && (!sync || ::FlushFileBuffers(file.get()) || lastError() == 0);
    // Saved now because closing may change errno; the message below takes the error of the step
    // that failed first.
    const int writeError = errno;
    // Closed before the move or the deletion, since the file was opened with no sharing and its
    // own handle would block both.
    const bool closed = file.close();
    if (!written || !closed) {
        error = because("cannot write " + temporary, written ? errno : writeError);
        ::DeleteFileW(wide(temporary).c_str());
        return false;
    }
    // rename() never replaces a file here; this does, and reaches the disk before it returns.
    const DWORD how = MOVEFILE_REPLACE_EXISTING | (sync ? MOVEFILE_WRITE_THROUGH : 0);
    if (!::MoveFileExW(wide(temporary).c_str(), wide(path).c_str(), how)) {
        error = because("cannot replace " + path, lastError());
        ::DeleteFileW(wide(temporary).c_str());
        return false;
    }
    return true;
}

}  // namespace engine::files
