#pragma once
// The saved-settings store: one JSON object in one file. Every write replaces
// the file atomically (a uniquely named temporary beside it, flush to disk, rename),
// so a crash at any moment leaves the old or the new content; a settings path that
// is a symbolic link is written through to its target. Only a regular file is read
// or replaced, and only up to a size and nesting no real settings file reaches. A
// missing file is an empty store; a file that cannot be parsed is kept aside as
// "<name>.corrupt" (".corrupt.2"... when that is taken) and the store starts empty;
// a store that cannot be written keeps its values in memory and says so once, as does
// one whose file cannot be read: what could not be read is never written over. A key
// read with the wrong type reads as absent. A store may write each change at once, or
// keep its changes until commit() and write them then, on a writer thread of its own
// (settings_writer.h) where the frame loop must never wait for the disk.

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/settings_writer.h"

namespace engine {

/// Where a store lives: the path as named and the file it names, its symbolic links
/// followed once. The program resolves it once at start and hands the same one to the
/// lock and to the store, so both work on one file whatever the links do later.
struct SettingsFile {
    std::string path;   // as named (empty: kept in memory)
    std::string file;   // the path with its links followed: read, replaced, locked beside
    int linkError = 0;  // errno when a link on the way cannot be followed (then `file` is `path`)
    bool readOnly = false;  // never written: its folder cannot be written (whoever found out said so)

    /// `path` resolved now; an empty path stays empty.
    static SettingsFile resolve(const std::string& path);
};

/// When a store's changes reach its file.
enum class SettingsSaving {
    AtOnce,    // each change is written before set* returns
    AtCommit,  // changes wait for commit(), which writes the newest content before it returns
    Behind,    // changes wait for commit(), which hands the newest content to a writer thread
               // and returns at once (AtCommit in a build without threads)
};

/// Writes `bytes` as the whole of `file`, atomically, flushed to the disk when `sync`;
/// returns why it could not, or empty. Behind, it runs on the writer's thread.
using SettingsDisk = std::function<std::string(const std::string& file, const std::string& bytes, bool sync)>;

struct SettingsOptions {
    /// False skips flushing each write to the disk: the file is still replaced atomically
    /// (a killed process leaves the old or the new content), but a power cut may bring
    /// back an older one.
    bool syncToDisk = true;
    SettingsSaving saving = SettingsSaving::AtOnce;
    /// Empty: the real file system (files::replaceAtomically). A test puts a slow disk here.
    SettingsDisk disk;
};

class Settings {
public:
    /// An empty path keeps everything in memory.
    Settings(SettingsFile where, SettingsOptions options);
    explicit Settings(SettingsFile where, bool syncToDisk = true)
        : Settings(std::move(where), SettingsOptions{syncToDisk, SettingsSaving::AtOnce, {}}) {}
    /// The store at `path`, resolved now.
    explicit Settings(const std::string& path, bool syncToDisk = true)
        : Settings(SettingsFile::resolve(path), syncToDisk) {}
    /// Writes what was not written yet, and waits for it (see flush()).
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    /// A store kept in memory only, holding what raw file bytes say (empty when they are
    /// not one JSON object). Touches no file and no global state; for fuzzers and tools.
    static std::unique_ptr<Settings> fromBytes(const std::string& bytes);

    /// The value of a key, or `fallback` when it is absent or holds another type
    /// (or an integer outside int's range); such a key is logged once.
    bool getBool(const std::string& key, bool fallback = false) const;
    int getInt(const std::string& key, int fallback = 0) const;
    /// True when the key holds a bool or an int in range.
    bool has(const std::string& key) const;
    /// Stores a value; it reaches the file as the store's SettingsSaving says (unchanged
    /// values are not rewritten).
    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);

    /// Writes the changes made since the last commit, or hands them to the writer
    /// (Behind); a store with no change writes nothing. Says once when a write has
    /// failed by now. The engine calls it at the end of every frame.
    void commit();
    /// commit(), then waits until everything is written: for a clean exit, and for
    /// whoever reads the file while the store lives.
    void flush();

    const std::string& path() const { return path_; }
    /// The file actually read and replaced: the path with its symbolic links followed.
    const std::string& file() const { return file_; }
    /// False after a write failed (values then live in memory only). Behind, a failure
    /// shows from the first commit() after it, or flush().
    bool writable() const { return writable_; }

    /// Called with the file's path after every write that reached it, for any store, on
    /// the thread that wrote it; the browser build keeps the file in the browser's storage
    /// here. Returns why it could not (the write then failed), or nothing. Empty: nothing
    /// is called. Set it before any store writes.
    using AfterWrite = std::function<std::string(const std::string& path)>;
    static void setAfterWrite(AfterWrite hook);
    /// Asked with the file's path before a store reads it: why the file cannot be read
    /// (the browser build's storage could not be read back), or nothing. A reason keeps
    /// the store in memory and says so, as a file that cannot be read does. Empty: not asked.
    using ReadCheck = std::function<std::string(const std::string& path)>;
    static void setReadCheck(ReadCheck check);

private:
    void load(int linkError);
    void changed();
    void noteFailure(const std::string& why);
    void keepInMemory(const std::string& why);
    void setAsideCorrupt(const std::string& what);
    struct Data;
    std::unique_ptr<Data> data_;
    std::string path_;
    std::string file_;
    SettingsOptions options_;
    bool writable_ = true;
    bool loggedWriteFailure_ = false;
    bool uncommitted_ = false;                // changed since the last commit()
    std::unique_ptr<SettingsWriter> writer_;  // made on the first write
};

/// One game per settings file: an exclusive advisory lock on "<file>.lock" beside the
/// settings file (beside its target when the path is a symbolic link), held while this
/// object lives. The kernel drops it when the process ends, however it ends, so a killed
/// game never leaves a stale lock. The lock file itself stays.
class SettingsLock {
public:
    enum class State {
        Held,          // this process is the one game on the file
        HeldElsewhere, // another copy of the game is using the file
        Refused,       // a lock file is there but cannot be taken (unreadable, another account's,
                       // not a regular file): nobody can tell who uses the file; `problem` says why
        NotNeeded,     // nothing will ever be written there (not a regular file, no path)
        Unwritable,    // the folder cannot be made or written, so no lock and no save either;
                       // `problem` says why
    };
    explicit SettingsLock(const SettingsFile& settings);
    /// The lock for the file at `settingsPath`, resolved now.
    explicit SettingsLock(const std::string& settingsPath);
    ~SettingsLock();
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    State state() const { return state_; }
    const std::string& lockPath() const { return lockPath_; }
    const std::string& problem() const { return problem_; }

private:
    int fd_ = -1;
    State state_ = State::NotNeeded;
    std::string lockPath_;
    std::string problem_;
};

}  // namespace engine
