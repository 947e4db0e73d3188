#pragma once
// The system's half of SettingsLock (settings_lock_posix.cpp, settings_lock_windows.cpp).

#include <string>

namespace engine::settings_lock {

/// Opens the lock file at `path`, making it when it is not there; `existed` tells which.
/// Anything but a regular file is never opened: -1 with errno ENOTSUP. -1 with errno
/// set when it cannot be opened or made.
int openLockFile(const std::string& path, bool& existed);

/// "a FIFO", "a symbolic link"... for what is at `path`.
std::string describe(const std::string& path);

/// Takes the lock of the open lock file without waiting: 0, EWOULDBLOCK when another
/// process holds it, else why not. The system drops it when the process ends, however
/// it ends.
int lockAlone(int fd);

}  // namespace engine::settings_lock
