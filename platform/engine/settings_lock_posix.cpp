/*
 * Opens a lock file without following a link and locks it without waiting. openLockFile looks at
 * the path, opens it as that look calls for, and looks again when the two disagree. The descriptor
 * it returns goes to lockAlone, and closing it gives up the lock.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/engine/files.h"
#include "platform/engine/settings_lock_system.h"

namespace engine::settings_lock {

std::string describe(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? files::describeKind(info.st_mode) : "not a regular file";
}

int openLockFile(const std::string& path, bool& existed) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat info {};
        existed = ::lstat(path.c_str(), &info) == 0;
        if (existed && !S_ISREG(info.st_mode)) {
            errno = ENOTSUP;
            return -1;
        }
        // O_NOFOLLOW and O_EXCL: a link planted since the look is not followed, nor made into another file.
        const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (existed ? 0 : O_CREAT | O_EXCL);
        const int fd = ::open(path.c_str(), flags, 0644);
        if (fd < 0 && !existed && errno == EEXIST) continue;  // made meanwhile: look again
        if (fd < 0 && existed && errno == ENOENT) continue;   // removed meanwhile
        if (fd < 0 && errno == ELOOP) {
            existed = true;
            errno = ENOTSUP;
        }
        // The path may have changed hands between look and open, so the opened file itself is
        // checked; O_NONBLOCK keeps a FIFO from hanging the open before this.
        if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(fd);
            existed = true;
            errno = ENOTSUP;
            return -1;
        }
        return fd;
    }
    errno = EAGAIN;
    existed = true;
    return -1;
}

// The lock belongs to this open of the file, so a second open in the same process is refused too.
int lockAlone(int fd) {
    int locked;
    do locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    return locked == 0 ? 0 : errno;
}

}  // namespace engine::settings_lock
