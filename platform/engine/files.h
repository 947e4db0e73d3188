#pragma once
// Careful file handling for the files the game keeps and writes: only regular files
// are read or replaced, reading is bounded, and a replacement is atomic and can never
// land on another file through a planted link.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine::files {

// Paths are UTF-8 text from the system's folders to every open, whatever the system's
// own code page; these two cross to and from std::filesystem without losing a letter.
std::filesystem::path pathOf(const std::string& utf8);
std::string textOf(const std::filesystem::path& path);

/// What a file mode is, in words: "a regular file", "a folder", "a FIFO", "a device",
/// "a socket", "a symbolic link".
std::string describeKind(mode_t mode);

/// `path` with the symbolic links of its last component followed to the end (a dangling
/// link gives the path it points at). `error` is ELOOP for a loop, or why a link could
/// not be read; the path is then `path` itself.
struct Resolved {
    std::string path;
    int error = 0;
};
Resolved followLinks(const std::string& path);

enum class ReadStatus { Ok, Missing, NotRegular, TooLarge, Failed };
struct ReadResult {
    ReadStatus status = ReadStatus::Failed;
    std::string bytes;  // the whole file (Ok)
    mode_t mode = 0;    // what is at the path (Ok, NotRegular, TooLarge)
    int error = 0;      // errno (Failed)
};
/// Reads a regular file of at most `limit` bytes. A FIFO, device, socket or folder is
/// never opened for reading (nothing blocks, no device is touched), and no more than
/// `limit` + 1 bytes are ever read.
ReadResult readRegularFile(const std::string& path, std::size_t limit);

/// Replaces the regular file at `path` (or makes it) with `bytes` so that it holds the old
/// or the new content at any moment: a temporary with a unique name beside it, made with
/// O_EXCL and O_NOFOLLOW, given the old file's mode, written, flushed to the disk when
/// `sync`, renamed over it. Missing parent folders are made. Anything but a regular file
/// at `path` is left alone and is an error. On failure `error` says what and why.
bool replaceAtomically(const std::string& path, std::string_view bytes, bool sync, std::string& error);

/// The start of the names replaceAtomically gives its temporaries for `path`.
std::string temporaryPrefix(const std::string& path);

/// Renames `path` to `<path><suffix>`, or `<path><suffix>.2`, `.3`... whichever is free:
/// never over an existing file. Returns the new name, or empty with `error` set.
std::string setAside(const std::string& path, const std::string& suffix, int& error);

/// Writes `bytes` as the whole of the file at `path` (made or truncated), checking every
/// write and the close. On failure `error` says "cannot write '<path>' (<reason>)".
bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& error);

/// A file written as the program goes (the trace, a recording): appended text reaches
/// the file at each flush, in one write; every write and the close are checked, and the
/// first failure is kept (later text is dropped). Not copyable.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Makes or truncates the file; false (with failure() set) when it cannot be opened.
    bool open(const std::string& path);
    bool isOpen() const { return fd_ >= 0; }
    void append(std::string_view text) { if (fd_ >= 0) pending_ += text; }
    void flush();
    /// Flushes and closes; false when anything written since open() failed.
    bool close();
    /// "cannot write '<path>' (<reason>)" after the first failure, else empty.
    const std::string& failure() const { return failure_; }

private:
    void fail(int error);
    int fd_ = -1;
    std::string path_;
    std::string pending_;
    std::string failure_;
};

/// Renames `from` to `to` unless something is already at `to`: then EEXIST. 0 or errno.
int renameWithoutReplacing(const std::string& from, const std::string& to);

/// What is at `path`, its links followed: 0 with `mode` set, or errno.
int modeOf(const std::string& path, mode_t& mode);

/// 0 when the file or folder at `path` may be written to (a folder: files made in it), else errno.
int writeAccessError(const std::string& path);

/// What tells one file from another whatever names lead to it: the device (volume) and
/// the file's number on it. `exists` is false when nothing is at the path.
struct Identity {
    bool exists = false;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};
Identity identityOf(const std::string& path);

/// 0 when the files of `folder` can be listed and opened, else why not (errno).
int folderAccessError(const std::string& folder);

/// The first `count` bytes of the regular file at `path` (fewer when it is shorter);
/// false when it is not a regular file or cannot be read. Never blocks on a FIFO.
bool readStart(const std::string& path, std::size_t count, std::string& bytes);

/// Removes the regular files of this account in the folder of `prefix` whose names start
/// with the last component of `prefix` (what a killed writer left behind).
void removeOwnFilesStartingWith(const std::string& prefix);

/// Opening, reading and closing by number, on every system: a file opened for reading,
/// or made or truncated for writing, always in binary. -1 with errno set on failure.
int openForReading(const std::string& path);
int openForWriting(const std::string& path);
/// Reads at most `size` bytes, going on after interruptions: the count, 0 at the end, -1 with errno.
long long readSome(int fd, char* into, std::size_t size);
/// Writes all of `bytes` to `fd`, going on after interruptions; false with errno set on failure.
bool writeAll(int fd, std::string_view bytes);
/// false with errno set when the close reports a failed write.
bool closeFile(int fd);

}  // namespace engine::files
