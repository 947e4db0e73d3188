/*
 * Does the lock file's work with Win32 handles while giving callers the descriptors and errno
 * values they would get on POSIX. openLockFile reads the path's attributes, opens or creates
 * accordingly, checks the handle it got, then wraps it in a descriptor. lockAlone turns that
 * descriptor back into its handle to lock it.
 */
#include "platform/engine/windows_support.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/engine/files.h"
#include "platform/engine/settings_lock_system.h"

namespace engine::settings_lock {

std::string describe(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(windows_support::wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return "not a regular file";
    // Tested before the folder bit, because a link to a folder carries both attributes.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "a symbolic link";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "a folder";
    return "not a regular file";
}

int openLockFile(const std::string& path, bool& existed) {
    const std::wstring name = windows_support::wide(path);
    // Each pass picks its open mode from a fresh look. If the first finds nothing but another
    // process then makes the file, CREATE_NEW fails with EEXIST and the second pass uses
    // OPEN_EXISTING.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        existed = attributes != INVALID_FILE_ATTRIBUTES;
        if (existed && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
            errno = ENOTSUP;
            return -1;
        }
        // Reading is all a lock needs; the reparse point itself, never what it leads to;
        // CREATE_NEW never opens what was made meanwhile.
        const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            existed ? OPEN_EXISTING : CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const int error = windows_support::lastError();
            if (!existed && error == EEXIST) continue;  // made meanwhile: look again
            if (existed && error == ENOENT) continue;   // removed meanwhile
            return -1;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        // The attributes above described the path, these describe what was really opened; the type
        // test also turns away pipes and devices.
        if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
            (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
            ::CloseHandle(handle);
            existed = true;
            errno = ENOTSUP;
            return -1;
        }
        // A number like every other open file's, closed with it.
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY);
        // Without a descriptor nothing else owns the handle, so it is closed here.
        if (fd < 0) ::CloseHandle(handle);
        return fd;
    }
    errno = EAGAIN;
    existed = true;
    return -1;
}

int lockAlone(int fd) {
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    // Zeroed, it puts the lock at offset 0, one byte long. Windows allows locking past the end, so
    // an empty file will do.
    OVERLAPPED at{};
    if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return 0;
    const DWORD code = ::GetLastError();
    // Either code counts as the byte being held through another handle.
    return code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING ? EWOULDBLOCK
                                                                    : windows_support::errnoOf(code);
}

}  // namespace engine::settings_lock
